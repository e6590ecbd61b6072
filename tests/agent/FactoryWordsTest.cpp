/*
 * Drives oraagent::ScanJobWords with hand-built argument vectors and checks what it writes into
 * JobWordValues, and whether it reports that the words ask for a context. FactoryWordsTest turns
 * string literals into a writable argv, by default led by a program name, and hands the scan its
 * own EvEvent so tests can see what lands there. A parameterized table covers the job-mode words,
 * including how their order changes the mode. FactoryWordValuesTest runs a list of ValueCase rows,
 * each with its own check lambda, over the ids, names and flags. Single tests cover log lines and
 * the event's job id.
 */
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "agent/OraAgentBase20JobWords.h"
#include "appmgr/KYAppType.h"
#include "tests/agent/AgentTestSupport.h"

namespace {

using oraagent::JobWordValues;
// Short alias so the job-mode bit names in the tables fit on a line.
typedef OraBaseContext C;

// Passed as the signature argument on every scan.
const char* const c_sig = "test";

// One row of the job-mode table: the words to scan, whether a context is expected, and, only when
// it is, the mode and job id expected.
struct WordsCase {
    const char* name;
    std::vector<const char*> words;  // after the program name
    bool context;                    // false: the words ask for no context
    // Compared whole against values.jobMode, so a bit too many or too few fails the row.
    unsigned long long jobMode;
    long long jobId;
};
// Lets gtest name a failing parameter by its name field instead of dumping the struct.
inline void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }

class FactoryWordsTest : public SimFixture, public ::testing::WithParamInterface<WordsCase> {
protected:
    // withProgramName=false leaves out "agent", so the first given word becomes argv[0].
    bool Scan(const std::vector<const char*>& words, JobWordValues& values, bool withProgramName = true)
    {
        // Owned copies are needed because argv must hold char*, not const char*; texts must
        // outlive the scan since argv points into its buffers.
        std::vector<std::string> texts;
        if (withProgramName)
            texts.emplace_back("agent");
        texts.insert(texts.end(), words.begin(), words.end());
        std::vector<char*> argv;
        // &text[0] is a writable pointer into each string; texts is not changed after this loop,
        // so the pointers stay valid through the call.
        for (auto& text : texts)
            argv.push_back(&text[0]);
        // argc counts every text, the program name included when present.
        return oraagent::ScanJobWords(static_cast<int>(argv.size()), argv.data(), event, c_sig, values);
    }
    // A member, so what the scan writes into the event outlives the call and can be checked; every
    // Scan within one test shares it.
    EvEvent event;
};

TEST_P(FactoryWordsTest, WordsGiveTheJobModeAndJobId)
{
    const WordsCase& c = GetParam();
    JobWordValues values;
    // The return value is whether the words ask for a context; rows expecting false stop here, and
    // their jobMode and jobId are not checked.
    ASSERT_EQ(Scan(c.words, values), c.context);
    if (!c.context)
        return;
    // Prints the actual mode in hex on failure, which makes mismatched bits easier to read.
    EXPECT_EQ(values.jobMode, c.jobMode) << std::hex << values.jobMode;
    EXPECT_EQ(values.jobId, c.jobId);
}

// DBSTATUS and RAC_DBSTATUS are both expected to give this same mode.
const unsigned long long c_dbStatus = C::eJmVersionQuery | C::eJmDbStatus | C::eJmListObjects | C::eJmListing;
const unsigned long long c_mode40 = C::eJmRun | C::eJmIndexBrowse;  // "-jm" 40
// Both orders of "-jm 32" and BROWSE are expected to give this mode.
const unsigned long long c_browse = C::eJmListing | C::eJmIndexBrowse;

