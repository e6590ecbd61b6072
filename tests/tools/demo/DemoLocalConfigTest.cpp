#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "registry/standin/RegistryStore.h"
#include "tests/support/SimFixture.h"
#include "tools/demo/DemoLocalConfig.h"
#include "util/standin/StandinSettings.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const char* const c_origin = "demo.scenario";

class DemoLocalConfigTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        UseFolder(StandinSettings::c_registryRoot, "registry");
    }
    // Loads [localconfig] sections of (key, value) lines, each key on a line
    // of its own after its section's header; answers the errors, one a line.
    std::string Load(const std::vector<std::vector<std::pair<std::string, std::string>>>& sections)
    {
        sim::Section::Given given;
        const sim::SectionFormat format = demoagent::LocalConfigFormat();
        std::string errors;
        int line = 0;
        for (const auto& keys : sections) {
            sim::Section section(c_origin, "localconfig", ++line);
            for (const auto& key : keys)
                section.Add(key.first, key.second, ++line);
            section.SetGiven(&given);
            section.SetFormat(&format);
            demoagent::LoadLocalConfig(section,
                                       [this](const std::string& s, const std::string& n, const std::string& v) {
                                           m_loaded.push_back({s, n, v});
                                       });
            for (const std::string& error : section.Errors(true))
                errors += (errors.empty() ? "" : "\n") + error;
        }
        return errors;
    }
    static std::string Stored(const std::string& section, const std::string& name)
    {
        std::string value;
        return RegistryStore::Read(section, name, value) ? value : "(missing)";
    }

    std::vector<demoagent::LocalValue> m_loaded;
};

