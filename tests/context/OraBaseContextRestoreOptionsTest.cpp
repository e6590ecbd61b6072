/*
 * Tests how a restore context loads its settings from a simulated restore task. The settings
 * covered are plain restore options, redirected datafile paths of snapshot restores, RMAN catalog
 * properties, snap-clone parameters and PDB clone rename lists. Each test arms the simulation
 * through the fixture (task options, registry values, snapshot mounts, the redirect holder, faults
 * on chosen calls), builds a RestoreContext with MakeRestore for a job mode, calls one loader and
 * checks the returned TAVError and the context's accessors. Several tables arm a fault on the nth
 * call of a query, so the order in which a loader reads its options is pinned down here as well.
 * Tests that touch per-process state run in a child process, and the snap-clone tests build a
 * temporary home whose server executable's owner decides the clone's OS user and the rights used
 * to read a rebalance file.
 */
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "appmgr/OracleInstance.h"
#include "common/OracleProp_t.h"
#include "common/TaskOptionIds.h"
#include "context/DBPathsListSearch.h"
#include "event/CLogWriterInterface.h"
#include "event/standin/SimLogWriter.h"
#include "msg/TMMsg/OracleObjectRenameInfo.h"
#include "registry/standin/RegistryStore.h"
#include "sim/CallNames.h"
#include "sim/SimRedirectPaths.h"
#include "sim/SimSnapshots.h"
#include "sim/Simulation.h"
#include "tav/ASMMirrorInfo.h"
#include "tav/OracleDB2DatabasePaths.h"
#include "tav/standin/PasswordCodec.h"
#include "tests/context/RestoreTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ForgedText.h"
#include "tests/support/ReadAnswers.h"
#include "tests/support/TestOracleUser.h"