// The rows show order matters: RACBrowse then BACKUP leaves only eJmRacNonCtrlBrowse, while BACKUP
// then RACBrowse keeps both; RACBrowse before "-jm 40" ends without eJmRun and eJmIndexBrowse,
// while "-jm 40" first keeps them. RESTORE gives a context only with a number plus a further word
// or a "-p" value. "-TASKID" matches in any case but "-J" is not "-j", and "?" ends the scan
// without a context unless it is consumed as an option's value.
INSTANTIATE_TEST_SUITE_P(
    Table, FactoryWordsTest,
    ::testing::Values(
        WordsCase{"backup", {"BACKUP"}, true, C::eJmBackup, 0},
        WordsCase{"racbrowse_then_backup", {"RACBrowse", "BACKUP"}, true, C::eJmRacNonCtrlBrowse, 0},
        WordsCase{"backup_then_racbrowse", {"BACKUP", "RACBrowse"}, true, C::eJmRacNonCtrlBrowse | C::eJmBackup, 0},
        WordsCase{"jm_then_browse_replaces", {"-jm", "32", "BROWSE"}, true, c_browse, 0},
        WordsCase{"browse_then_jm_adds", {"BROWSE", "-jm", "32"}, true, c_browse, 0},
        WordsCase{"racbrowse_then_jm_clears_run_and_index",
                  {"RACBrowse", "-jm", "40"},
                  true,
                  C::eJmRacNonCtrlBrowse | C::eJmListing,
                  0},
        WordsCase{"jm_then_racbrowse_keeps_run_and_index",
                  {"-jm", "40", "RACBrowse"},
                  true,
                  C::eJmRacNonCtrlBrowse | c_mode40,
                  0},
        WordsCase{
            "jm_bit37_then_backup", {"-jm", "137438953472", "BACKUP"}, true, C::eJmRacNonCtrlBrowse | C::eJmListing, 0},
        WordsCase{"jm_osc_disk_backup_bits",
                  {"BACKUP", "-jm", "343597383680"},
                  true,
                  C::eJmBackup | C::eJmOscDiskBackup | C::eJmOscDirectToMover,
                  0},
        WordsCase{"restore_with_phase", {"RESTORE", "7", "-p", "2"}, true, C::eJmRestore | C::eJmDataRestorePhase, 7},
        WordsCase{"restore_with_job_word", {"RESTORE", "7", "1234"}, true, C::eJmRestore, 1234},
        WordsCase{"restore_without_further_word", {"RESTORE", "7"}, false, 0, 0},
        WordsCase{"restore_without_number", {"RESTORE"}, false, 0, 0},
        WordsCase{"restore_phase_without_value", {"RESTORE", "7", "-p"}, false, 0, 0},
        WordsCase{"saprestore", {"SAPRESTORE", "7", "1234"}, true, C::eJmRestore, 1234},
        WordsCase{"saprestore_short", {"SAPRESTORE", "7"}, false, 0, 0},
        WordsCase{"dbstatus", {"DBSTATUS"}, true, c_dbStatus, 0},
        WordsCase{"rac_dbstatus", {"RAC_DBSTATUS"}, true, c_dbStatus, 0},
        WordsCase{"crosscheck", {"CROSSCHECK"}, true, C::eJmCrossCheck, 0},
        WordsCase{"query_level", {"QUERY_LEVEL"}, true, C::eJmQueryLevel | C::eJmListing, 0},
        WordsCase{"discover", {"DISCOVER"}, true, C::eJmDiscover | C::eJmListObjects | C::eJmListing, 0},
        WordsCase{"readiness_replaces_the_mode", {"-data", "-checkDBAgentReadiness"}, true, C::eJmAgentReadiness, 0},
        WordsCase{"clonecleanup_adds", {"BACKUP", "CLONECLEANUP"}, true, C::eJmBackup | C::eJmCloneCleanup, 0},
        WordsCase{"backup_replaces_clonecleanup", {"CLONECLEANUP", "BACKUP"}, true, C::eJmBackup, 0},
        WordsCase{"phases", {"BACKUP", "-data", "-logs"}, true, C::eJmBackup | C::eJmDataPhase | C::eJmLogsPhase, 0},
        WordsCase{
            "restore_phases", {"-p", "1", "-p", "3", "-p", "9"}, true, C::eJmCtrlRestorePhase | C::eJmTableRestore, 0},
        WordsCase{"flags",
                  {"-version", "-vexcmd", "-tc", "-tr", "-PREVIEW", "-vss", "-autodiscover"},
                  true,
                  C::eJmVersionQuery | C::eJmCommandTool | C::eJmTableBrowse | C::eJmTableRestore | C::eJmPreview |
                      C::eJmVss | C::eJmAutoDiscover,
                  0},
        WordsCase{"vexcmdoracle", {"-vexcmdoracle"}, true, C::eJmCommandTool, 0},
        WordsCase{"snap", {"-snap"}, true, C::eJmSnapshot, 0},
        WordsCase{"snapclone_substring", {"xsnapClonex"}, true, C::eJmSnapshot | C::eJmSnapClone, 0},
        WordsCase{"snapclone_other_case", {"-SNAPCLONE"}, true, 0, 0},
        WordsCase{"snaptape", {"-snaptape"}, true, C::eJmSnapToTape | C::eJmBackup | C::eJmRun, 0},
        WordsCase{"task_id_any_case", {"-TASKID", "9"}, true, 0, 9},
        WordsCase{"job_id_lower_case_only", {"-J", "9"}, true, 0, 0}, WordsCase{"job_id", {"-j", "42"}, true, 0, 42},
        WordsCase{"runcrosscheck_consumes_next_word", {"-runcrosscheck", "-data"}, true, C::eJmScriptCrossCheck, 0},
        WordsCase{"runcrosscheck_last", {"-runcrosscheck"}, false, 0, 0},
        WordsCase{"runcrosscheck_script_without_path", {"-runcrosscheck", "-script"}, false, 0, 0},
        WordsCase{"help", {"BACKUP", "?"}, false, 0, 0}, WordsCase{"help_word", {"-help"}, false, 0, 0},
        WordsCase{"consumed_question_mark_is_a_value", {"-cn", "?"}, true, 0, 0},
        WordsCase{"value_missing", {"-ins"}, false, 0, 0}, WordsCase{"subtask_missing", {"-subTaskId"}, false, 0, 0},
        WordsCase{"start_time_missing", {"-startTime"}, false, 0, 0}),
    CaseName());

