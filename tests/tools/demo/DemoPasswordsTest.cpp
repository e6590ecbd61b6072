#include <fstream>
#include <string>

#include <gmock/gmock.h>

#include "common/TaskOptionIds.h"
#include "sim/SimAppManager.h"
#include "sim/SimJobManager.h"
#include "tav/standin/PasswordCodec.h"
#include "tests/support/SimFixture.h"
#include "tests/support/WholeJob.h"

namespace {

const char* const c_clearTaskPassword = "Cat4restore";
const char* const c_clearInstancePassword = "Conn3ct";

class DemoPasswordsTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        UseFolder(StandinSettings::c_registryRoot, "registry");
    }
    std::string Write(const std::string& text)
    {
        const std::string file = TempDir() + "/passwords.scenario";
        std::ofstream(file) << text;
        return file;
    }
};

// A password given in the clear lands in its record in the stored form the
// agents decipher with the scenario's key, wherever the key stands in the
// file; what is stored is never the clear text.
TEST_F(DemoPasswordsTest, AClearPasswordIsStoredEnciphered)
{
    const std::string file =
        Write(std::string("[clearpassword]\njob = 1002\noption = restore.catalogPassword\n"
                          "password = ") +
              c_clearTaskPassword +
              "\n\n[clearpassword]\ninstance = 7\nproperty = connectPassword\npassword = " + c_clearInstancePassword +
              "\n\n[instance]\nid = 7\nclient = 2\nappType = 22\nname = ORCL\n\n"
              "[localconfig]\nBase/sPasswordKey = demo-cipher-key\n");
    ASSERT_EQ(wholejob::Load({file}), "");
    const sim::SimTask* task = sim::JobManager().FindTask(1002);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->options.count(taskopt::restore::c_optCatalogPassword));
    const sim::SimInstance* instance = sim::SimAppManager::Get().FindInstance(7);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->props.count("connectPassword"));
    const struct {
        const char* what;
        std::string stored;
        const char* clear;
    } cases[] = {
        {"task option", task->options.at(taskopt::restore::c_optCatalogPassword), c_clearTaskPassword},
        {"instance property", instance->props.at("connectPassword"), c_clearInstancePassword},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THAT(c.stored, ::testing::Not(::testing::HasSubstr(c.clear)));
        std::string plain;
        ASSERT_TRUE(PasswordCodec::Decipher(c.stored, plain));
        EXPECT_EQ(plain, c.clear);
    }
}

// A section that names its record wrongly is refused by its line, and no
// refusal quotes the password.
TEST_F(DemoPasswordsTest, AWronglyNamedPasswordIsRefusedUnquoted)
{
    const struct {
        const char* section;
        const char* refusal;
    } cases[] = {
        {"job = 1\noption = restore.catalogUser\n", "[clearpassword] option: \"restore.catalogUser\" is not one of"},
        {"instance = 7\nproperty = oracleUser\n", "[clearpassword] property: \"oracleUser\" is not one of"},
        {"job = 1\ninstance = 7\n", "give job and option, or instance and property, not both"},
        {"job = 1\nproperty = connectPassword\n", "property goes with instance"},
        {"instance = 7\noption = restore.catalogPassword\n", "option goes with job"},
        {"", "has no job and option, or instance and property"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        const std::string file =
            Write(std::string("[clearpassword]\n") + c.section + "password = " + c_clearTaskPassword + "\n");
        const std::string refusal = wholejob::Load({file});
        EXPECT_THAT(refusal, ::testing::HasSubstr(c.refusal));
        EXPECT_THAT(refusal, ::testing::Not(::testing::HasSubstr(c_clearTaskPassword)));
    }
}

}  // namespace