// Every name and value is checked as the file loads: one the registry cannot
// hold, one a reader would cut at a NUL, and a value given twice in the file,
// however its section is spelled, are refused by file and line.
TEST_F(DemoLocalConfigTest, EveryNameIsCheckedWhenTheFileLoads)
{
    const std::string nul(1, '\0');
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<std::string, std::string>>> sections;
        std::string error;  // empty: loaded
    } cases[] = {
        // "~/<value>=": the key is no name, and is not quoted.
        {"the empty section", {{{"~/x", "1"}}}, "demo.scenario:2: [localconfig] this line's key: names no section"},
        {"the empty section, twice led", {{{"~~/x", "1"}}}, "this line's key: one ~ at most leads a section"},
        {"a section led by two marks", {{{"~~Base/x", "1"}}}, "this line's key: one ~ at most leads a section"},
        {"a NUL in the name", {{{"Base/a" + nul + "b", "1"}}}, "holds a NUL, where every reader"},
        {"a NUL in the value", {{{"Base/a", "1" + nul + "2"}}}, "the value holds a NUL"},
        {"no section", {{{"x", "1"}}}, "demo.scenario:2: [localconfig] this line's key: unknown key"},
        // Only letters, digits and _-.$# name a section or a value: a colon
        // typed for "=" leaves the rest of the line in the key.
        {"a colon and a blank in the name",
         {{{"Base/sPasswordKey: k3y", ""}}},
         "[localconfig] this line's key: unknown key (a registry value is named Section/name, each of letters, "
         "digits and _-.$#, a ~ leading the section)"},
        {"a second slash", {{{"Base/a/b", "1"}}}, "unknown key (a registry value is named"},
        {"a blank in the section", {{{"My Base/x", "1"}}}, "unknown key (a registry value is named"},
        {"a byte past ASCII", {{{"Base/s\xc3\xa9", "1"}}}, "unknown key (a registry value is named"},
        {"a tilde inside the section", {{{"Ba~se/x", "1"}}}, "unknown key (a registry value is named"},
        {"every mark", {{{"~Sec_t-1.$#/n_a-m.e$#9", "1"}}}, ""},
        {"two spellings in one section",
         {{{"Base/x", "1"}, {"~Base/x", "2"}}},
         "demo.scenario:3: [localconfig] ~Base/x: registry value Base/x is given twice (first at demo.scenario:2)"},
        {"one value in two sections",
         {{{"Base/x", "1"}}, {{"Base/x", "1"}}},
         "demo.scenario:4: [localconfig] Base/x: registry value Base/x is given twice (first at demo.scenario:2)"},
        {"two spellings in two sections",
         {{{"~Base/x", "1"}}, {{"Base/x", "2"}}},
         "demo.scenario:4: [localconfig] Base/x: registry value Base/x is given twice (first at demo.scenario:2)"},
        {"two sections, two values", {{{"Base/x", "1"}}, {{"Base/y", "2"}, {"Other/x", "3"}}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_loaded.clear();
        const std::string errors = Load(c.sections);
        if (c.error.empty())
            EXPECT_EQ(errors, "");
        else
            EXPECT_THAT(errors, HasSubstr(c.error));
    }
    // The last case loads all three.
    ASSERT_EQ(m_loaded.size(), 3u);
    EXPECT_EQ(m_loaded[2].section, "Other");
    EXPECT_EQ(m_loaded[0].section, "Base");
}

// A name that begins with the key's own name and is not the key (a "-" or
// "." typed for "=", a base64 key's "=" read as the separator) is refused by
// its line alone, whatever else is wrong with the line: the key is neither
// quoted nor stored. The key's name itself loads, in any section.
TEST_F(DemoLocalConfigTest, ANameThatBeginsWithTheKeysNameIsNotQuoted)
{
    const std::string secret = "a2V5Zq9";
    const std::string nul(1, '\0');
    const std::string mistyped = "this line's key: begins with sPasswordKey, the name of the key the passwords are "
                                 "enciphered with, and is not that name: a mistyped = may have left the key in it";
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<std::string, std::string>>> sections;
        std::string error;  // empty: loaded
    } cases[] = {
        {"a - for =", {{{"Base/sPasswordKey-" + secret, ""}}}, mistyped},
        {"a . for =", {{{"Base/sPasswordKey." + secret, ""}}}, mistyped},
        {"nothing for =", {{{"Base/sPasswordKey" + secret, ""}}}, mistyped},
        {"a marked section", {{{"~Base/sPasswordKey_" + secret, ""}}}, mistyped},
        {"another case", {{{"base/SPASSWORDKEY$" + secret, ""}}}, mistyped},
        {"another section", {{{"Other/sPasswordKey#" + secret, ""}}}, mistyped},
        {"the key's name in another section", {{{"Other/sPasswordKey", secret}}}, ""},
        {"the key's name in another case", {{{"Base/spasswordkey", secret}}}, mistyped},
        {"a NUL in its value", {{{"Base/sPasswordKey-" + secret, nul}}}, mistyped},
        {"given twice in a file",
         {{{"Base/sPasswordKey-" + secret, ""}}, {{"Base/sPasswordKey-" + secret, ""}}},
         "demo.scenario:4: [localconfig] " + mistyped},
        {"the key", {{{"Base/sPasswordKey", secret}}}, ""},
        {"the key, its section marked", {{{"~Base/sPasswordKey", secret}}}, ""},
        {"a name that holds the key's name later", {{{"Base/xsPasswordKey", "1"}}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_loaded.clear();
        const std::string errors = Load(c.sections);
        if (c.error.empty()) {
            EXPECT_EQ(errors, "");
            EXPECT_EQ(m_loaded.size(), 1u);
            continue;
        }
        EXPECT_THAT(errors, HasSubstr(c.error));
        EXPECT_THAT(errors, Not(HasSubstr(secret)));
        EXPECT_EQ(m_loaded.size(), 0u);
    }
}

// The bytes a section and a name are made of, each byte tried in both: a
// letter, a digit or one of _-.$#; any other (the bytes between the upper
// and the lower letters among them) makes the key no name.
TEST_F(DemoLocalConfigTest, OnlyLettersDigitsAndFiveMarksMakeAName)
{
    const std::string marks = "_-.$#";
    for (int byte = 1; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const bool nameByte = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                              marks.find(c) != std::string::npos;
        for (const std::string& key : {"Ba" + std::string(1, c) + "se/x", "Base/x" + std::string(1, c) + "y"}) {
            SCOPED_TRACE("byte " + std::to_string(byte) + " in " + (key[2] == c ? "the section" : "the name"));
            m_loaded.clear();
            const std::string errors = Load({{{key, "1"}}});
            if (nameByte) {
                EXPECT_EQ(errors, "");
                EXPECT_EQ(m_loaded.size(), 1u);
            } else {
                EXPECT_EQ(errors, "demo.scenario:2: [localconfig] this line's key: unknown key (a registry value is "
                                  "named Section/name, each of letters, digits and _-.$#, a ~ leading the section)");
                EXPECT_EQ(m_loaded.size(), 0u);
            }
        }
    }
}

// Values are compared whole: one equal to the start of a longer stored value
// is written.
TEST_F(DemoLocalConfigTest, ValuesAreComparedWhole)
{
    const std::string stored(600, 'a');
    ASSERT_TRUE(RegistryStore::Write("Base", "sLong", stored));
    const std::vector<demoagent::LocalValue> local = {{"Base", "sLong", stored.substr(0, 511)},
                                                      {"~Base", "sSame", "v"}};
    ASSERT_TRUE(RegistryStore::Write("Base", "sSame", "v"));
    EXPECT_EQ(demoagent::ApplyLocalConfig(local), "");
    EXPECT_EQ(Stored("Base", "sLong"), stored.substr(0, 511));
    // The value already stored is not written again.
    EXPECT_EQ(Sim().Count(call::Registry::SetRegString), 1u);
}

// A write that fails leaves the registry as it was: the values written before
// it are put back, a new one removed, and so is a section file made for one;
// the answer names the value.
TEST_F(DemoLocalConfigTest, AFailedWriteLeavesTheRegistryAsItWas)
{
    ASSERT_TRUE(RegistryStore::Write("Base", "sOld", "before"));
    const std::vector<demoagent::LocalValue> local = {
        {"Base", "sOld", "after"}, {"Base", "sNew", "made"}, {"Other", "sLast", "x\x1b"}};
    const char* const afterFailed = "[clearpassword] cannot store it";
    struct Case {
        const char* name;
        int failingWrite;    // of SetRegString, counted from 1; 0: none
        bool deleteFails;    // the removal of the new value fails too
        bool afterFails;     // what follows the writes fails
        std::string answer;  // a part of it
    } cases[] = {
        {"the first write", 1, false, false, "[localconfig] Base/sOld: cannot write the value to the registry"},
        {"the last write", 3, false, false, "[localconfig] Other/sLast: cannot write the value to the registry"},
        {"the last write, and the removal", 3, true, false, "[localconfig] Base/sNew: written, and cannot be put back"},
        {"what follows the writes", 0, false, true, afterFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        if (c.failingWrite)
            Sim().Fail(call::Registry::SetRegString, c.failingWrite);
        if (c.deleteFails)
            Sim().Fail(call::Registry::DeleteRegistry, 1);
        const std::string answer = demoagent::ApplyLocalConfig(
            local, [&c, afterFailed] { return c.afterFails ? std::string(afterFailed) : std::string(); });
        EXPECT_THAT(answer, HasSubstr(c.answer));
        EXPECT_EQ(Stored("Base", "sOld"), "before");
        EXPECT_EQ(Stored("Base", "sNew"), c.deleteFails ? "made" : "(missing)");
        EXPECT_EQ(Stored("Other", "sLast"), "(missing)");
        // The section file the writes made goes with its value.
        EXPECT_TRUE(RegistryStore::IsMissing("Other"));
        EXPECT_FALSE(RegistryStore::IsMissing("Base"));
        ASSERT_TRUE(RegistryStore::Delete("Base", "sNew"));
    }
    // Nothing fails: all is written.
    Sim().Reset();
    EXPECT_EQ(demoagent::ApplyLocalConfig(local), "");
    EXPECT_EQ(Stored("Base", "sOld"), "after");
    EXPECT_EQ(Stored("Other", "sLast"), "x\x1b");
}

// A write refused by the registry's own files says which file and why: a
// FIFO or a link where the lock file or the section file belongs. The path
// is shown. A write failed otherwise (here by the simulated server) gives no
// reason, not an earlier one.
TEST_F(DemoLocalConfigTest, AWriteThatFailsSaysWhichFileAndWhy)
{
    const std::string root = TempDir() + "/registry";
    const std::string elsewhere = TempDir() + "/elsewhere";
    ASSERT_TRUE(RegistryStore::Write("Base", "sOld", "before"));
    ASSERT_EQ(::close(::open(elsewhere.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)), 0);
    const char* const fifo = "a FIFO";
    const char* const link = "a symbolic link";
    struct Case {
        const char* name;
        const char* file;  // under the root; null: the write is failed by the server
        const char* what;
    } cases[] = {
        {"the lock file a FIFO", ".lock", fifo},    {"the lock file a link", ".lock", link},
        {"the section file a FIFO", "Base", fifo},  {"the section file a link", "Base", link},
        {"failed by the server", nullptr, nullptr},
    };
    const std::vector<demoagent::LocalValue> local = {{"Base", "sNew", "v"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        std::string reason;
        std::string kept;
        if (c.file) {
            const std::string path = root + "/" + c.file;
            kept = path + ".kept";
            ASSERT_EQ(::rename(path.c_str(), kept.c_str()), 0);
            ASSERT_EQ(c.what == fifo ? ::mkfifo(path.c_str(), 0600) : ::symlink(elsewhere.c_str(), path.c_str()), 0);
            reason = ": " + path + " is " + c.what + ", not a regular file";
        } else {
            Sim().Fail(call::Registry::SetRegString, 1);
        }
        EXPECT_EQ(demoagent::ApplyLocalConfig(local),
                  "[localconfig] Base/sNew: cannot write the value to the registry" + reason);
        if (c.file) {
            const std::string path = root + "/" + c.file;
            ASSERT_EQ(::unlink(path.c_str()), 0);
            ASSERT_EQ(::rename(kept.c_str(), path.c_str()), 0);
        }
        EXPECT_EQ(Stored("Base", "sNew"), "(missing)");
    }
    // The path is shown: a backslash in it as the others' escapes.
    const std::string odd = TempDir() + "/odd\\b";
    UseFolder(StandinSettings::c_registryRoot, "odd\\b");
    ASSERT_TRUE(RegistryStore::Write("Base", "sOld", "before"));
    ASSERT_EQ(::unlink((odd + "/Base").c_str()), 0);
    ASSERT_EQ(::mkfifo((odd + "/Base").c_str(), 0600), 0);
    EXPECT_EQ(demoagent::ApplyLocalConfig(local), "[localconfig] Base/sNew: cannot write the value to the registry: " +
                                                      TempDir() + "/odd\\x5Cb/Base is a FIFO, not a regular file");
}

}  // namespace