// With no program name BACKUP is argv[0] and is still expected to set its bit.
TEST_F(FactoryWordsTest, WordZeroIsAWordToo)
{
    JobWordValues values;
    ASSERT_TRUE(Scan({"BACKUP", "-data"}, values, false));
    EXPECT_EQ(values.jobMode, C::eJmBackup | C::eJmDataPhase);
}

// RESTORE's job word 1234 is expected on the event; for SAPRESTORE the id is first set to 5 and
// must stay 5. values is reused across both scans.
TEST_F(FactoryWordsTest, RestoreJobWordGoesToTheEventObjectOnlyForRestore)
{
    JobWordValues values;
    ASSERT_TRUE(Scan({"RESTORE", "7", "1234"}, values));
    EXPECT_EQ(event.getJobId(), 1234u);

    event.setJobId(5);
    ASSERT_TRUE(Scan({"SAPRESTORE", "7", "1234"}, values));
    EXPECT_EQ(event.getJobId(), 5u);
}

// Same words as the racbrowse_then_backup row; here only the log line is checked.
TEST_F(FactoryWordsTest, BackupAfterRacBrowseSaysSo)
{
    JobWordValues values;
    ASSERT_TRUE(Scan({"RACBrowse", "BACKUP"}, values));
    EXPECT_TRUE(Sim().HasLog("Not setting OraBackupMode"));
}

TEST_F(FactoryWordsTest, MissingSubTaskAndStartTimeAreLoggedAsErrors)
{
    JobWordValues values;
    EXPECT_FALSE(Scan({"-subTaskId"}, values));
    EXPECT_FALSE(Scan({"-startTime"}, values));
    // Keeps only Writer lines at level -1, cut before " (line", so the expected texts do not
    // depend on where they were logged; the two scans must give exactly these two errors in this
    // order.
    std::vector<std::string> errors;
    for (const auto& line : Sim().Logs())
        if (line.kind == "Writer" && line.level == -1)
            errors.push_back(line.text.substr(0, line.text.find(" (line")));
    EXPECT_EQ(errors,
              (std::vector<std::string>{"Failed to get subTaskId but -at is passed", "Failed to get startTime"}));
}

// Values of the words other than the job mode.
struct ValueCase {
    const char* name;
    std::vector<const char*> words;
    bool context;
    // Holds the row's own EXPECTs; it may be empty, and then only the context result is checked.
    std::function<void(const JobWordValues&)> check;
};

// Only a new name over FactoryWordsTest, reusing Scan and event, so the value tests are grouped
// apart from the mode table.
class FactoryWordValuesTest : public FactoryWordsTest {};

