#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include <gmock/gmock.h>

#include "agentshared/OraConnectString.h"
#include "common/SecretText.h"
#include "common/TaskOptionIds.h"
#include "context/ContextPassword.h"
#include "sim/SimAppManager.h"
#include "sim/SimJobManager.h"
#include "tav/standin/PasswordCodec.h"
#include "tests/support/SimFixture.h"
#include "tests/support/WholeJob.h"
#include "tools/demo/DemoPasswords.h"

namespace {

const char* const c_clearTaskPassword = "Cat4restore";
const char* const c_clearInstancePassword = "Conn3ct";
const char c_passwordLetters[] = "Zq9-Secr3tAbc_0xyW";

class DemoPasswordsTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        UseFolder(StandinSettings::c_registryRoot, "registry");
    }
    std::string Write(const std::string& text)
    {
        std::ofstream(Written()) << text;
        return Written();
    }
    std::string Written() const { return TempDir() + "/passwords.scenario"; }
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

// The longest password a scenario may give is the longest whose stored form
// the agents decipher whole: given at that length it is stored, and the
// buffer each agent deciphers it in (the context's, and for a connect
// password also its Oracle tools') gives the same text back. One byte more
// would not fit those buffers, which is why it is refused (the refusal rows
// above).
TEST_F(DemoPasswordsTest, APasswordAtItsBoundIsStoredAndDecipheredWhole)
{
    struct Case {
        const char* what;
        std::string section;  // names the record; the password follows
        size_t bound;
        bool connect;  // an instance's connect password
    } cases[] = {
        {"a task's password", "[clearpassword]\njob = 1002\noption = restore.catalogPassword\n", 508, false},
        {"an instance's catalog password", "[clearpassword]\ninstance = 7\nproperty = rmanCatalogPassword\n", 508,
         false},
        {"an instance's connect password", "[clearpassword]\ninstance = 7\nproperty = connectPassword\n", 124, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sim().Reset();
        std::string clear;
        for (size_t i = 0; clear.size() < c.bound; ++i)
            clear += c_passwordLetters[i % (sizeof(c_passwordLetters) - 1)];
        ASSERT_EQ(wholejob::Load({Write(c.section + "password = " + clear +
                                        "\n\n[instance]\nid = 7\nclient = 2\nappType = 22\nname = ORCL\n\n"
                                        "[localconfig]\nBase/sPasswordKey = demo-cipher-key\n")}),
                  "");
        std::string stored;
        if (c.section.find("job") != std::string::npos) {
            const sim::SimTask* task = sim::JobManager().FindTask(1002);
            ASSERT_NE(task, nullptr);
            stored = task->options.at(taskopt::restore::c_optCatalogPassword);
        } else {
            const sim::SimInstance* instance = sim::SimAppManager::Get().FindInstance(7);
            ASSERT_NE(instance, nullptr);
            stored = instance->props.at(c.connect ? "connectPassword" : "rmanCatalogPassword");
        }
        SecretText plain;
        ASSERT_EQ(ctxpwd::Decipher(stored, ctxpwd::c_bufferSize, plain), ctxpwd::eDeciphered);
        EXPECT_TRUE(plain == clear);
        if (c.connect) {
            ASSERT_TRUE(OraConnectString::Decipher(stored, plain));
            EXPECT_TRUE(plain == clear);
        }
        // One byte more: its stored form no longer fits a buffer it is deciphered in.
        const std::string longer = PasswordCodec::Encipher(clear + "x");
        if (c.connect)
            EXPECT_FALSE(OraConnectString::Decipher(longer, plain));
        else
            EXPECT_EQ(ctxpwd::Decipher(longer, ctxpwd::c_bufferSize, plain), ctxpwd::eTooLong);
    }
}

// Every refusal of a section that holds a secret ([clearpassword], and
// [localconfig] with the key passwords are enciphered with) names its line,
// and a key only where it is one the section knows: a mistyped line may be
// all secret. A section refused for how it names its record is told so once,
// not again for the keys it judged. The secret stands in each line it could
// reach a refusal from; a line that goes astray may also leave its section
// short of a key, which is told as well.
TEST_F(DemoPasswordsTest, ARefusalOfASecretSectionNamesItsLineOnly)
{
    const std::string secret = "Zq9-Secr3t";
    const std::string longer = secret + std::string(509 - secret.size(), 'x');
    const std::string connectLonger = secret + std::string(125 - secret.size(), 'x');
    const std::string task = "[clearpassword]\njob = 1\noption = restore.catalogPassword\n";
    const std::string ofInstance = "[clearpassword]\ninstance = 7\nproperty = connectPassword\n";
    const std::string bothRecords =
        "[clearpassword]\njob = 1\ninstance = 7\noption = restore.catalogPassword\nproperty = connectPassword\n";
    const std::string file = Written();
    struct Case {
        const char* what;
        std::string text;
        std::string refusal;  // the first error, after "<file>:"
        size_t errors;
    } cases[] = {
        {"a colon for =", task + "password: " + secret + "=\n", "1: [clearpassword] has no password", 2},
        {"a mistyped line twice", task + "password = x\n" + secret + " = 1\n" + secret + " = 2\n",
         "6: [clearpassword] this line's key: given twice (first at " + file + ":5)", 1},
        {"a known key twice", task + "password = " + secret + "\npassword = " + secret + "\n",
         "5: [clearpassword] password: given twice (first at " + file + ":4)", 1},
        {"the job", "[clearpassword]\njob = " + secret + "\noption = restore.catalogPassword\npassword = x\n",
         "2: [clearpassword] job: the value is not a whole number", 1},
        {"the option", "[clearpassword]\njob = 1\noption = " + secret + "\npassword = x\n",
         "3: [clearpassword] option: the value is not one of restore.catalogPassword", 1},
        {"the instance", "[clearpassword]\ninstance = " + secret + "\nproperty = connectPassword\npassword = x\n",
         "2: [clearpassword] instance: the value is not a whole number", 1},
        {"the property", "[clearpassword]\ninstance = 7\nproperty = " + secret + "\npassword = x\n",
         "3: [clearpassword] property: the value is not one of connectPassword, rmanCatalogPassword", 1},
        {"a NUL in it", task + "password = " + secret + std::string(1, '\0') + "\n",
         "4: [clearpassword] password: holds a NUL", 1},
        {"longer than its stored form fits", task + "password = " + longer + "\n",
         "4: [clearpassword] password: longer than 508 bytes", 1},
        {"a connect password longer than its stored form fits", ofInstance + "password = " + connectLonger + "\n",
         "4: [clearpassword] password: longer than 124 bytes", 1},
        {"job and instance", bothRecords + "password = " + secret + "\n",
         "3: [clearpassword] instance: give job and option, or instance and property, not both", 1},
        {"option alone", "[clearpassword]\noption = restore.catalogPassword\npassword = " + secret + "\n",
         "1: [clearpassword] has no job and option, or instance and property", 1},
        {"no record", "[clearpassword]\npassword = " + secret + "\n",
         "1: [clearpassword] has no job and option, or instance and property", 1},
        {"a property with a job", "[clearpassword]\njob = 1\nproperty = connectPassword\npassword = " + secret + "\n",
         "3: [clearpassword] property: property goes with instance", 2},
        {"an option with an instance", ofInstance + "option = restore.catalogPassword\npassword = " + secret + "\n",
         "4: [clearpassword] option: option goes with job", 1},
        {"no password", "[clearpassword]\njob = 1\noption = restore.catalogPassword\npasword = " + secret + "\n",
         "1: [clearpassword] has no password", 2},
        {"a password given twice", task + "password = " + secret + "\n\n" + task + "password = " + secret + "\n",
         "9: [clearpassword] password: the password of restore.catalogPassword of job 1 is given twice", 1},
        {"the key without its section", "[localconfig]\nsPasswordKey: " + secret + " = \n",
         "2: [localconfig] this line's key: unknown key (a registry value is named Section/name, each of letters, "
         "digits and _-.$#, a ~ leading the section)",
         1},
        // A colon typed for "=" in the key's own line: a base64 key's closing
        // "=" then reads as the separator, and the key stays in the name.
        {"the key's line with a colon", "[localconfig]\nBase/sPasswordKey: " + secret + "=\n",
         "2: [localconfig] this line's key: unknown key (a registry value is named Section/name", 1},
        {"the key's line with a colon, given twice",
         "[localconfig]\nBase/sPasswordKey: " + secret + "=\nBase/sPasswordKey: " + secret + "=\n",
         "3: [localconfig] this line's key: given twice (first at " + file + ":2)", 1},
        {"the key's line with a colon and a NUL after it",
         "[localconfig]\nBase/sPasswordKey: " + secret + "=" + std::string(1, '\0') + "\n",
         "2: [localconfig] this line's key: unknown key", 1},
        {"the key's line with a NUL in the name",
         "[localconfig]\nBase/sPasswordKey: " + secret + std::string(1, '\0') + "=x\n",
         "2: [localconfig] this line's key: holds a NUL", 1},
        {"the key's line with a blank", "[localconfig]\nBase/sPasswordKey " + secret + "=\n",
         "2: [localconfig] this line's key: unknown key", 1},
        {"the key's line with base64 marks", "[localconfig]\nBase/sPasswordKey:" + secret + "+/" + secret + "==\n",
         "2: [localconfig] this line's key: unknown key", 1},
        {"the key with an empty section", "[localconfig]\n/" + secret + " = x\n",
         "2: [localconfig] this line's key: unknown key", 1},
        {"the mistyped key twice", "[localconfig]\n" + secret + " = 1\n" + secret + " = 2\n",
         "3: [localconfig] this line's key: given twice (first at " + file + ":2)", 1},
        // A "-" typed for "=": the name is well formed, and ends in the key.
        {"the key's line with a dash", "[localconfig]\nBase/sPasswordKey-" + secret + "=\n",
         "2: [localconfig] this line's key: begins with sPasswordKey", 1},
        {"the key's line with a dash, given twice",
         "[localconfig]\nBase/sPasswordKey-" + secret + "=\nBase/sPasswordKey-" + secret + "=\n",
         "3: [localconfig] this line's key: given twice (first at " + file + ":2)", 1},
        {"the key's line with a dot and a NUL after it",
         "[localconfig]\nBase/sPasswordKey." + secret + "=" + std::string(1, '\0') + "\n",
         "2: [localconfig] this line's key: begins with sPasswordKey", 1},
        {"the key's line with a dash in two sections",
         "[localconfig]\nBase/sPasswordKey-" + secret + "=\n[localconfig]\n~Base/sPasswordKey-" + secret + "=\n",
         "2: [localconfig] this line's key: begins with sPasswordKey", 2},
        {"the key as the section's value", "[localconfig]\n~/" + secret + "=\n",
         "2: [localconfig] this line's key: names no section", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string refusal = wholejob::Load({Write(c.text)});
        EXPECT_EQ(static_cast<size_t>(std::count(refusal.begin(), refusal.end(), '\n')) + 1, c.errors) << refusal;
        EXPECT_THAT(refusal, ::testing::StartsWith(file + ":" + c.refusal));
        EXPECT_THAT(refusal, ::testing::Not(::testing::HasSubstr(secret)));
    }
}

// What keeps a loaded password from being stored is found before anything is
// written: the key only as the one value the codec reads (in its section,
// however that is spelled, and not empty), the instance it names, and a value
// its own record gives as well, of a task or of an instance.
TEST_F(DemoPasswordsTest, WhatKeepsAPasswordFromBeingStoredIsFoundFirst)
{
    using demoagent::LocalValue;
    const std::vector<LocalValue> keyed = {{"Base", "sPasswordKey", "demo-cipher-key"}};
    const char* const noKey = "scenario gives none: add [localconfig] Base/sPasswordKey";
    struct Case {
        const char* what;
        bool ofInstance;
        std::vector<LocalValue> local;
        bool givenInRecord;   // the record gives the value itself
        std::string problem;  // a part of it; empty: none
    } cases[] = {
        {"a task's password", false, keyed, false, ""},
        {"an instance's password", true, keyed, false, ""},
        {"the key spelled with ~", true, {{"~Base", "sPasswordKey", "k"}}, false, ""},
        {"the key in another section", false, {{"Other", "sPasswordKey", "k"}}, false, noKey},
        {"another value of the section", false, {{"Base", "sPasswordKeys", "k"}}, false, noKey},
        {"an empty key", true, {{"Base", "sPasswordKey", ""}}, false, noKey},
        {"a task option given too", false, keyed, true,
         "s.scenario:3: [clearpassword]: restore.catalogPassword of job 1002 is given in its own record too"},
        {"an instance property given too", true, keyed, true,
         "s.scenario:3: [clearpassword]: the connectPassword of instance 7 is given in its own record too"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sim().Reset();
        sim::SimInstance& instance = sim::SimAppManager::Get().AddInstance(7, 2, 22, "ORCL");
        demoagent::ClearPassword password;
        password.line = 3;
        password.password = c_clearTaskPassword;
        if (c.ofInstance) {
            password.ofInstance = true;
            password.instance = 7;
            password.property = "connectPassword";
            if (c.givenInRecord)
                instance.Set("connectPassword", "");
        } else {
            password.job = 1002;
            password.option = taskopt::restore::c_optCatalogPassword;
            if (c.givenInRecord)
                sim::JobManager().SetOption(1002, taskopt::restore::c_optCatalogPassword, "");
        }
        std::vector<demoagent::ClearPassword> passwords;
        passwords.push_back(std::move(password));
        const std::vector<std::string> problems = demoagent::CheckClearPasswords("s.scenario", passwords, c.local);
        if (c.problem.empty())
            EXPECT_THAT(problems, ::testing::IsEmpty());
        else
            EXPECT_THAT(problems, ::testing::ElementsAre(::testing::HasSubstr(c.problem)));
    }
}

// A scenario that holds a secret (a password in the clear, the key not
// empty) is warned of when its group or others may read it, by its mode's
// read bits alone; one without a secret is not.
TEST_F(DemoPasswordsTest, AScenarioOthersMayReadIsWarnedOfWhenItHoldsASecret)
{
    using demoagent::LocalValue;
    std::vector<demoagent::ClearPassword> password(1);
    const std::vector<demoagent::ClearPassword> noPassword;
    const std::vector<LocalValue> key = {{"~Base", "sPasswordKey", "k3y"}, {"Base", "sClientName", "c"}};
    const std::vector<LocalValue> emptyKey = {{"Base", "sPasswordKey", ""}};
    const std::vector<LocalValue> otherKey = {{"Other", "sPasswordKey", "k3y"}};
    const std::string both = "([clearpassword] and [localconfig] Base/sPasswordKey)";
    struct Case {
        const char* what;
        mode_t mode;
        const std::vector<demoagent::ClearPassword>& passwords;
        const std::vector<LocalValue>& local;
        std::string held;  // empty: no warning
    } cases[] = {
        {"owner-only", S_IFREG | 0600, password, key, ""},
        {"owner-only, run by all", S_IFREG | 0711, password, key, ""},
        {"others may write, not read", S_IFREG | 0622, password, key, ""},
        {"others may read", S_IFREG | 0604, password, key, both},
        {"the group may read", S_IFREG | 0640, password, key, both},
        {"all may read", S_IFREG | 0644, password, key, both},
        {"a password alone", S_IFREG | 0644, password, {}, "([clearpassword])"},
        {"a key alone", S_IFREG | 0644, noPassword, key, "([localconfig] Base/sPasswordKey)"},
        {"an empty key", S_IFREG | 0644, noPassword, emptyKey, ""},
        {"a value of that name in another section", S_IFREG | 0644, noPassword, otherKey, ""},
        {"no secret", S_IFREG | 0644, noPassword, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string warning = demoagent::ReadableSecretWarning("my.scenario", c.mode, c.passwords, c.local);
        if (c.held.empty()) {
            EXPECT_EQ(warning, "");
            continue;
        }
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(c.mode & 07777));
        EXPECT_EQ(warning, "warning: my.scenario holds a secret " + c.held + ", and other users may read it (mode " +
                               mode + "): keep it owner-only (chmod 600)");
    }
}

}  // namespace