namespace orabasecontextrestoreoptionstest {

using namespace taskopt::restore;
using namespace taskopt::snapclone;
using readanswer::c_failed;
using readanswer::c_notSet;

namespace {

// The log writer's most detailed level.
const int c_everyDetail = 7;
// A user of the host besides root and the tests' Oracle user.
const char* const c_thirdUser = "daemon";

// A data-phase restore from a snapshot: in this mode FetchRestoreOptions queries the redirected
// paths and, with none held, leaves the options at 0 and the copy precedence unread.
const unsigned long long c_snapRestore = C::eJmRestore | C::eJmDataRestorePhase | C::eJmSnapshot;
// The bit FetchRestoreOptions sets when the task's restore option reads false or is not held,
// except on a Mirrorlane restore; a true option leaves it clear.
const unsigned long c_optBitRestoreOption = C::eOptRestoreOption;
// The bits of a command-tool job that the task gives the script of.
const unsigned long c_optCommandTool = C::eOptCommandToolFlag | C::eOptTaskScript;
// Flags of a redirected datafile path.
const int64_t c_pathFlag2 = DBPathsListSearch::c_pathFlag2;
const int64_t c_pathFlag4 = DBPathsListSearch::c_pathFlag4;
// The simulated query for redirected datafile paths; the tests count its calls, arm faults on it
// and read the arguments of its first call.
const sim::CallName& c_redirectQuery = sim::call::TavBackup::getOracleDB2RedirectRestorePaths;

// Fixture for the loaders of RestoreContext; Source gives the simulated instance whose stored
// properties some catalog tests set.
class RestoreOptionsTest : public RestoreFixture {
protected:
    // The base fixture sets up first, so the registry value written next is present when each test
    // body starts.
    void SetUp() override
    {
        RestoreFixture::SetUp();
        RegistryStore::Write("Base", "sPasswordKey", "test-key");
    }
    // Assumes the simulated application manager holds an instance under c_instanceId, as the
    // fixture sets up; properties set here are what an OracleInstance built for that id reads
    // back.
    sim::SimInstance& Source() { return *sim::AppMgr().FindInstance(c_instanceId); }
};

// One read of every plain restore option: each value the task holds shows up through its accessor
// after FetchRestoreOptions.
TEST_F(RestoreOptionsTest, PlainRestoreReadsItsOptions)
{
    Task().SetOption(c_jobId, taskopt::restore::c_optCustomScript, 1);
    Task().SetOption(c_jobId, c_optCopyPrecedence, 3);
    Task().SetGroupOption(c_jobId, c_groupDatafileRestore, c_optDatafileRestore, false);
    Task().SetOption(c_jobId, c_optArchiveLog, 1);
    Task().SetOption(c_jobId, c_optArchiveLogText, "until sequence 9");
    RestoreContext& rc = MakeRestore();
    // ASSERT ends the test on a failed load, because the accessors checked next would only show
    // presets.
    ASSERT_FALSE(rc.FetchRestoreOptions().IsError());
    EXPECT_TRUE(rc.IsCustomScript());
    EXPECT_EQ(rc.CopyPrec(), 3);
    EXPECT_FALSE(rc.DatafileRestore());
    // The task holds no restore option here, and a read that finds none still leaves this bit set,
    // as the " option=1 " kept value in the read-failure table shows.
    EXPECT_EQ(rc.GetOptions() & c_optBitRestoreOption, c_optBitRestoreOption);
    // The archive-log choice of 1 makes the loader take the archive-log text into the Oracle
    // properties.
    EXPECT_EQ(rc.GetOracleProp()->m_archLogRestoreText, "until sequence 9");
}

// Pins down how the restore option and the Mirrorlane flag decide the option bit, and that the
// datafile flag changes only when the task holds a datafile choice.
TEST_F(RestoreOptionsTest, RestoreOptionBitAndDatafileFlagFollowTheirReads)
{
    struct {
        const char* name;
        bool optionTrue;
        bool mirrorlane;
        bool datafileHeld;  // false: the task holds no datafile choice, the flag keeps its preset
        bool bitSet;
    } cases[] = {
        {"option true", true, false, true, false},
        {"option false", false, false, true, true},
        {"option false on a Mirrorlane restore", false, true, true, false},
        {"datafile flag not held", false, false, false, true},
    };
    // Each case resets the simulation, so options set by the previous case do not leak into this
    // one.
    for (const auto& c : cases) {
        Sim().Reset();
        Task().SetBoolOption(c_jobId, c_optRestoreOption, c.optionTrue);
        // Only a held choice, always false here, can clear DatafileRestore, which is why the
        // expected flag is the negation of datafileHeld.
        if (c.datafileHeld)
            Task().SetGroupOption(c_jobId, c_groupDatafileRestore, c_optDatafileRestore, false);
        RestoreContext& rc = MakeRestore();
        // The flag is set between building the context and loading, because the loader consults it
        // while deciding the bit.
        rc.SetMirrorlaneFlag(c.mirrorlane);
        ASSERT_FALSE(rc.FetchRestoreOptions().IsError()) << c.name;
        // Worked case: "option false" expects the bit set, while "option false on a Mirrorlane
        // restore" expects it clear although the option read the same.
        EXPECT_EQ((rc.GetOptions() & c_optBitRestoreOption) != 0, c.bitSet) << c.name;
        EXPECT_EQ(rc.DatafileRestore(), !c.datafileHeld) << c.name;
    }
}

// An option the task does not hold keeps its preset; a query that failed ends
// the loading, raised and naming the option: the restore would otherwise run
// from the default copy, or without the data files, as if chosen.
TEST_F(RestoreOptionsTest, EachReadFailedIsRaisedByNameNotSetKeepsThePreset)
{
    // A data-phase restore reads the custom script, restore option, datafile choice, copy
    // precedence and archive-log options.
    const unsigned long long data = C::eJmRestore | C::eJmDataRestorePhase;
    // A control-file-phase restore reads the control-file text choice and script instead of the
    // data-phase archive options.
    const unsigned long long control = C::eJmRestore | C::eJmCtrlRestorePhase;
    // Only with the command-tool bit does the loader read the command-line tool flag and the task
    // script.
    const unsigned long long tool = data | C::eJmCommandTool;
    namespace Read = sim::call::EvRstTask;
    // One armed fault: which query to fail, at which of its calls, and whether it answers as
    // failed or as not set.
    struct Case {
        const char* name;
        unsigned long long mode;
        const sim::CallName& call;
        // Counted from 1 among the calls the faulty load makes. For example, copy precedence is
        // the 2nd integer read of a data restore, after the custom script, and archive logs the
        // 3rd.
        int nth;
        // Either readanswer::c_failed, which must end the load with the failure text, or c_notSet,
        // which must let the load go on with a preset.
        long long answer;
        const char* failure;  // null: loaded
        const char* kept;     // then: what the loading chose with the preset
    };
    // clang-format off
    const Case cases[] = {
        {"custom script",                    data,    Read::getIntOption,         1, c_failed, "Query of restore option [custom script] failed.", nullptr},
        {"custom script not set",            data,    Read::getIntOption,         1, c_notSet, nullptr, " custom=0 "},
        {"restore option",                   data,    Read::getBoolOption,        1, c_failed, "Query of restore option [restore option] failed.", nullptr},
        {"restore option not set",           data,    Read::getBoolOption,        1, c_notSet, nullptr, " option=1 "},
        {"command-line tool flag",           tool,    Read::getBoolOptionByGroup, 1, c_failed, "Query of restore option [command-line tool flag] failed.", nullptr},
        {"command-line tool flag not set",   tool,    Read::getBoolOptionByGroup, 1, c_notSet, nullptr, " tool=0 "},
        {"task script",                      tool,    Read::getStringOption,      1, c_failed, "Query of restore option [task script] failed.", nullptr},
        {"task script not set",              tool,    Read::getStringOption,      1, c_notSet, nullptr, " script= "},
        {"datafiles",                        data,    Read::getBoolOptionByGroup, 1, c_failed, "Query of restore option [restore the data files] failed.", nullptr},
        {"datafiles not set",                data,    Read::getBoolOptionByGroup, 1, c_notSet, nullptr, " datafiles=1 "},
        {"copy precedence",                  data,    Read::getIntOption,         2, c_failed, "Query of restore option [copy precedence] failed.", nullptr},
        {"copy precedence not set",          data,    Read::getIntOption,         2, c_notSet, nullptr, " copy=0 "},
        {"control-file text chosen",         control, Read::getIntOption,         3, c_failed, "Query of restore option [control-file restore text chosen] failed.", nullptr},
        {"control-file text chosen not set", control, Read::getIntOption,         3, c_notSet, nullptr, " light-out= "},
        {"control-file text",                control, Read::getStringOption,      1, c_failed, "Query of restore option [control-file restore text] failed.", nullptr},
        {"control-file text not set",        control, Read::getStringOption,      1, c_notSet, nullptr, " light-out= "},
        {"archive logs",                     data,    Read::getIntOption,         3, c_failed, "Query of restore option [ORACLERSTOPTION_ARCHIVE_LOG] failed.", nullptr},
        {"archive logs not set",             data,    Read::getIntOption,         3, c_notSet, nullptr, " archive text= "},
        {"archive log text",                 data,    Read::getStringOption,      1, c_failed, "Query of restore option [archive log restore text] failed.", nullptr},
        {"archive log text not set",         data,    Read::getStringOption,      1, c_notSet, nullptr, " archive text= "},
    };
    // clang-format on
    const auto state = [](RestoreContext& rc) {
        // Renders every loaded value with a space on each side, so a kept value such as " copy=0 "
        // is found as a whole field and not as part of another.
        const OracleProp_t& prop = *rc.GetOracleProp();
        return " custom=" + std::to_string(rc.IsCustomScript()) +
               " option=" + std::to_string((rc.GetOptions() & c_optBitRestoreOption) != 0) +
               " tool=" + std::to_string(rc.IsCmdToolFlagOption()) + " script=" + rc.GetTaskScriptText() +
               " datafiles=" + std::to_string(rc.DatafileRestore()) + " copy=" + std::to_string(rc.CopyPrec()) +
               " light-out=" + prop.m_lightOutParams + " archive text=" + prop.m_archLogRestoreText + " ";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        // Every option is given a value unlike its preset, so a read that answers not set changes
        // the rendered state and the case can see it.
        Task().SetOption(c_jobId, taskopt::restore::c_optCustomScript, 1);
        Task().SetBoolOption(c_jobId, c_optRestoreOption, true);
        Task().SetGroupOption(c_jobId, taskopt::restore::c_groupCmdToolFlag, taskopt::restore::c_optCmdToolFlag, true);
        Task().SetOption(c_jobId, taskopt::restore::c_optTaskScript, "run{}");
        Task().SetGroupOption(c_jobId, c_groupDatafileRestore, c_optDatafileRestore, false);
        Task().SetOption(c_jobId, c_optCopyPrecedence, 2);
        Task().SetOption(c_jobId, c_optCtrlFileText, 1);
        Task().SetOption(c_jobId, c_optCtrlFileScript, "restore controlfile");
        Task().SetOption(c_jobId, c_optArchiveLog, 1);
        Task().SetOption(c_jobId, c_optArchiveLogText, "until sequence 9");
        // A clean load first gives the baseline state and the call counts that the fault's
        // position is counted from.
        RestoreContext& clean = MakeRestore(c.mode);
        ASSERT_FALSE(clean.FetchRestoreOptions().IsError());
        const std::string read = state(clean);
        // Adding the clean load's call count makes nth count only the second context's calls.
        // Example: if the clean load made 3 integer reads, nth 2 arms the 5th call overall.
        Sim().Fail(c.call, static_cast<int>(Sim().Count(c.call)) + c.nth, c.answer);
        RestoreContext& rc = MakeRestore(c.mode);
        const TAVError err = rc.FetchRestoreOptions();
        // Every armed fault must have fired, or the case would pass without reaching the read it
        // names.
        SimFixture::ExpectArmedFaultsFired();
        // EndedAsArmed expects an error with exactly this text when failure is set, and a
        // successful load when it is null.
        ASSERT_TRUE(readanswer::EndedAsArmed(err, c.failure));
        if (c.failure) {
            // A failed read raises one major event and nothing more.
            EXPECT_EQ(Sim().Count(sim::call::EvEvent::MajorEvent), 1u);
            continue;
        }
        const std::string loaded = state(rc);
        // The not-set load must differ from the clean one, which shows that the failed read was
        // the one that fills this field.
        EXPECT_NE(loaded, read);
        EXPECT_NE(loaded.find(c.kept), std::string::npos) << loaded;
    }
}

// A control-file text choice of 1 copies the control-file script into the light-out parameters; 2
// leaves them empty.
TEST_F(RestoreOptionsTest, ControlFilePhaseTakesItsScriptTextOnlyWhenAsked)
{
    for (int asked : {1, 2}) {
        // Both options are rewritten on each pass, so the second pass does not rely on what the
        // first left behind.
        Task().SetOption(c_jobId, c_optCtrlFileText, asked);
        Task().SetOption(c_jobId, c_optCtrlFileScript, "restore controlfile");
        RestoreContext& rc = MakeRestore(C::eJmRestore | C::eJmCtrlRestorePhase);
        ASSERT_FALSE(rc.FetchRestoreOptions().IsError());
        EXPECT_EQ(rc.GetOracleProp()->m_lightOutParams, asked == 1 ? "restore controlfile" : "");
    }
}

// On a command-line tool restore with the tool flag set, the task script is both the task script
// text and the light-out parameters, and both option bits are set.
TEST_F(RestoreOptionsTest, CommandLineToolRestoreTakesTheTaskScript)
{
    Task().SetGroupOption(c_jobId, taskopt::restore::c_groupCmdToolFlag, taskopt::restore::c_optCmdToolFlag, true);
    Task().SetOption(c_jobId, taskopt::restore::c_optTaskScript, "run { restore database; }");
    RestoreContext& rc = MakeRestore(c_dataRestore | C::eJmCommandTool);
    ASSERT_FALSE(rc.FetchRestoreOptions().IsError());
    EXPECT_TRUE(rc.IsCmdToolFlagOption());
    EXPECT_EQ(rc.GetTaskScriptText(), "run { restore database; }");
    EXPECT_EQ(rc.GetOracleProp()->m_lightOutParams, "run { restore database; }");
    EXPECT_EQ(rc.GetOptions() & c_optCommandTool, c_optCommandTool);
}

// A snapshot restore queries the redirect paths but takes none of the plain restore options: the
// copy precedence of 3 is not read, no option bit is set, and the datafile flag keeps its preset
// true.
TEST_F(RestoreOptionsTest, SnapshotRestoreWithoutRedirectChangesNothing)
{
    Task().SetOption(c_jobId, c_optCopyPrecedence, 3);
    RestoreContext& rc = MakeRestore(c_snapRestore);
    ASSERT_FALSE(rc.FetchRestoreOptions().IsError());
    EXPECT_EQ(rc.GetOptions(), 0u);
    EXPECT_EQ(rc.CopyPrec(), 0);
    EXPECT_TRUE(rc.DatafileRestore());
    // The first redirect query carries these two argument strings.
    EXPECT_EQ(Sim().CallsTo(c_redirectQuery).at(0).args, (std::vector<std::string>{"22", "1234"}));
}

// One row of the redirect table: the paths with their flags, the file-system-agent option text,
// the expected error text (null for success) and the exact option bits expected afterwards.
struct RedirectCase {
    const char* name;
    std::vector<std::pair<std::string, int64_t>> paths;
    const char* fileSystemOption;  // null: unreadable
    const char* error;
    unsigned long options;
};
// Lets googletest print a case by its name in failure output instead of dumping the struct's
// bytes.
inline void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.name; }

// Runs the redirect test once for each RedirectCase, on the same fixture as the other restore
// tests.
class RedirectTable : public RestoreOptionsTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(RedirectTable, RedirectedPathsOfASnapshotRestore)
{
    const RedirectCase& c = GetParam();
    // Each path is held under this job with its flags, which is what the loader turns into option
    // bits.
    for (const auto& p : c.paths)
        sim::RedirectPaths().AddPath(c_jobId, p.first, p.second);
    sim::RedirectPaths().Job(c_jobId).hasError = true;  // error code 0 in the answer
    // When the case has no option text the task holds nothing, so the loader's read of it finds no
    // value.
    if (c.fileSystemOption)
        Task().SetOption(c_jobId, c_optRecoverByOracle, c.fileSystemOption);
    // The VSS bit is added so the test can see that a successful fetch, or the ASM refusal,
    // removes it.
    RestoreContext& rc = MakeRestore(c_snapRestore | C::eJmVss);
    const TAVError err = rc.FetchRestoreOptions();
    if (c.error) {
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), c.error);
        // The error has already been reported by the loader, so its callers must not report it
        // again.
        EXPECT_TRUE(err.IsAlreadySent());
    } else {
        EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
    }
    EXPECT_EQ(rc.GetOptions(), c.options);
    // VSS is cleared in every row, including the one that ends in the ASM error, whereas a failed
    // query keeps it set.
    EXPECT_EQ(rc.GetJobMode() & C::eJmVss, 0u);
}

