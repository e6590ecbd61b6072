#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

#include "registry/Registry.h"
#include "registry/standin/RegistryStore.h"
#include "support/ChildProcess.h"
#include "support/RegistryFixture.h"

namespace {

class RegistryTest : public RegistryFixture {
protected:
    std::vector<std::string> FilesInRoot() const
    {
        std::vector<std::string> names;
        DIR* dir = opendir(RegistryRoot().c_str());
        if (!dir)
            return names;
        while (dirent* e = readdir(dir))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(dir);
        return names;
    }
};

TEST_F(RegistryTest, FailedReadsLeaveThePresetAlone)
{
    ASSERT_TRUE(SetRegString("~OracleAgent", "sPresent", "yes"));
    struct Case {
        const char* name;
        const char* section;
        bool serverView;
    } cases[] = {
        {"sMissing", "OracleAgent", false},   // no such value
        {"sPresent", "NoSuchSection", false}, // no such section
        {"sPresent", nullptr, true},          // other view
        {"", "OracleAgent", false},           // no name
    };
    for (const auto& c : cases) {
        char buffer[16] = "preset";
        EXPECT_EQ(GetRegistryItemValue(c.name, buffer, sizeof(buffer), nullptr, c.serverView, c.section), -1)
            << c.name << " in " << (c.section ? c.section : "(default)");
        EXPECT_STREQ(buffer, "preset");
    }
    char buffer[16] = "preset";
    EXPECT_EQ(GetRegistryItemValue("sPresent", buffer, 0, nullptr, false, nullptr), -1);
    EXPECT_STREQ(buffer, "preset");
    EXPECT_EQ(GetRegInt("~Tavcore", "nMissing", -1), -1);
}

TEST_F(RegistryTest, SectionsWithAndWithoutTildeAreOne)
{
    ASSERT_TRUE(SetRegString("~OracleAgent", "nLOGBACKUPTODISK_ORCL", "5-77-22"));
    ASSERT_TRUE(SetRegInt("Tavcore", "LogBackupToDisk_9", 1));

    char buffer[32] = {0};
    EXPECT_EQ(GetRegistryItemValue("nLOGBACKUPTODISK_ORCL", buffer, sizeof(buffer), nullptr, false, "OracleAgent"), 0);
    EXPECT_STREQ(buffer, "5-77-22");
    char viaDefault[32] = {0};
    EXPECT_EQ(GetRegistryItemValue("nLOGBACKUPTODISK_ORCL", viaDefault, sizeof(viaDefault), nullptr, false, nullptr), 0);
    EXPECT_STREQ(viaDefault, "5-77-22");
    EXPECT_EQ(GetRegInt("~Tavcore", "LogBackupToDisk_9", -1), 1);

    ASSERT_TRUE(DeleteRegistry("~Tavcore", "LogBackupToDisk_9"));
    EXPECT_EQ(GetRegInt("Tavcore", "LogBackupToDisk_9", -1), -1);
}

TEST_F(RegistryTest, CopiesAreBoundedAndTerminated)
{
    ASSERT_TRUE(SetRegString("~OracleAgent", "sLong", "abcdefgh"));
    char buffer[8];
    std::memset(buffer, 'Z', sizeof(buffer));
    EXPECT_EQ(GetRegistryItemValue("sLong", buffer, 4, nullptr, false, "OracleAgent"), 0);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'Z');  // nothing written past the given size

    char exact[9];
    EXPECT_EQ(GetRegistryItemValue("sLong", exact, sizeof(exact), nullptr, false, "OracleAgent"), 0);
    EXPECT_STREQ(exact, "abcdefgh");
}

TEST_F(RegistryTest, AnyTextSurvivesTheFile)
{
    const std::string value = "line1\nline2\r=%41%\tend";
    const std::string name = "odd=name%";
    ASSERT_TRUE(SetRegString("~OracleAgent", name, value));
    ASSERT_TRUE(SetRegString("~OracleAgent", "after", "x"));
    std::string read;
    ASSERT_TRUE(RegistryStore::Read("OracleAgent", name, read));
    EXPECT_EQ(read, value);
    ASSERT_TRUE(RegistryStore::Read("OracleAgent", "after", read));
    EXPECT_EQ(read, "x");
}

TEST_F(RegistryTest, IntegersParseStrictly)
{
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"42", 42}, {"-7", -7}, {"12abc", -1}, {"", -1}, {"99999999999", -1}};
    for (const auto& c : cases) {
        ASSERT_TRUE(SetRegString("~OracleAgent", "nValue", c.text));
        EXPECT_EQ(GetRegInt("~OracleAgent", "nValue", -1), c.expected) << c.text;
    }
}

