#include <cstdlib>
#include <cstring>
#include <string>

#include "info/KyPaths.h"
#include "tests/support/SimFixture.h"

namespace {

class KyPathsTest : public SimFixture {
protected:
    void TearDown() override
    {
        unsetenv("ORA_HOME_DIR");
        unsetenv("ORA_TEMP_DIR");
        SimFixture::TearDown();
    }
};

TEST_F(KyPathsTest, SettingsNameTheDirectories)
{
    struct Case {
        const char* home;  // null: unset
        const char* temp;
        const char* expectedHome;
        const char* expectedTemp;
    } cases[] = {
        {"/srv/ky", "/var/tmp/ky", "/srv/ky", "/var/tmp/ky/"},
        {"/srv/ky/", "/var/tmp/ky/", "/srv/ky", "/var/tmp/ky/"},
        {"/srv/ky", nullptr, "/srv/ky", "/srv/ky/Temp/"},
        {nullptr, nullptr, "/opt/trelvan", "/opt/trelvan/Temp/"},
    };
    for (const auto& c : cases) {
        c.home ? setenv("ORA_HOME_DIR", c.home, 1) : unsetenv("ORA_HOME_DIR");
        c.temp ? setenv("ORA_TEMP_DIR", c.temp, 1) : unsetenv("ORA_TEMP_DIR");
        char home[256];
        char temp[256];
        ASSERT_EQ(GetTrelvanHomeDir(home, sizeof(home)), 0);
        ASSERT_EQ(GetTrelvanBaseTempPath(temp, sizeof(temp)), 0);
        EXPECT_STREQ(home, c.expectedHome);
        EXPECT_STREQ(temp, c.expectedTemp);
    }
}

TEST_F(KyPathsTest, ABufferTooSmallGetsNothing)
{
    setenv("ORA_TEMP_DIR", TempDir().c_str(), 1);
    char small[8] = "preset";
    EXPECT_EQ(GetTrelvanBaseTempPath(small, sizeof(small)), -1);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(GetTrelvanHomeDir(nullptr, 100), -1);
}

}  // namespace