// Worked rows: a flag-2 path plus an unflagged one gives the integrity-check and no-path-flags
// bits; a lone flag-4 path gives only its own bit; a +DATA path fails with option "false" but
// gives the integrity-check bit with "true" or with no option held.
INSTANTIATE_TEST_SUITE_P(
    Paths, RedirectTable,
    ::testing::Values(
        RedirectCase{"FlagsGiveOptionBits",
                     {{"/u01/a.dbf", c_pathFlag2}, {"/u01/b.dbf", 0}},
                     nullptr,
                     nullptr,
                     C::eOptSnapIntegrityCheck | C::eOptNoPathFlags},
        RedirectCase{"FlagFourGivesItsBit", {{"/u01/a.dbf", c_pathFlag4}}, nullptr, nullptr, C::eOptPathFlag4},
        RedirectCase{"AsmThroughTheFileSystemAgent",
                     {{"+DATA/a.dbf", c_pathFlag2}},
                     "false",
                     "Redirected destination paths have some of the files on ASM Storage.Therefore performing restore "
                     "through File System Agent is not possible.",
                     0},
        RedirectCase{
            "AsmWithTheOptionTrue", {{"+DATA/a.dbf", c_pathFlag2}}, "true", nullptr, C::eOptSnapIntegrityCheck},
        RedirectCase{
            "AsmWithTheOptionUnreadable", {{"+DATA/a.dbf", c_pathFlag2}}, nullptr, nullptr, C::eOptSnapIntegrityCheck}),
    CaseName());

// A failed redirect query and an answer carrying error code 5 both end the fetch with the same
// text and leave the VSS bit set.
TEST_F(RestoreOptionsTest, RedirectQueryFailureIsReported)
{
    struct {
        const char* name;
        bool serverError;
    } cases[] = {{"call fails", false}, {"answer carries an error code", true}};
    for (const auto& c : cases) {
        // Faults are cleared so the armed failure of the first case does not fire in the second.
        Sim().ClearFaults();
        if (c.serverError) {
            sim::RedirectPaths().Job(c_jobId).hasError = true;
            sim::RedirectPaths().Job(c_jobId).error = 5;
        } else {
            Sim().Fail(c_redirectQuery);
        }
        RestoreContext& rc = MakeRestore(c_snapRestore | C::eJmVss);
        const TAVError err = rc.FetchRestoreOptions();
        ASSERT_TRUE(err.IsError()) << c.name;
        EXPECT_EQ(err.GetErrorStr(), "Error getting redirect restore paths from Varnhub.");
        EXPECT_NE(rc.GetJobMode() & C::eJmVss, 0u) << c.name;
    }
}

// The redirect holder lives once per process, so each case runs in a child.
TEST_F(RestoreOptionsTest, RedirectPathsAreFetchedOncePerProcess)
{
    // The lambda's return value is the child's exit code: 0 for success, and 1 to 4 for the step
    // that did not hold.
    const ChildResult result = RunInChild([this](ChildChannel&) {
        // The path is added before any redirect is chosen, so step 1 shows that holding paths
        // alone triggers no query.
        sim::RedirectPaths().AddPath(c_jobId, "/u02/a.dbf", 0x2);
        RestoreContext& rc = MakeRestore();
        Tav::OracleDB2DatabasePaths* paths = nullptr;
        // Without a redirect chosen nothing is asked and the pointer stays.
        if (rc.GetRestoreRedirectPathOfDF(paths).IsError() || paths || Sim().Count(c_redirectQuery) != 0)
            return 1;
        // Once the task chooses a redirect, the first call queries and hands out a pointer to the
        // paths the holder keeps.
        Task().SetOption(c_jobId, c_optRedirectChosen, 1);
        if (rc.GetRestoreRedirectPathOfDF(paths).IsError() || !paths)
            return 2;
        Tav::OracleDB2DatabasePaths* again = nullptr;
        // The second call returns the same pointer, and the query count stays at 1: the answer is
        // fetched once and reused.
        if (rc.GetRestoreRedirectPathOfDF(again).IsError() || again != paths || Sim().Count(c_redirectQuery) != 1)
            return 3;
        // The held answer's path list contains exactly the one path added at the start.
        const CNMessageList* list =
            paths->getlistobject(Tav::OracleDB2DatabasePaths::c_pathsField, Tav::OracleDB2DatabasePaths::c_pathsTag);
        return list && list->size() == 1 ? 0 : 4;
    });
    // On failure the exit code is printed, which names the step.
    EXPECT_TRUE(result.Succeeded()) << result.exitCode;
}

// A failed fetch of redirect paths is remembered: a later call returns the same text without
// querying again and without raising another event.
TEST_F(RestoreOptionsTest, RedirectFailureIsKeptAndHandedOutUnraised)
{
    struct {
        const char* name;
        bool failCall;
        bool noList;
        const char* text;
        size_t raised;
    } cases[] = {
        {"query fails", true, false, "Recieved empty redirect path list from Varnhub.", 2},
        {"answer without list", false, true, "Recieved empty redirect path list from Varnhub.", 1},
    };
    for (const auto& c : cases) {
        // The holder is per process, so each case runs in a fresh child and reports back through
        // the channel.
        const ChildResult result = RunInChild([&](ChildChannel& channel) {
            Task().SetOption(c_jobId, c_optRedirectChosen, 1);
            if (c.failCall)
                Sim().Fail(c_redirectQuery);
            sim::RedirectPaths().Job(c_jobId).noList = c.noList;
            RestoreContext& rc = MakeRestore();
            Tav::OracleDB2DatabasePaths* paths = nullptr;
            const TAVError first = rc.GetRestoreRedirectPathOfDF(paths);
            const size_t raisedFirst = Sim().Count(sim::call::EvEvent::MajorEvent);
            const TAVError second = rc.GetRestoreRedirectPathOfDF(paths);
            // Reports first error, second error, events after the first call, events after the
            // second call and query count, separated by bars.
            channel.Say(first.GetErrorStr() + "|" + second.GetErrorStr() + "|" + std::to_string(raisedFirst) + "|" +
                        std::to_string(Sim().Count(sim::call::EvEvent::MajorEvent)) + "|" +
                        std::to_string(Sim().Count(c_redirectQuery)));
            return 0;
        });
        ASSERT_TRUE(result.Succeeded()) << c.name;
        const std::string raised = std::to_string(c.raised);
        // Worked for "query fails": the text twice, then 2 and 2 (the second call raised nothing
        // new), then 1 query.
        EXPECT_EQ(result.output, std::string(c.text) + "|" + c.text + "|" + raised + "|" + raised + "|1") << c.name;
    }
}

// ---- RMAN catalog ----

TEST_F(RestoreOptionsTest, RestoreWithoutCatalog)
{
    // With the no-catalog option set, the catalog user is not taken even though the task holds
    // one.
    Task().SetOption(c_jobId, c_optNoCatalog, 1);
    Task().SetOption(c_jobId, c_optCatalogUser, "rman");
    RestoreContext& rc = MakeRestore();
    ASSERT_FALSE(rc.LoadRmanCatalogProp().IsError());
    EXPECT_TRUE(rc.IsRmanNoCatalog());
    EXPECT_TRUE(rc.GetOracleProp()->m_catalogUser.empty());
    EXPECT_TRUE(Sim().HasLog("No Rman Catalog"));
}

TEST_F(RestoreOptionsTest, RestoreCatalogFromTheTask)
{
    Task().SetOption(c_jobId, c_optCatalogUser, "rman");
    // The task stores the password enciphered, and the loader deciphers it into the Oracle
    // properties.
    Task().SetOption(c_jobId, c_optCatalogPassword, PasswordCodec::Encipher("s3cret"));
    Task().SetOption(c_jobId, c_optCatalogService, "rcat");
    RestoreContext& rc = MakeRestore();
    ASSERT_FALSE(rc.LoadRmanCatalogProp().IsError());
    EXPECT_FALSE(rc.IsRmanNoCatalog());
    EXPECT_EQ(rc.GetOracleProp()->m_catalogUser, "rman");
    EXPECT_EQ(rc.GetOracleProp()->m_catalogPassword, "s3cret");
    EXPECT_EQ(rc.GetOracleProp()->m_catalogService, "rcat");
    // The deciphered password must appear in no log line.
    for (const sim::LogLine& line : Sim().Logs())
        EXPECT_EQ(line.text.find("s3cret"), std::string::npos) << line.text;
}