TEST_F(RegistryTest, WritesAreRecordedAndCanBeMadeToFail)
{
    ASSERT_TRUE(SetRegInt("~Tavcore", "LogBackupToDisk_5", 1));
    ASSERT_TRUE(SetRegString("~OracleAgent", "sName", "value"));
    ASSERT_TRUE(DeleteRegistry("~OracleAgent", "sName"));
    const auto calls = Sim().Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].ToString(), "Registry::SetRegInt(~Tavcore, LogBackupToDisk_5, 1)");
    EXPECT_EQ(calls[1].ToString(), "Registry::SetRegString(~OracleAgent, sName, value)");
    EXPECT_EQ(calls[2].ToString(), "Registry::DeleteRegistry(~OracleAgent, sName)");

    Sim().Fail(call::Registry::SetRegInt, 2);  // counted since the reset: the second call
    EXPECT_FALSE(SetRegInt("~Tavcore", "nFailed", 3));
    EXPECT_EQ(GetRegInt("~Tavcore", "nFailed", -1), -1);

    ASSERT_TRUE(SetRegString("~OracleAgent", "sKeep", "v"));
    Sim().Fail(call::Registry::DeleteRegistry, 0);
    EXPECT_FALSE(DeleteRegistry("~OracleAgent", "sKeep"));
    EXPECT_EQ(CheckRegistryItemValue("sKeep", false), 1);
}

TEST_F(RegistryTest, DeletingWhatIsNotThereSucceeds)
{
    EXPECT_TRUE(DeleteRegistry("~NoSection", "sNothing"));
    ASSERT_TRUE(SetRegString("~OracleAgent", "sOther", "v"));
    EXPECT_TRUE(DeleteRegistry("~OracleAgent", "sNothing"));
    EXPECT_EQ(CheckRegistryItemValue("sOther", false), 1);
}

TEST_F(RegistryTest, CheckSeesTheDefaultSectionOfItsView)
{
    EXPECT_EQ(CheckRegistryItemValue("OraAgentBaseWait", false), 0);
    ASSERT_TRUE(SetRegString("~OracleAgent", "OraAgentBaseWait", ""));
    EXPECT_NE(CheckRegistryItemValue("OraAgentBaseWait", false), 0);  // set, even when empty
    EXPECT_EQ(CheckRegistryItemValue("OraAgentBaseWait", true), 0);

    RegistryView server;
    server.serverView = true;
    ASSERT_TRUE(RegistryStore::Write("OracleAgent", "DoNotRetryBackup", "Y", server));
    EXPECT_NE(CheckRegistryItemValue("DoNotRetryBackup", true), 0);
    EXPECT_EQ(CheckRegistryItemValue("DoNotRetryBackup", false), 0);
}

TEST_F(RegistryTest, WritesLeaveOnlyWholeSectionFiles)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(SetRegInt("~OracleAgent", "n" + std::to_string(i), i));
    for (const auto& name : FilesInRoot())
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(GetRegInt("OracleAgent", "n" + std::to_string(i), -1), i);
}

TEST_F(RegistryTest, ConcurrentWritersFromSeveralProcessesLoseNothing)
{
    const int processes = 4;
    const int perProcess = 25;
    std::vector<ChildProcess::Body> writers;
    for (int p = 0; p < processes; ++p)
        writers.push_back([p](ChildChannel&) {
            bool ok = true;
            for (int i = 0; i < perProcess; ++i)
                ok = RegistryStore::Write("Shared", "p" + std::to_string(p) + "_" + std::to_string(i), "1") && ok;
            return ok ? 0 : 1;
        });
    for (const ChildResult& result : RunInChildren(writers))
        EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(RegistryStore::ReadSection("~Shared").size(), size_t(processes * perProcess));
}

TEST_F(RegistryTest, SectionNamesStayInsideTheRoot)
{
    const char* names[] = {"../escape", "a/b", ".server", "/abs"};
    for (const char* name : names) {
        const std::string path = RegistryStore::SectionPath(name);
        ASSERT_FALSE(path.empty()) << name;
        EXPECT_EQ(path.rfind(RegistryRoot() + "/", 0), 0u) << path;
        EXPECT_EQ(path.find('/', RegistryRoot().size() + 1), std::string::npos) << path;
        EXPECT_NE(path, RegistryRoot() + "/.server") << path;
    }
    EXPECT_TRUE(RegistryStore::SectionPath("~").empty());
}

TEST_F(RegistryTest, EveryApplicationTypeHasASection)
{
    struct Case {
        uint32_t appType;
        const char* section;
    } cases[] = {{22, "OracleAgent"},   {2, "OracleAgent"},   {23, "OracleAgent"},
                 {61, "SAPOracleAgent"}, {80, "OracleRacAgent"}, {104, "MySqlAgent"},
                 {128, "DctmAgent"},     {135, "SAPHanaAgent"}};
    for (const auto& c : cases)
        EXPECT_EQ(GetSectionName(c.appType), c.section) << c.appType;
}

}  // namespace
