#include <cstdlib>
#include <string>

#include "host/HostFolders.h"
#include "tests/support/SimFixture.h"

namespace {

class HostFoldersTest : public SimFixture {};

// Each folder is the host's unless its setting names another by an absolute
// path; a closing "/" of the setting goes, and an empty or relative setting
// counts as not set.
TEST_F(HostFoldersTest, SettingsNameTheFolders)
{
    const std::string mine = TempDir();
    struct Case {
        const char* setting;
        bool set;
        std::string value;
        std::string (*folder)();
        std::string expected;
    } cases[] = {
        {"ORA_SYSTEM_TEMP_DIR", false, "", HostFolders::TempDir, "/tmp"},
        {"ORA_SYSTEM_TEMP_DIR", true, "", HostFolders::TempDir, "/tmp"},
        {"ORA_SYSTEM_TEMP_DIR", true, "/", HostFolders::TempDir, "/"},
        {"ORA_SYSTEM_TEMP_DIR", true, mine + "/", HostFolders::TempDir, mine},
        {"ORA_SYSTEM_TEMP_DIR", true, mine, HostFolders::TempDir, mine},
        {"ORA_SYSTEM_CONFIG_DIR", false, "", HostFolders::ConfigDir, "/etc"},
        {"ORA_SYSTEM_TEMP_DIR", true, "tmp", HostFolders::TempDir, "/tmp"},
        {"ORA_SYSTEM_TEMP_DIR", true, "./" + mine, HostFolders::TempDir, "/tmp"},
        {"ORA_SYSTEM_CONFIG_DIR", true, mine + "//", HostFolders::ConfigDir, mine},
        {"ORA_SYSTEM_CONFIG_DIR", true, "etc", HostFolders::ConfigDir, "/etc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + "=" + (c.set ? c.value : "(unset)"));
        c.set ? setenv(c.setting, c.value.c_str(), 1) : unsetenv(c.setting);
        EXPECT_EQ(c.folder(), c.expected);
    }
}

}  // namespace