TEST_F(RestoreOptionsTest, RestoreCatalogPasswordFallsBackToTheInstances)
{
    // The instance's stored password is the one the loader falls back to when the task's password
    // deciphers to nothing.
    Source().Set("rmanCatalogPassword", PasswordCodec::Encipher("fromInstance"));
    Task().SetOption(c_jobId, c_optCatalogUser, "rman");
    Task().SetOption(c_jobId, c_optCatalogPassword, "KYENC1:");  // deciphers to nothing
    Task().SetOption(c_jobId, c_optCatalogService, "rcat");
    RestoreContext& rc = MakeRestore();
    // Gives the context an instance for c_instanceId, from which the fallback password is read.
    rc.SetInstanceForTest(new OracleInstance(c_instanceId));
    ASSERT_FALSE(rc.LoadRmanCatalogProp().IsError());
    EXPECT_EQ(rc.GetOracleProp()->m_catalogPassword, "fromInstance");
    EXPECT_TRUE(Sim().HasLog("Catalog password empty"));
}

// Each case blanks one required catalog value and expects the loader's own error text, already
// reported, with no-catalog set afterwards.
TEST_F(RestoreOptionsTest, RestoreCatalogFailures)
{
    struct {
        const char* name;
        bool wallet;
        const char* user;
        const char* password;
        const char* service;
        const char* error;
    } cases[] = {
        {"no user", false, "", "KYENC1:00", "rcat", "Use Catalog selected, but Catalog user empty."},
        {"no password", false, "rman", "", "rcat", "Use Catalog selected, but Catalog  Password is empty."},
        {"no service", false, "rman", nullptr, "", "Use Catalog selected, but Catalog Service is empty."},
        {"no service under wallet", true, "", "", "", "Use Catalog selected, but Catalog Service is empty."},
    };
    // Cases run without a reset; each rewrites all three catalog options, so nothing carries over
    // from the previous case.
    for (const auto& c : cases) {
        Task().SetOption(c_jobId, c_optCatalogUser, c.user);
        // A null password in a case means a valid enciphered one, so "no service" fails on the
        // service and not on the password.
        Task().SetOption(c_jobId, c_optCatalogPassword, c.password ? c.password : PasswordCodec::Encipher("pw"));
        Task().SetOption(c_jobId, c_optCatalogService, c.service);
        RestoreContext& rc = MakeRestore();
        // Under wallet authentication user and password are not required: the fourth case has both
        // empty and fails only on the service.
        rc.SetWalletAuthentication(c.wallet);
        const TAVError err = rc.LoadRmanCatalogProp();
        ASSERT_TRUE(err.IsError()) << c.name;
        EXPECT_EQ(err.GetErrorStr(), c.error) << c.name;
        EXPECT_TRUE(err.IsAlreadySent()) << c.name;
        // A failed catalog load leaves the context without a catalog, so no half-filled catalog is
        // used later.
        EXPECT_TRUE(rc.IsRmanNoCatalog()) << c.name;
    }
}

// Under wallet authentication only the service is taken from the task; the user stays empty and an
// earlier password is not overwritten.
TEST_F(RestoreOptionsTest, WalletRestoreKeepsTheEarlierCatalogPassword)
{
    Task().SetOption(c_jobId, c_optCatalogService, "rcat");
    RestoreContext& rc = MakeRestore();
    rc.SetWalletAuthentication(true);
    // The password is set before loading to show that the load leaves it untouched.
    rc.GetOracleProp()->m_catalogPassword = "earlier";
    ASSERT_FALSE(rc.LoadRmanCatalogProp().IsError());
    EXPECT_EQ(rc.GetOracleProp()->m_catalogUser, "");
    EXPECT_EQ(rc.GetOracleProp()->m_catalogPassword, "earlier");
    EXPECT_FALSE(rc.IsRmanNoCatalog());
}

TEST_F(RestoreOptionsTest, OverlongStoredCatalogPasswordIsAClearFailure)
{
    Task().SetOption(c_jobId, c_optCatalogUser, "rman");
    // The stored value is 1024 characters long, one more than the 1023 the expected error names.
    Task().SetOption(c_jobId, c_optCatalogPassword, std::string(1024, 'a'));
    Task().SetOption(c_jobId, c_optCatalogService, "rcat");
    RestoreContext& rc = MakeRestore();
    const TAVError err = rc.LoadRmanCatalogProp();
    ASSERT_TRUE(err.IsError());
    EXPECT_NE(err.GetErrorStr().find("longer than 1023 characters"), std::string::npos) << err.GetErrorStr();
    EXPECT_TRUE(rc.IsRmanNoCatalog());
    // The refused value is not kept: the password stays empty and the context has no catalog.
    EXPECT_TRUE(rc.GetOracleProp()->m_catalogPassword.empty());
}

// A backup takes its catalog from the instance's stored properties; an empty stored password loads
// as an empty password and is logged.
TEST_F(RestoreOptionsTest, BackupCatalogFromTheInstance)
{
    struct {
        const char* name;
        std::string stored;
        const char* password;
    } cases[] = {{"password", PasswordCodec::Encipher("bkp"), "bkp"}, {"empty password", "", ""}};
    for (const auto& c : cases) {
        Source().Set("useRmanCatalog", "1").Set("rmanCatalogUser", "rman").Set("rmanCatalogService", "rcat");
        Source().Set("rmanCatalogPassword", c.stored);
        // The fixture's ctx is a backup context; its Oracle properties are allocated before
        // loading because the loader writes into them.
        MakeContext(C::eJmBackup | C::eJmDataPhase);
        ctx->SetInstanceForTest(new OracleInstance(c_instanceId));
        ctx->AllocateOracleProp();
        ASSERT_FALSE(ctx->LoadRmanCatalogProp().IsError()) << c.name;
        EXPECT_EQ(ctx->GetOracleProp()->m_catalogUser, "rman");
        EXPECT_EQ(ctx->GetOracleProp()->m_catalogPassword, c.password) << c.name;
        EXPECT_EQ(ctx->GetOracleProp()->m_catalogService, "rcat");
        EXPECT_FALSE(ctx->IsRmanNoCatalog());
    }
    // Checked after the loop; the log comes from the empty-password case.
    EXPECT_TRUE(Sim().HasLog("Empty catalog pwd"));
}

// ---- Snap clone ----

class SnapCloneTest : public RestoreOptionsTest {
protected:
    // A clone with every required option; a case takes some away. Its Oracle
    // user may pass through the test's folder to what it may read there.
    void CloneOptions()
    {
        // ASSERT inside this helper returns only from the helper, and the calling test goes on.
        ASSERT_TRUE(TestOracleUser::LetThrough(TempDir()));
        Task().SetOption(c_jobId, c_optSid, "clone1");
        // A reserve period of 2 passes the check that refuses 0 and negative periods.
        Task().SetOption(c_jobId, c_optReservePeriod, 2);
        // The home lies under the test's folder, where CloneHome places its server executable.
        Task().SetOption(c_jobId, c_optOracleHome, TempDir() + "/home");
        Task().SetOption(c_jobId, c_optOsUser, TestOracleUser::Name());
        Task().SetOption(c_jobId, taskopt::snapclone::c_optStagingPath, "/stage");
    }
    // A snapshot data restore with the snap-clone bit is the only mode in which
    // LoadSnapCloneParameters reads anything.
    RestoreContext& Clone() { return MakeRestore(c_snapRestore | C::eJmSnapClone); }
    // The clone's home, whose server executable belongs to `owner` (the test's
    // Oracle user when empty), or is a link to `linkTo`.
    void CloneHome(const std::string& owner = "", const std::string& linkTo = "")
    {
        // The executable sits at bin/oracle under the home; its owner or link target is what the
        // loader inspects.
        const std::string bin = TempDir() + "/home/bin";
        // Clearing bin first lets create_directories return true again, which the ASSERT needs
        // when a test builds the home twice.
        std::filesystem::remove_all(bin);
        ASSERT_TRUE(std::filesystem::create_directories(bin));
        const std::string executable = bin + "/oracle";
        if (!linkTo.empty()) {
            // A link stands in place of the executable and no owner is applied to it.
            ASSERT_EQ(::symlink(linkTo.c_str(), executable.c_str()), 0);
            return;
        }
        std::ofstream(executable) << "";
        if (owner.empty()) {
            // With no owner named, the executable goes to the test's Oracle user with mode 0755.
            ASSERT_TRUE(TestOracleUser::Give(executable, 0755));
            return;
        }
        const passwd* user = getpwnam(owner.c_str());
        ASSERT_NE(user, nullptr) << owner;
        // Both user and group of the executable become the named user's.
        ASSERT_EQ(::chown(executable.c_str(), user->pw_uid, user->pw_gid), 0);
    }
    // A rebalance description as the file holds it.
    static std::string RebalanceXml()
    {
        Tav::ASMMirrorInfo mirror;
        // One string at position 1,1 is enough for the file to hold a message the loader can
        // parse.
        mirror.setstring(1, 1, "DATA");
        std::string xml;
        mirror.serialize(xml, true);
        return xml;
    }
    // Loads a clone whose rebalance file `path` is named by the restore task
    // or the configuration, with `osUser` as the clone's Oracle user named by
    // the task; its home is the caller's.
    TAVError LoadRebalance(const std::string& path, const std::string& osUser, bool byConfiguration)
    {
        // Starts from the complete clone options and then overwrites only the OS user.
        CloneOptions();
        Task().SetOption(c_jobId, c_optOsUser, osUser);
        if (byConfiguration) {
            // The configuration key carries the SID in upper case (CLONE1 for clone1); the task's
            // "given" flag is cleared so the loader falls back to it.
            RegistryStore::Write("OracleAgent", "sINSTANTCLONE_ASMREBALANCE_INPUTFILE_FOR_CLONE1", path);
            Task().SetBoolOption(c_jobId, c_optRebalanceGiven, false);
        } else {
            // The configuration key is removed so that the task's path is the only source.
            RegistryStore::Delete("OracleAgent", "sINSTANTCLONE_ASMREBALANCE_INPUTFILE_FOR_CLONE1");
            Task().SetBoolOption(c_jobId, c_optRebalanceGiven, true);
            Task().SetOption(c_jobId, c_optRebalancePath, path);
        }
        return Clone().LoadSnapCloneParameters();
    }
};

