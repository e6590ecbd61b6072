#include <string>

#include <gtest/gtest.h>

// gtest prints a parameter type it has no printer for as a dump of its bytes,
// which then stands in every failure line and ctest name of its cases. Every
// test binary links this one test, which checks that all of that binary's
// parameters print as text: a table case gets a PrintTo naming it.
TEST(ParameterNames, EveryCaseOfATablePrintsAsText)
{
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(j);
            const char* param = test.value_param();
            if (!param)
                continue;
            EXPECT_EQ(std::string(param).find("-byte object <"), std::string::npos)
                << suite.name() << "." << test.name() << " prints its parameter as " << param;
        }
    }
}