TEST_F(FactoryWordValuesTest, WordsGiveIdsNamesAndFlags)
{
    // "-chg a:b" is expected to give the number before the colon, or 0 when that part is no
    // number. A number is taken only when the whole word reads as one, with leading spaces and a
    // plus sign allowed. So "12abc", "0x1389", "", an overflowing value or "-" leave the earlier
    // value in place, and a bad "-jm" adds no bits.
    const ValueCase cases[] = {
        {"rac instance number",
         {"-chg", "3:7"},
         true,
         [](const JobWordValues& v) { EXPECT_EQ(v.racInstanceNumber, 3); }},
        {"ids",
         {"-ins", "7", "-cl", "2", "-at", "61", "-j", "99", "-subTaskId", "77", "-startTime", "1700000000"},
         true,
         [](const JobWordValues& v) {
             EXPECT_EQ(v.instanceId, 7);
             EXPECT_EQ(v.clientId, 2);
             EXPECT_EQ(v.appType, static_cast<unsigned long>(KY_APPTYPE_SAP_ORACLE));
             EXPECT_EQ(v.jobId, 99);
             EXPECT_EQ(v.subTaskId, 77);
             EXPECT_EQ(v.startTime, 1700000000);
         }},
        {"documentum",
         {"-at", "22", "-dctm"},
         true,
         [](const JobWordValues& v) { EXPECT_EQ(v.appType, static_cast<unsigned long>(KY_APPTYPE_DOCUMENTUM)); }},
        {"names",
         {"-cn", "?", "-vh", "vh1", "-vm", "vm1"},
         true,
         [](const JobWordValues& v) {
             // "?" consumed as the value of "-cn" is kept as the client name instead of ending the
             // scan as a help request.
             EXPECT_EQ(v.clientName, "?");
             EXPECT_EQ(v.vhName, "vh1");
             EXPECT_EQ(v.vmName, "vm1");
         }},
        {"flags",
         {"-volRst", "-cdm", "-VHOFFLINE", "-forceDiskBackup"},
         true,
         [](const JobWordValues& v) {
             EXPECT_TRUE(v.volumeRestore);
             EXPECT_TRUE(v.cdmBackup);
             EXPECT_TRUE(v.vhOffline);
             EXPECT_TRUE(v.forceDiskBackup);
         }},
        {"cross-check script",
         {"-runcrosscheck", "-script", "/scripts/s1"},
         true,
         [](const JobWordValues& v) { EXPECT_EQ(v.crossCheckScript, "/scripts/s1"); }},
        {"numbers read whole",
         {"-ins", "  -12", "-j", "+99"},
         true,
         [](const JobWordValues& v) {
             EXPECT_EQ(v.instanceId, -12);
             EXPECT_EQ(v.jobId, 99);
         }},
        {"numbers that are none keep what came before",
         {"-ins", "7", "-j", "99", "-ins", "12abc", "-j", "0x1389", "-subTaskId", "77", "-subTaskId", "", "-startTime",
          "5", "-startTime", "99999999999999999999", "-taskId", "-"},
         true,
         [](const JobWordValues& v) {
             // Each later, unreadable "-ins" or "-j" is skipped, so the first readable value
             // stays.
             EXPECT_EQ(v.instanceId, 7);
             EXPECT_EQ(v.jobId, 99);
             EXPECT_EQ(v.subTaskId, 77);
             // The overflowing second "-startTime" leaves 5 in place.
             EXPECT_EQ(v.startTime, 5);
         }},
        {"restore's job id is no other word's number",
         {"RESTORE", "7", "-jt", "1234tok"},
         true,
         [](const JobWordValues& v) { EXPECT_EQ(v.jobId, 7); }},
        {"sap restore's job id is no other word's number",
         {"SAPRESTORE", "7", "12abc"},
         true,
         [](const JobWordValues& v) { EXPECT_EQ(v.jobId, 7); }},
        {"rac instance number that is none",
         {"-chg", "3x:7"},
         true,
         [](const JobWordValues& v) { EXPECT_EQ(v.racInstanceNumber, 0); }},
        {"job mode that is none adds no bits",
         {"BACKUP", "-jm", "32abc"},
         true,
         [](const JobWordValues& v) {
             // The trailing letters make the "-jm" value no number, so only BACKUP's bit is left.
             EXPECT_EQ(v.jobMode, static_cast<unsigned long long>(OraBaseContext::eJmBackup));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh per row, so no row sees fields left by another.
        JobWordValues values;
        // An ASSERT failure here returns from the test body, skipping the remaining rows.
        ASSERT_EQ(Scan(c.words, values), c.context);
        if (c.check)
            c.check(values);
    }
}

TEST_F(FactoryWordValuesTest, InvalidAppIdIsLogged)
{
    JobWordValues values;
    // "-a 0:15" is expected to give no context and to log that the ids are invalid.
    EXPECT_FALSE(Scan({"-a", "0:15"}, values));
    EXPECT_TRUE(Sim().HasLog("fendralId or appId is invalid"));
}

}  // namespace