// Outside a clone restore the loader returns at once, reads no string option and leaves the SID
// empty.
TEST_F(SnapCloneTest, NotACloneReadsNothing)
{
    RestoreContext& rc = MakeRestore();
    ASSERT_FALSE(rc.LoadSnapCloneParameters().IsError());
    EXPECT_EQ(Sim().Count(sim::call::EvRstTask::getStringOption), 0u);
    EXPECT_TRUE(rc.GetCloneSnapParameters().m_sid.empty());
}

// Each required value set to an empty or non-positive value gives its own error, already reported;
// a reserve period of 1 is accepted.
TEST_F(SnapCloneTest, RequiredValues)
{
    struct {
        const char* name;
        uint32_t option;
        const char* value;
        const char* error;
    } cases[] = {
        {"no SID", c_optSid, "", "Test Clone SID is empty."},
        {"reserve period 0", c_optReservePeriod, "0", "Clone reserve time period value should be greater than zero."},
        {"negative reserve period", c_optReservePeriod, "-3",
         "Clone reserve time period value should be greater than zero."},
        {"no Oracle home", c_optOracleHome, "", "Test Clone ORA_HOME is empty."},
    };
    for (const auto& c : cases) {
        // CloneOptions restores every value before a case breaks one, so exactly one check fails
        // per case.
        CloneOptions();
        Task().SetOption(c_jobId, c.option, c.value);
        const TAVError err = Clone().LoadSnapCloneParameters();
        ASSERT_TRUE(err.IsError()) << c.name;
        EXPECT_EQ(err.GetErrorStr(), c.error);
        EXPECT_TRUE(err.IsAlreadySent());
    }
    CloneOptions();
    Task().SetOption(c_jobId, c_optReservePeriod, 1);
    EXPECT_FALSE(Clone().LoadSnapCloneParameters().IsError());
}

