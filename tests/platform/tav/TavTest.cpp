/*
 * Tests the Tav backup helpers against the simulated app manager and registry. `fetchRegKeys`
 * fills a `RegKeyList` request from the tuning values the server holds, and `checkOraPhaseSkip`
 * fills a phase check's skip field. `DecryptThePassword` deciphers only with the key stored in the
 * registry. The media-parameters and token readers refuse a terminal bind-mounted over their file,
 * checked in a child that has its own session. The two fixture helpers build requests from names
 * and flatten answers into "name=value" text.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "appmgr/KYAppType.h"
#include "jobmgr/DataPathOption.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "tav/DecryptThePassword.h"
#include "tav/OraBkpPhaseCheck.h"
#include "tav/RegKey.h"
#include "tav/RegKeyList.h"
#include "tav/TavBackup.h"
#include "tav/TavDBAgentsCommonUtils.h"
#include "tav/standin/PasswordCodec.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateMounts.h"
#include "tests/support/RegistryFixture.h"

using Tav::OraBkpPhaseCheck;
using Tav::RegKey;
using Tav::RegKeyList;
using ::testing::ElementsAre;

class TavTest : public RegistryFixture {
protected:
    // Builds one `RegKey` per name, with only its name set, and wraps them under the list's keys
    // field. Every set and get passes the class and field check values alongside the field and
    // tag.
    static RegKeyList Request(const std::vector<std::string>& names)
    {
        CNMessageList list;
        for (const auto& name : names) {
            RegKey key;
            key.setstring(RegKey::c_nameField, RegKey::c_nameTag, name, RegKey::c_classCheck, RegKey::c_nameCheck);
            list.push_back(key);
        }
        RegKeyList request;
        request.setlistobject(RegKeyList::c_keysField, RegKeyList::c_keysTag, list, RegKeyList::c_classCheck,
                              RegKeyList::c_keysCheck);
        return request;
    }

    // "name=value" per answered entry, "name" for an entry without a value.
    static std::vector<std::string> Entries(const RegKeyList& answer)
    {
        std::vector<std::string> out;
        const CNMessageList* list = answer.getlistobject(RegKeyList::c_keysField, RegKeyList::c_keysTag,
                                                         RegKeyList::c_classCheck, RegKeyList::c_keysCheck);
        // An answer whose keys list is absent flattens to no entries.
        if (!list)
            return out;
        for (const auto& entry : *list) {
            std::string text =
                entry.getstring(RegKey::c_nameField, RegKey::c_nameTag, RegKey::c_classCheck, RegKey::c_nameCheck);
            // `isSet` separates an entry with no value from one whose value is empty, so a
            // name-only entry prints without "=".
            if (entry.isSet(RegKey::c_valueField, RegKey::c_classCheck, RegKey::c_valueCheck))
                text += "=" + entry.getstring(RegKey::c_valueField, RegKey::c_valueTag, RegKey::c_classCheck,
                                              RegKey::c_valueCheck);
            out.push_back(text);
        }
        return out;
    }
};

TEST_F(TavTest, FetchRegKeysAnswersWhatTheServerHoldsInRequestOrder)
{
    sim::AppMgr().SetTuningValue("sSNAPRESTORE", "Y");
    sim::AppMgr().SetTuningValue("sRMANOPTPERFFIX", "N");
    // The server now holds two valued names and one name-only entry. `sSKIPBACKUPBROWSE` is not
    // held.
    sim::AppMgr().SetTuningNameOnly("nORABLOCKSIZE");
    RegKeyList keys = Request({"sRMANOPTPERFFIX", "sSKIPBACKUPBROWSE", "nORABLOCKSIZE", "sSNAPRESTORE"});
    EXPECT_EQ(TavBackup().fetchRegKeys(KY_APPTYPE_ORACLE, 1234, keys), 0);
    // The answer keeps the request order and leaves out the name the server does not hold.
    EXPECT_THAT(Entries(keys), ElementsAre("sRMANOPTPERFFIX=N", "nORABLOCKSIZE", "sSNAPRESTORE=Y"));
    // The recorded arguments show the app type as "22", followed by the 1234 passed in.
    EXPECT_EQ(Sim().CallsTo(call::TavBackup::fetchRegKeys)[0].args, (std::vector<std::string>{"22", "1234"}));
    // Every requested name is asked, in order, including the one that is absent.
    EXPECT_THAT(sim::AppMgr().TuningNamesAsked(),
                ElementsAre("sRMANOPTPERFFIX", "sSKIPBACKUPBROWSE", "nORABLOCKSIZE", "sSNAPRESTORE"));

    RegKeyList none = Request({"sSKIPBACKUPBROWSE"});
    // Even when nothing requested is held, the call succeeds and leaves an empty list.
    EXPECT_EQ(TavBackup().fetchRegKeys(KY_APPTYPE_ORACLE, 1, none), 0);
    EXPECT_TRUE(Entries(none).empty());
}

TEST_F(TavTest, FailedFetchLeavesTheRequest)
{
    // The tuning value is set after arming, so the unchanged request below shows that the failing
    // fetch wrote nothing.
    Sim().Fail(call::TavBackup::fetchRegKeys);
    RegKeyList keys = Request({"sSNAPRESTORE"});
    sim::AppMgr().SetTuningValue("sSNAPRESTORE", "Y");
    EXPECT_NE(TavBackup().fetchRegKeys(KY_APPTYPE_ORACLE, 1, keys), 0);
    EXPECT_THAT(Entries(keys), ElementsAre("sSNAPRESTORE"));
}

TEST_F(TavTest, PhaseCheckFillsTheReplyPerPhase)
{
    // Phase 5 of subclient 5 is marked to be skipped. Phase 4 is not marked, so its reply is
    // expected to be 0.
    sim::AppMgr().SetPhaseSkip(5, 1);
    for (int phase : {4, 5}) {
        OraBkpPhaseCheck check;
        typedef OraBkpPhaseCheck M;
        check.setint64(M::c_phaseField, M::c_phaseTag, phase, M::c_classCheck, M::c_phaseCheck);
        check.setint64(M::c_subclientField, M::c_subclientTag, 5, M::c_classCheck, M::c_subclientCheck);
        check.setint64(M::c_jobField, M::c_jobTag, 9, M::c_classCheck, M::c_jobCheck);
        check.setint64(M::c_instanceField, M::c_instanceTag, 7, M::c_classCheck, M::c_instanceCheck);
        check.setint64(M::c_kindField, M::c_kindTag, 3, M::c_classCheck, M::c_kindCheck);
        ASSERT_EQ(TavBackup().checkOraPhaseSkip(KY_APPTYPE_ORACLE, 9, check), 0);
        int64_t skip = -1;
        // `skip` starts at -1, so a reply that is never filled cannot pass as either expected
        // value.
        EXPECT_EQ(check.getint64ByRef(M::c_skipField, M::c_skipTag, skip, M::c_classCheck, M::c_skipCheck), 0);
        EXPECT_EQ(skip, phase == 5 ? 1 : 0);
    }
    // The second call's arguments are the app type and job number, then the message's phase,
    // subclient, job, instance and kind, in that order.
    EXPECT_EQ(Sim().CallsTo(call::TavBackup::checkOraPhaseSkip)[1].args,
              (std::vector<std::string>{"22", "9", "5", "5", "9", "7", "3"}));

    OraBkpPhaseCheck noPhase;
    // A check with no phase set is answered with an error.
    EXPECT_NE(TavBackup().checkOraPhaseSkip(KY_APPTYPE_ORACLE, 9, noPhase), 0);
    Sim().Fail(call::TavBackup::checkOraPhaseSkip);
    OraBkpPhaseCheck failed;
    failed.setint64(1, 1, 4, OraBkpPhaseCheck::c_classCheck, OraBkpPhaseCheck::c_phaseCheck);
    EXPECT_NE(TavBackup().checkOraPhaseSkip(KY_APPTYPE_ORACLE, 9, failed), 0);
    EXPECT_FALSE(failed.isSet(6));
}

// The scheme needs the configured key: without it nothing is deciphered and the
// stored text stays what the caller holds.
TEST_F(TavTest, PasswordsDecipherOnlyWithTheConfiguredKey)
{
    // Before any key is configured, `Encipher` yields empty text.
    EXPECT_EQ(PasswordCodec::Encipher("secret"), "");  // no key yet
    char stored[257] = "KYENC1:0011";
    // A failed decipher leaves the caller's buffer as it was.
    EXPECT_NE(DecryptThePassword(stored), 0);
    EXPECT_STREQ(stored, "KYENC1:0011");

    // The key is read from `sPasswordKey` under Base in the registry store.
    ASSERT_TRUE(RegistryStore::Write("Base", "sPasswordKey", "k3y-from-setting"));
    const std::string enc = PasswordCodec::Encipher("s3cr3t!");
    ASSERT_FALSE(enc.empty());
    // The enciphered text must not contain the password in the clear.
    EXPECT_EQ(enc.find("s3cr3t"), std::string::npos);
    char buffer[257] = {0};
    // The buffer is zeroed and the copy stops one byte short, so the result stays terminated.
    std::strncpy(buffer, enc.c_str(), sizeof buffer - 1);
    wchar_t wide[16] = {0};
    // This overload deciphers in place and also writes a wide copy into the 16-character buffer.
    EXPECT_EQ(DecryptThePassword(buffer, wide, 16), 0);
    EXPECT_STREQ(buffer, "s3cr3t!");
    EXPECT_EQ(std::wstring(wide), L"s3cr3t!");

    struct Case {
        const char* stored;
        int answer;
        const char* after;
    } cases[] = {
        {"", 0, ""},                       // empty stored text: empty password
        {"plain", -1, "plain"},            // not our stored form
        {"KYENC1:abc", -1, "KYENC1:abc"},  // odd number of digits
        {"KYENC1:zz", -1, "KYENC1:zz"},    // not hex
    };
    for (const Case& c : cases) {
        char text[64] = {0};
        // Each case gets a fresh zeroed buffer, so a leftover from an earlier case cannot affect
        // the result.
        std::strncpy(text, c.stored, sizeof text - 1);
        EXPECT_EQ(DecryptThePassword(text), c.answer) << c.stored;
        EXPECT_STREQ(text, c.after);
    }

    ASSERT_TRUE(RegistryStore::Write("Base", "sPasswordKey", "another-key"));
    std::strncpy(buffer, enc.c_str(), sizeof buffer - 1);
    // With the wrong key, deciphering may fail or may yield other text; either outcome passes as
    // long as the password itself never comes out.
    if (DecryptThePassword(buffer) == 0) {
        EXPECT_STRNE(buffer, "s3cr3t!");  // a wrong key never yields the password
    }

    std::strncpy(buffer, enc.c_str(), sizeof buffer - 1);
    // With the fault armed, the call fails and the buffer keeps the enciphered text.
    Sim().Fail(call::DecryptThePassword);
    EXPECT_NE(DecryptThePassword(buffer), 0);
    EXPECT_EQ(std::string(buffer), enc);
    // Every recorded argument of every call is scanned, so the password can appear in none of
    // them.
    for (const auto& call : Sim().Calls())
        for (const auto& arg : call.args)
            EXPECT_EQ(arg.find("s3cr3t"), std::string::npos);
}

// The media-parameters and token files are named by the database's own
// tools: a terminal at such a name is refused, and a process without a
// terminal (an agent in a session of its own) does not take it as its own.
TEST_F(TavTest, ATerminalAtAFilesNameIsRefusedAndNotTaken)
{
    // Binding a terminal over a file name needs the superuser.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can put a terminal at a name";
    // `O_NOCTTY` keeps the test process from taking the terminal as its own. `grantpt` and
    // `unlockpt` must succeed before the peer path from `ptsname` can be used.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    const std::string file = TempDir() + "/named";
    // The file is created exclusively and empty. The `close` returns 0 only if the `open`
    // succeeded.
    ASSERT_EQ(::close(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)), 0);
    // Both readers are checked against the same file name.
    for (const bool token : {false, true}) {
        SCOPED_TRACE(token ? "the token file" : "the media-parameters file");
        const ChildResult child = RunInChild([&](ChildChannel& out) {
            std::string why;
            // The child starts a session of its own, so it has no controlling terminal, then
            // mounts the terminal over the file. Exit code 2 with its reason separates a setup
            // failure from the outcome under test.
            if (::setsid() < 0 || !PrivateMounts::BindOver(terminal, file, why)) {
                out.Say("cannot put the terminal there: " + why);
                return 2;
            }
            DataPathOption dataPath;
            std::string tokenFile, value;
            const int read =
                token ? TavDBAgentsCommonUtils::GetXqKitToken(nullptr, "vh", file, value)
                      : TavDBAgentsCommonUtils::ParseMediaParamsInputFile(nullptr, dataPath, file, tokenFile);
            // Opening `/dev/tty` succeeds only if the process has a controlling terminal, which
            // would mean reading the file had taken the terminal as its own.
            const int own = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
            out.Say(std::string(read == -1 ? "refused" : "read") + (own >= 0 ? ", with a terminal" : ""));
            return 0;
        });
        EXPECT_TRUE(child.Succeeded()) << child.output;
        // The only accepted output is a refusal with no terminal taken.
        EXPECT_EQ(child.output, "refused");
    }
    ::close(master);
}