// Each read of the clone's options, failed and not set. A failed read ends
// the loading naming what it read, not with the text of a later check that
// the preset would fail; a value the task does not hold keeps its preset,
// which the later checks judge.
TEST_F(SnapCloneTest, EachReadFailedOrNotSet)
{
    // A valid rebalance file in the test's folder, so the full load succeeds and yields the
    // baseline.
    const std::string rebalance = TempDir() + "/rebalance.xml";
    Tav::ASMMirrorInfo mirror;
    mirror.setstring(1, 1, "DATA");
    std::string xml;
    ASSERT_EQ(mirror.serialize(xml, true), 0);
    std::ofstream(rebalance) << xml;
    const std::string home = TempDir() + "/home";
    // The executable is the test Oracle user's, so an unset OS user resolves to that user's name.
    CloneHome();
    // The task names an OS user the host does not know: the rebalance file is
    // read as the owner of the clone's home all the same.
    const std::string taskUser = "oracle";
    const auto every = [&] {
        CloneOptions();
        Task().SetOption(c_jobId, c_optOsUser, taskUser);
        // Instance 5, forced clean-up 1, redo text and size 4096 all differ from their presets, so
        // each not-set read is visible.
        Task().SetOption(c_jobId, c_optInstanceId, 5);
        Task().SetOption(c_jobId, c_optPfile, "/p/initclone1.ora");
        Task().SetOption(c_jobId, c_optForceCleanup, 1);
        Task().SetBoolOption(c_jobId, c_optRedoLogGiven, true);
        Task().SetOption(c_jobId, c_optRedoLog, "redo1");
        Task().SetOption(c_jobId, c_optPgaSga, 4096);
        Task().SetBoolOption(c_jobId, c_optRebalanceGiven, true);
        Task().SetOption(c_jobId, c_optRebalancePath, rebalance);
        // The mount path is what the staging path falls back to when the task holds none.
        sim::Snapshots().SetMountPath("/mnt/snap7");
    };
    // Bars around each field let a kept value such as "|instance=0|" be matched as a whole field.
    const auto state = [](const CloneSnapParameters& p) {
        return "|sid=" + p.m_sid + "|reserve=" + std::to_string(p.m_reservePeriod) + "|user=" + p.m_oraOSUser +
               "|instance=" + std::to_string(p.m_instanceId) + "|staging=" + p.m_stagingPath + "|pfile=" + p.m_pfile +
               "|cleanup=" + std::to_string(p.m_forceCleanup) + "|redo=" + p.m_redoLogInfo +
               "|size=" + std::to_string(p.m_pgaSgaSize) + "|rebalance=" + std::to_string(p.m_rebalanceFile) + "|";
    };
    const std::string read = "|sid=clone1|reserve=2|user=" + taskUser +
                             "|instance=5|staging=/stage|pfile=/p/initclone1.ora|cleanup=1|redo=redo1|size=4096"
                             "|rebalance=1|";
    {
        every();
        RestoreContext& rc = Clone();
        ASSERT_FALSE(rc.LoadSnapCloneParameters().IsError());
        // The full load must match the expected baseline before any fault is armed, or the cases
        // would compare against a wrong state.
        ASSERT_EQ(state(rc.GetCloneSnapParameters()), read);
        EXPECT_EQ(rc.GetCloneSnapParameters().m_oracleHome, home);
    }

    using sim::call::EvRstTask::getBoolOption;
    using sim::call::EvRstTask::getIntOption;
    using sim::call::EvRstTask::getStringOption;
    struct Case {
        const char* name;
        const sim::CallName& call;
        // Counted from 1 within this load, since the simulation is reset first. String reads come
        // in the order SID, home, OS user, staging, pfile, redo, rebalance; integer reads reserve,
        // instance, clean-up, size; bool reads redo given, rebalance given.
        int nth;
        int answer;
        const char* failure;  // null: loaded
        std::string kept;     // what a value not set leaves in the parameters
    };
    // What an unset OS user leaves: the owner of the home's executable.
    const std::string homeOwner = "|user=" + TestOracleUser::Name() + "|";
    // clang-format off
    const Case cases[] = {
        {"SID failed",                    getStringOption, 1, c_failed, "Query of restore option [clone SID] failed.", ""},
        {"SID not set",                   getStringOption, 1, c_notSet, "Test Clone SID is empty.", ""},
        {"reserve period failed",         getIntOption,    1, c_failed, "Query of restore option [clone reserve period] failed.", ""},
        {"reserve period not set",        getIntOption,    1, c_notSet, "Clone reserve time period value should be greater than zero.", ""},
        {"Oracle home failed",            getStringOption, 2, c_failed, "Query of restore option [clone Oracle home] failed.", ""},
        {"Oracle home not set",           getStringOption, 2, c_notSet, "Test Clone ORA_HOME is empty.", ""},
        {"OS user failed",                getStringOption, 3, c_failed, "Query of restore option [clone OS user] failed.", ""},
        // No user given: the owner of the home's server executable.
        {"OS user not set",               getStringOption, 3, c_notSet, nullptr, homeOwner},
        {"instance id failed",            getIntOption,    2, c_failed, "Query of restore option [clone instance id] failed.", ""},
        {"instance id not set",           getIntOption,    2, c_notSet, nullptr, "|instance=0|"},
        {"staging path failed",           getStringOption, 4, c_failed, "Query of restore option [clone staging path] failed.", ""},
        {"staging path not set",          getStringOption, 4, c_notSet, nullptr, "|staging=/mnt/snap7|"},
        {"parameter file failed",         getStringOption, 5, c_failed, "Query of restore option [clone parameter file] failed.", ""},
        {"parameter file not set",        getStringOption, 5, c_notSet, nullptr, "|pfile=|"},
        {"forced clean-up failed",        getIntOption,    3, c_failed, "Query of restore option [clone forced clean-up] failed.", ""},
        {"forced clean-up not set",       getIntOption,    3, c_notSet, nullptr, "|cleanup=0|"},
        {"redo logs given failed",        getBoolOption,   1, c_failed, "Query of restore option [clone redo logs given] failed.", ""},
        {"redo logs given not set",       getBoolOption,   1, c_notSet, nullptr, "|redo=|"},
        {"redo logs failed",              getStringOption, 6, c_failed, "Query of restore option [clone redo logs] failed.", ""},
        {"redo logs not set",             getStringOption, 6, c_notSet, nullptr, "|redo=|"},
        {"PGA and SGA size failed",       getIntOption,    4, c_failed, "Query of restore option [clone PGA and SGA size] failed.", ""},
        {"PGA and SGA size not set",      getIntOption,    4, c_notSet, nullptr, "|size=0|"},
        {"rebalance file given failed",   getBoolOption,   2, c_failed, "Query of restore option [clone rebalance file given] failed.", ""},
        // Not given: the configuration names no file for this SID.
        {"rebalance file given not set",  getBoolOption,   2, c_notSet, nullptr, "|rebalance=0|"},
        {"rebalance file failed",         getStringOption, 7, c_failed, "Query of restore option [clone rebalance file] failed.", ""},
        {"rebalance file not set",        getStringOption, 7, c_notSet, nullptr, "|rebalance=0|"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        every();
        // No clean load precedes this one here, so nth counts from the start of this context's
        // reads.
        Sim().Fail(c.call, c.nth, c.answer);
        RestoreContext& rc = Clone();
        const TAVError err = rc.LoadSnapCloneParameters();
        SimFixture::ExpectArmedFaultsFired();
        ASSERT_TRUE(readanswer::EndedAsArmed(err, c.failure));
        if (c.failure) {
            // A failed clone load also has SetJPR set on its error.
            EXPECT_TRUE(err.IsSetJPR());
            continue;
        }
        const std::string loaded = state(rc.GetCloneSnapParameters());
        EXPECT_NE(loaded, read);
        EXPECT_NE(loaded.find(c.kept), std::string::npos) << loaded;
    }
}

// The SID and the redo-log text come from the restore task: in the log they
// are shown with their control characters escaped, so a line break in them
// starts no forged line, and a rebalance path in a failure text likewise.
TEST_F(SnapCloneTest, NamesInTheLogStartNoLineOfTheirOwn)
{
    // A value starting with a line break, which would begin a new log line if it were written
    // unescaped.
    const std::string forged = "\n2024-01-01 INFO forged";
    CloneOptions();
    Task().SetOption(c_jobId, c_optSid, "clone1" + forged);
    Task().SetBoolOption(c_jobId, c_optRedoLogGiven, true);
    Task().SetOption(c_jobId, c_optRedoLog, "redo" + forged);
    Task().SetBoolOption(c_jobId, c_optRebalanceGiven, true);
    Task().SetOption(c_jobId, c_optRebalancePath, "/rb" + forged);
    const TAVError err = Clone().LoadSnapCloneParameters();
    ASSERT_TRUE(err.IsError());
    // Starts with the path shown with its line break as \x0A; rfind at 0 returning 0 means the
    // text begins with it.
    EXPECT_EQ(err.GetErrorStr().rfind("Reading file path [/rb\\x0A2024-01-01 INFO forged] received error:", 0), 0u)
        << err.GetErrorStr();
    EXPECT_TRUE(Sim().HasLog("SID:[clone1\\x0A2024-01-01 INFO forged]"));
    EXPECT_TRUE(Sim().HasLog("Clone Redo Log info :[redo\\x0A2024-01-01 INFO forged]"));
    // The raw line break followed by the forged text appears in no log line.
    for (const sim::LogLine& line : Sim().Logs())
        EXPECT_EQ(line.text.find(forged), std::string::npos) << line.text;
}

// A named home, the OS user or a named file with a control character would
// break the lines of the executables it is handed on to; a relative one would
// name another file than it plainly says.
TEST_F(SnapCloneTest, NamedPathsThatAreNotPlainAreRefused)
{
    // Each row breaks one named path and expects a refusal that starts with its field's name and
    // the value shown escaped.
    const struct {
        const char* what;
        uint32_t option;
        std::string value;
        const char* failure;
    } cases[] = {
        {"a line break in the home", c_optOracleHome, "/u01/home\n-forged",
         "Test Clone ORA_HOME is not a plain path: [/u01/home\\x0A-forged] holds a control character"},
        {"a relative home", c_optOracleHome, "u01/home",
         "Test Clone ORA_HOME is not a plain path: [u01/home] is not an "
         "absolute path"},
        {"a line break in the staging path", taskopt::snapclone::c_optStagingPath, "/stage\r\n",
         "Clone staging path is not a plain path: [/stage\\x0D\\x0A] holds a control character"},
        {"a climbing staging path", taskopt::snapclone::c_optStagingPath, "/stage/../etc",
         "Clone staging path is not a plain path: [/stage/../etc] climbs out of a folder"},
        {"a terminal escape in the parameter file", c_optPfile, "/p/init\x1b[2J.ora",
         "Clone PFile is not a plain path: [/p/init\\x1B[2J.ora] holds a control character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CloneOptions();
        Task().SetOption(c_jobId, c.option, c.value);
        RestoreContext& clone = Clone();
        const TAVError err = clone.LoadSnapCloneParameters();
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr().rfind(c.failure, 0), 0u) << err.GetErrorStr();
        // The refusal text itself holds no raw line break.
        EXPECT_EQ(err.GetErrorStr().find('\n'), std::string::npos);
        EXPECT_TRUE(err.IsAlreadySent());
        // A later step must find no refused path in the record to hand on.
        const CloneSnapParameters& held = clone.GetCloneSnapParameters();
        // None of the three path fields keeps the refused value after the load fails.
        for (const std::string* path : {&held.m_oracleHome, &held.m_stagingPath, &held.m_pfile})
            EXPECT_NE(*path, c.value);
    }
}

// With no OS user in the task, the owner of the home's server executable becomes the clone's OS
// user, and the instance's Oracle user is never asked for.
TEST_F(SnapCloneTest, OsUserFromTheServerExecutablesOwner)
{
    CloneOptions();
    Task().SetOption(c_jobId, c_optOsUser, "");
    const std::string bin = TempDir() + "/home/bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin + "/oracle") << "";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // A group id of -1 leaves the group unchanged; only the owner becomes nobody.
    ASSERT_EQ(chown((bin + "/oracle").c_str(), nobody->pw_uid, static_cast<gid_t>(-1)), 0);
    RestoreContext& owned = Clone();
    ASSERT_FALSE(owned.LoadSnapCloneParameters().IsError());
    EXPECT_EQ(owned.GetCloneSnapParameters().m_oraOSUser, nobody->pw_name);
    EXPECT_EQ(Sim().Count(sim::call::OracleInstance::getOracleUser), 0u);
}

// The task names the clone's home: a server executable of root's (or another
// user's link to a file of root's) names no OS user, or the clone would run as root.
TEST_F(SnapCloneTest, ServerExecutableOfRootNamesNoOsUser)
{
    // chown to uid 0 succeeds only when running as root, so this test needs root, and the copy
    // made below is root's as well.
    const std::string rootsFile = TempDir() + "/roots-file";
    std::ofstream(rootsFile) << "";
    ASSERT_EQ(chown(rootsFile.c_str(), 0, static_cast<gid_t>(-1)), 0);
    // Once with a copy of root's file as the executable, once with a link to it; both must be
    // refused with the same error.
    for (const bool link : {false, true}) {
        CloneOptions();
        Task().SetOption(c_jobId, c_optOsUser, "");
        const std::string bin = TempDir() + "/home/bin";
        std::filesystem::remove_all(bin);
        std::filesystem::create_directories(bin);
        if (link)
            ASSERT_EQ(symlink(rootsFile.c_str(), (bin + "/oracle").c_str()), 0);
        else
            std::filesystem::copy_file(rootsFile, bin + "/oracle");
        const TAVError err = Clone().LoadSnapCloneParameters();
        ASSERT_TRUE(err.IsError()) << (link ? "link" : "file");
        EXPECT_EQ(err.GetErrorStr(), "Invalid ORACLE_HOME:sqlplus executable properties retrieval failed.");
    }
}

// A home with no server executable at all gives the same invalid-home error.
TEST_F(SnapCloneTest, MissingServerExecutableIsAnInvalidHome)
{
    CloneOptions();
    Task().SetOption(c_jobId, c_optOsUser, "");
    const TAVError err = Clone().LoadSnapCloneParameters();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Invalid ORACLE_HOME:sqlplus executable properties retrieval failed.");
}

// A staging path given by the task is used as is; without one the snapshot handler's mount path is
// used and a cleanup is registered; without a mount path the load fails.
TEST_F(SnapCloneTest, StagingPathFromTheSnapshotHandlerWhenNotGiven)
{
    CloneOptions();
    RestoreContext& given = Clone();
    ASSERT_FALSE(given.LoadSnapCloneParameters().IsError());
    EXPECT_EQ(given.GetCloneSnapParameters().m_stagingPath, "/stage");
    // A given staging path registers no mount cleanup.
    EXPECT_EQ(Sim().Count(sim::call::KYPI_Production::RegisterProductionDataMount), 0u);

    // An empty staging path counts as not given.
    Task().SetOption(c_jobId, taskopt::snapclone::c_optStagingPath, "");
    sim::Snapshots().SetMountPath("/mnt/snap7");
    RestoreContext& mounted = Clone();
    ASSERT_FALSE(mounted.LoadSnapCloneParameters().IsError());
    EXPECT_EQ(mounted.GetCloneSnapParameters().m_stagingPath, "/mnt/snap7");
    // The cleanup is registered with these three strings.
    EXPECT_EQ(Sim().CallsTo(sim::call::KYPI_Production::RegisterProductionDataMount).at(0).args,
              (std::vector<std::string>{"SnapVolumeMounts", "libKYSnapHandler.so", "CleanupSnapMounts"}));

    sim::Snapshots().SetMountPath("");
    const TAVError err = Clone().LoadSnapCloneParameters();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Error finding suitable snapshot mount path for staging location. Please retry with "
                                 "staging path selected.");
}

// The configuration names the rebalance file under the upper-case SID; the loader keeps the file's
// text with its line breaks removed.
TEST_F(SnapCloneTest, RebalanceFileFromTheConfigurationByUpperCaseSid)
{
    CloneOptions();
    CloneHome();
    const std::string path = TempDir() + "/rebalance.xml";
    Tav::ASMMirrorInfo mirror;
    mirror.setstring(1, 1, "DATA");
    std::string xml;
    ASSERT_EQ(mirror.serialize(xml, true), 0);
    // The serialized message must hold a line break, or the check that m_asmRebalance has none
    // would prove nothing.
    ASSERT_NE(xml.find('\n'), std::string::npos);
    std::ofstream(path) << xml;
    RegistryStore::Write("OracleAgent", "sINSTANTCLONE_ASMREBALANCE_INPUTFILE_FOR_CLONE1", path);
    // Redo logs are marked given, but the task holds no redo text, so m_redoLogInfo stays empty.
    Task().SetBoolOption(c_jobId, c_optRedoLogGiven, true);
    RestoreContext& rc = Clone();
    const TAVError err = rc.LoadSnapCloneParameters();
    const CloneSnapParameters& clone = rc.GetCloneSnapParameters();
    EXPECT_TRUE(clone.m_rebalanceFile);
    EXPECT_EQ(clone.m_asmRebalance.find('\n'), std::string::npos);
    EXPECT_TRUE(clone.m_redoLogInfo.empty());
    EXPECT_FALSE(err.IsError()) << err.GetErrorStr() << " [" << clone.m_asmRebalance << "]";
}

// Worked prefixes: "<garbage" gives "Invalid XML specified in file path [", an empty file gives
// "Invalid XML specified in file [", a missing file gives "Reading file path [", and a
// 2101-character path gives the 2047 limit.
TEST_F(SnapCloneTest, RebalanceFileProblems)
{
    struct {
        const char* name;
        const char* content;  // null: no file
        std::string path;
        const char* errorStart;
    } cases[] = {
        {"not a message", "<garbage", "", "Invalid XML specified in file path ["},
        {"empty file", "", "", "Invalid XML specified in file ["},
        {"no such file", nullptr, "", "Reading file path ["},
        {"path too long", nullptr, "/" + std::string(2100, 'p'), "Rebalance input file path is longer than 2047"},
    };
    // n gives each generated case its own file name, so no case reads a file an earlier case
    // wrote.
    int n = 0;
    CloneHome();
    for (const auto& c : cases) {
        CloneOptions();
        // An empty path in a case means a fresh file in the test's folder; the long path is used
        // as is and never written.
        std::string path = c.path.empty() ? TempDir() + "/rb" + std::to_string(n++) + ".xml" : c.path;
        if (c.content) {
            std::ofstream out(path);
            out << c.content;
        }
        Task().SetBoolOption(c_jobId, c_optRebalanceGiven, true);
        Task().SetOption(c_jobId, c_optRebalancePath, path);
        const TAVError err = Clone().LoadSnapCloneParameters();
        ASSERT_TRUE(err.IsError()) << c.name;
        EXPECT_EQ(err.GetErrorStr().rfind(c.errorStart, 0), 0u) << c.name << ": " << err.GetErrorStr();
    }
    // With an empty rebalance path the load succeeds and no rebalance file is marked.
    CloneOptions();
    Task().SetOption(c_jobId, c_optRebalancePath, "");
    RestoreContext& none = Clone();
    ASSERT_FALSE(none.LoadSnapCloneParameters().IsError());
    EXPECT_FALSE(none.GetCloneSnapParameters().m_rebalanceFile);
}

// The rebalance path comes from the restore operator: it reaches only a
// regular file it plainly names, and what a file holds never reaches the log.
TEST_F(SnapCloneTest, RebalancePathReachesOnlyWhatItPlainlyNamesAndNeverLogsAFile)
{
    // Text that must never reach an error or a log, kept in a file that is not a message.
    const std::string secret = "root:secret-hash";
    const std::string local = TempDir() + "/local";
    std::ofstream(local) << secret << "\n";
    const std::string link = TempDir() + "/rb-link.xml";
    ASSERT_EQ(::symlink(local.c_str(), link.c_str()), 0);
    const std::string folder = TempDir() + "/rb-folder";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // Names the local file by climbing out of the test's folder and back into it.
    const std::string climbing = TempDir() + "/../" + std::filesystem::path(TempDir()).filename().string() + "/local";
    const struct {
        const char* name;
        std::string path;
        const char* errorStart;
    } cases[] = {
        {"a link", link, "Reading file path ["},
        {"a relative path", "rb-link.xml", "Reading file path ["},
        {"a climb out of a folder", climbing, "Reading file path ["},
        {"a folder", folder, "Reading file path ["},
        {"a file that is no message", local, "Invalid XML specified in file path ["},
    };
    // The global log writer is the simulated one; it is raised to every level so that any logging
    // of file contents would be captured.
    auto* writer = dynamic_cast<SimLogWriter*>(g_ptrLogWriter.get());
    ASSERT_NE(writer, nullptr);
    writer->SetLogLevel(c_everyDetail);
    // A shared_ptr calls its deleter even when it holds null, so this resets the log level at
    // scope end, including on an ASSERT return.
    const std::shared_ptr<void> quiet(nullptr, [writer](void*) { writer->SetLogLevel(0); });
    CloneHome();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CloneOptions();
        Task().SetBoolOption(c_jobId, c_optRebalanceGiven, true);
        Task().SetOption(c_jobId, c_optRebalancePath, c.path);
        RestoreContext& rc = Clone();
        const TAVError err = rc.LoadSnapCloneParameters();
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr().rfind(c.errorStart, 0), 0u) << err.GetErrorStr();
        // Neither the refusal text nor, in the last row, the parse error quotes the file's
        // contents.
        EXPECT_EQ(err.GetErrorStr().find(secret), std::string::npos);
        // A refused file leaves no rebalance text behind for later steps.
        EXPECT_TRUE(rc.GetCloneSnapParameters().m_asmRebalance.empty());
    }
    for (const sim::LogLine& line : Sim().Logs())
        EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
}

// The restore operator or the configuration names the rebalance file: it is
// read with the rights of the owner of the clone's home only, never root's,
// whichever OS user the task names for the clone.
TEST_F(SnapCloneTest, RebalanceFileIsReadWithTheRightsOfTheHomesOwnerOnly)
{
    // A file only the test's Oracle user may read, mode 0600.
    const std::string own = TempDir() + "/own.xml";
    std::ofstream(own) << RebalanceXml();
    ASSERT_TRUE(TestOracleUser::Give(own, 0600));
    // The test's own file that everybody may read: root's when the test runs as root.
    const std::string readable = TempDir() + "/readable.xml";
    std::ofstream(readable) << RebalanceXml();
    ASSERT_EQ(::chmod(readable.c_str(), 0644), 0);
    const std::string name = TestOracleUser::Name();
    const std::string home = TempDir() + "/home";
    ASSERT_TRUE(std::filesystem::create_directories(home));
    // The target a link in one row points to, given to the test's Oracle user.
    const std::string othersExecutable = TempDir() + "/others-oracle";
    std::ofstream(othersExecutable) << "";
    ASSERT_TRUE(TestOracleUser::Give(othersExecutable, 0755));
    const struct {
        const char* what;
        std::string path, osUser;
        bool byConfiguration;
        // Prepares the home for the case before loading: a good home, root's home, a linked
        // executable, or none.
        std::function<void()> home;
        bool read;
    } cases[] = {
        {"the home owner's own file named by the task", own, name, false, [&] { CloneHome(); }, true},
        {"the home owner's own file named by the configuration", own, name, true, [&] { CloneHome(); }, true},
        {"a file the home's owner may read", readable, name, false, [&] { CloneHome(); }, true},
        {"root named as the clone's OS user", readable, "root", false, [&] { CloneHome(); }, true},
        {"a user the host does not know named as the clone's OS user", readable, "no-such-user-x", true,
         [&] { CloneHome(); }, true},
        {"a home of root's", readable, name, false, [&] { CloneHome("root"); }, false},
        {"a home of root's, by the configuration", readable, name, true, [&] { CloneHome("root"); }, false},
        {"a home whose server executable is a link to another user's file", readable, name, false,
         [&] { CloneHome("", othersExecutable); }, false},
        {"a home without a server executable", readable, name, false,
         [&] { std::filesystem::remove_all(home + "/bin"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Worked row: root named as the clone's OS user still reads the readable file, because the
        // home's owner, not the task's user, decides the rights.
        c.home();
        const TAVError err = LoadRebalance(c.path, c.osUser, c.byConfiguration);
        if (c.read) {
            EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
            continue;
        }
        EXPECT_TRUE(err.IsError());
        // Every refused home gives the same prefix, naming the path and stating that the home's
        // owner is not known.
        EXPECT_EQ(err.GetErrorStr().rfind("Reading file path [" + c.path +
                                              "] received error:the owner of the "
                                              "clone's Oracle home is not known",
                                          0),
                  0u)
            << err.GetErrorStr();
    }
}

// A third user named as the clone's OS user lends nothing: that user's
// private file is not read, since the home's owner may not read it.
TEST_F(SnapCloneTest, RebalanceFileOfAnOsUserTheTaskNamesIsNotRead)
{
    // Only root can create a file owned by a third user.
    if (!TestOracleUser::Privileged())
        GTEST_SKIP() << "needs root: a file of a third user's";
    const passwd* third = getpwnam(c_thirdUser);
    // Skips when the host has no such user or it is the test's Oracle user itself, because then
    // the file would not be someone else's.
    if (!third || third->pw_uid == TestOracleUser::Uid())
        GTEST_SKIP() << "no third user on this host";
    const std::string privateFile = TempDir() + "/third.xml";
    std::ofstream(privateFile) << RebalanceXml();
    ASSERT_EQ(::chown(privateFile.c_str(), third->pw_uid, third->pw_gid), 0);
    // Only the third user may read the file, so the home's owner cannot.
    ASSERT_EQ(::chmod(privateFile.c_str(), 0600), 0);
    CloneHome();
    for (const bool byConfiguration : {false, true}) {
        SCOPED_TRACE(byConfiguration ? "by the configuration" : "by the task");
        const TAVError err = LoadRebalance(privateFile, c_thirdUser, byConfiguration);
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr().rfind("Reading file path [" + privateFile + "] received error:", 0), 0u)
            << err.GetErrorStr();
        // The reason names the file's owner as another user, whether the task or the configuration
        // names the file.
        EXPECT_NE(err.GetErrorStr().find("is owned by another user"), std::string::npos) << err.GetErrorStr();
    }
}

TEST_F(SnapCloneTest, RebalanceFileOnlyRootMayReadIsNotRead)
{
    if (!TestOracleUser::Privileged())
        GTEST_SKIP() << "needs root: a file of root's";
    // Written by the running root with mode 0600, so only root may read it.
    const std::string rootOnly = TempDir() + "/root.xml";
    std::ofstream(rootOnly) << RebalanceXml();
    ASSERT_EQ(::chmod(rootOnly.c_str(), 0600), 0);
    CloneHome();
    for (const bool byConfiguration : {false, true}) {
        SCOPED_TRACE(byConfiguration ? "by the configuration" : "by the task");
        // Naming root as the clone's OS user grants no extra rights: the read is refused by both
        // the task and the configuration.
        const TAVError err = LoadRebalance(rootOnly, "root", byConfiguration);
        EXPECT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr().rfind("Reading file path [" + rootOnly + "] received error:", 0), 0u)
            << err.GetErrorStr();
    }
}

// ---- PDB clone ----

TEST_F(RestoreOptionsTest, PdbCloneRenamesThroughTheAccessor)
{
    // Two rename messages, each carrying an id, the PDB's name, its new name and a path.
    Task().SetListOption(c_jobId, c_optPdbCloneList,
                         {ctxtest::PdbRenameXml(1, "PDB1", "PDB1_CL", "/u01/pdb1"),
                          ctxtest::PdbRenameXml(2, "PDB2", "PDB2_CL", "/u01/pdb2")});
    RestoreContext& rc = MakeRestore();
    // Every PDB test sets this before populating the rename list.
    rc.SetExtendedRestoreOptions(1);
    // No list exists until PopulateRenameInfoDetails runs.
    EXPECT_FALSE(rc.GetRestoreRenameInfoListPtr());
    rc.PopulateRenameInfoDetails();
    OracleRstRenameInfoListPtr list = rc.GetRestoreRenameInfoListPtr();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    // The fields map as id to m_value, name to m_first, new name to m_second and path to m_third;
    // m_list stays empty.
    EXPECT_EQ((*list)[0].m_value, 1);
    EXPECT_EQ((*list)[0].m_first, "PDB1");
    EXPECT_EQ((*list)[0].m_second, "PDB1_CL");
    EXPECT_EQ((*list)[1].m_third, "/u01/pdb2");
    EXPECT_TRUE((*list)[1].m_list.empty());
    // The accessor hands out the same shared list on each call.
    EXPECT_EQ(rc.GetRestoreRenameInfoListPtr(), list);  // one list, shared

    // A second preparation starts a new list; the holder keeps the old one.
    rc.PopulateRenameInfoDetails();
    // The context now points to a new list, while the earlier pointer still holds its two entries.
    EXPECT_NE(rc.GetRestoreRenameInfoListPtr(), list);
    EXPECT_EQ(list->size(), 2u);
}

TEST_F(RestoreOptionsTest, PdbCloneFailures)
{
    // Failures of the rename list: an unreadable option, no PDB chosen, and a bad third text after
    // two good ones.
    struct {
        const char* name;
        std::vector<std::string> texts;
        bool failRead;
        const char* error;
        size_t entries;
    } cases[] = {
        {"option unreadable", {}, true, "Internal: Failed to retrieve PDB clone option from restore task.", 0},
        {"no database selected", {}, false, "Atleast one PDB to be selected to do PDB Clone.", 0},
        {"third text not a message",
         {ctxtest::PdbRenameXml(1, "A", "B", "C"), ctxtest::PdbRenameXml(2, "D", "E", "F"), "<nonsense/>"},
         false,
         "Failed to unserialize PDB clone restore task  option..",
         2},
    };
    for (const auto& c : cases) {
        // Clears the previous case's fault so only this case's armed read fails.
        Sim().ClearFaults();
        Task().SetListOption(c_jobId, c_optPdbCloneList, c.texts);
        if (c.failRead)
            Sim().Fail(sim::call::EvRstTask::getStringListOption);
        RestoreContext& rc = MakeRestore();
        rc.SetExtendedRestoreOptions(1);
        const TAVError err = rc.PopulateRenameInfoDetails();
        ASSERT_TRUE(err.IsError()) << c.name;
        EXPECT_EQ(err.GetErrorStr(), c.error);
        EXPECT_TRUE(err.IsAlreadySent());
        OracleRstRenameInfoListPtr list = rc.GetRestoreRenameInfoListPtr();
        // A missing list counts as 0 entries. Worked: the third case keeps the 2 entries parsed
        // before the bad text.
        EXPECT_EQ(list ? list->size() : 0u, c.entries) << c.name;
    }
}

// The restore task's PDB clone texts reach the log only in their shown form,
// whether they are messages or not.
TEST_F(RestoreOptionsTest, PdbCloneTextsAreLoggedShown)
{
    // Every log level is enabled so that any raw logging of a rename text would be captured.
    auto* writer = dynamic_cast<SimLogWriter*>(g_ptrLogWriter.get());
    ASSERT_NE(writer, nullptr);
    writer->SetLogLevel(c_everyDetail);
    const std::shared_ptr<void> quiet(nullptr, [writer](void*) { writer->SetLogLevel(0); });
    const struct {
        const char* name;
        std::string text;
        std::string logged;
    } cases[] = {
        // XML carries no escape character: a message holds the line break only.
        {"a message", ctxtest::PdbRenameXml(1, "PDB1\n2026 INFO forged", "B", "C"), "PDB1\\x0A2026 INFO forged"},
        {"no message", std::string("<nonsense") + forged::c_text,
         std::string("Failed to unserialize string [<nonsense") + forged::c_shown + "]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Task().SetListOption(c_jobId, c_optPdbCloneList, {c.text});
        RestoreContext& rc = MakeRestore();
        rc.SetExtendedRestoreOptions(1);
        rc.PopulateRenameInfoDetails();
        EXPECT_TRUE(Sim().HasLog(c.logged));
        // The raw line break followed by the forged text is absent from the log in both rows.
        EXPECT_FALSE(Sim().HasLog("\n2026 INFO forged"));
    }
}

// On an ordinary data-phase restore, FetchRestoreOptions also builds the PDB rename list; its
// return value is not checked here.
TEST_F(RestoreOptionsTest, PdbCloneInTheDataPhaseOfAnOrdinaryRestore)
{
    Task().SetListOption(c_jobId, c_optPdbCloneList, {ctxtest::PdbRenameXml(1, "PDB1", "PDB1_CL", "/u01/pdb1")});
    RestoreContext& rc = MakeRestore();
    rc.SetExtendedRestoreOptions(1);
    rc.FetchRestoreOptions();
    ASSERT_TRUE(rc.GetRestoreRenameInfoListPtr());
    EXPECT_EQ(rc.GetRestoreRenameInfoListPtr()->size(), 1u);
}

}  // namespace

}  // namespace orabasecontextrestoreoptionstest
