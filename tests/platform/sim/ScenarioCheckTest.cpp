/*
 * Checks the scenario loader's validation. Each bad line fails the load with an exact text of the
 * form "origin:line: [section] key: …", and all errors of one load come back joined by newlines. A
 * record repeated within one text is refused and named by both its lines, while a later load
 * overrides an earlier one. Each number form has its own spellings and bounds. File-level checks
 * come before parsing: the size bound, non-regular paths and failed opens. The fixture clears the
 * loaded jobs in SetUp, and Load passes c_origin so text loads report "bad.scenario" as their
 * origin.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gmock/gmock.h>

#include "sim/SimArchiveManager.h"
#include "sim/SimJobManager.h"
#include "sim/SimOscSubclients.h"
#include "sim/SimScenarioJobs.h"
#include "tests/support/SimFixture.h"

namespace {

// This is the origin that text loads put in front of each error in place of a file path.
const char* const c_origin = "bad.scenario";

class ScenarioCheckTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        // Clears the jobs kept by sim::ScenarioJobs, so Find sees only what this test loaded.
        sim::ScenarioJobs::Reset();
    }
    std::string Load(const std::string& text) { return Sim().LoadScenarioText(text, c_origin); }
    std::string WriteFile(const std::string& name, const std::string& text)
    {
        const std::string path = TempDir() + "/" + name;
        // The temporary stream is flushed and closed at the end of this full expression, so the
        // file is complete before its path is returned.
        std::ofstream(path) << text;
        return path;
    }
};

// Each bad line fails the load with a text that names the file, the line, the
// section and the key, and what the key holds.
TEST_F(ScenarioCheckTest, BadLinesNameFileLineAndKey)
{
    const std::string job = "[demojob]\nname = j\n";
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {job + "files = six\n", "bad.scenario:3: [demojob] files: \"six\" is not a whole number from 0 to 10000"},
        {job + "files = -3\n", "bad.scenario:3: [demojob] files: \"-3\" is not a whole number from 0 to 10000"},
        {job + "files = 1e14\n", "bad.scenario:3: [demojob] files: \"1e14\" is not a whole number from 0 to 10000"},
        {job + "files = 10001\n", "bad.scenario:3: [demojob] files: \"10001\" is not a whole number from 0 to 10000"},
        {job + "fileMB = 9223372036854775807\n",
         "bad.scenario:3: [demojob] fileMB: \"9223372036854775807\" is not a whole number from 0 to 1048576"},
        {job + "secondsPerFile = -20\n",
         "bad.scenario:3: [demojob] secondsPerFile: \"-20\" is not a whole number from 0 to 86400"},
        {job + "secondsPerFile = 99999999999\n",
         "bad.scenario:3: [demojob] secondsPerFile: \"99999999999\" is not a whole number from 0 to 86400"},
        {job + "status = sucess\n", "bad.scenario:3: [demojob] status: \"sucess\" is not one of success, failure"},
        {job + "statuss = success\n", "bad.scenario:3: [demojob] statuss: unknown key"},
        {"[demojob]\nfiles = 1\n", "bad.scenario:1: [demojob] has no name"},
        {"[demojobs]\nname = j\n", "bad.scenario:1: unknown section [demojobs]"},
        {"[demo job]\nname = j\n", "bad.scenario:1: unknown section [demo job]"},
        {"[demojob] # the backup\nname = j\n", "bad.scenario:1: text after a section header"},
        // Bytes no editor shows: a byte-order mark, lines that end in CR alone.
        {"\xEF\xBB\xBF" + job,
         "bad.scenario:1: the file starts with a UTF-8 byte-order mark (the bytes EF BB BF, which most editors do not "
         "show): save it without one"},
        {"# jobs\r[demojob]\rname = j\r",
         "bad.scenario:1: the lines end in CR alone, and a line ends at LF: save the file with LF (or CRLF) line ends"},
        {"[demojob]\rname = j",
         "bad.scenario:1: the lines end in CR alone, and a line ends at LF: save the file with LF (or CRLF) line ends"},
        {"[demojob\nname = j\n", "bad.scenario:1: unterminated section header"},
        {"[taskoption]\njob = 1\nid = 16\nnumber = 3\n",
         "bad.scenario:4: [taskoption] number: number needs group (an option by id takes no number)"},
        {"[taskoption]\njob = 1\ngroup = 2\nnumber = 3\nid = 16\n",
         "bad.scenario:5: [taskoption] id: id does not go with group (a flag of a group is named by its number)"},
        {"[taskoption]\njob = 1\ngroup = 2\nnumber = 3\nlist = 1\n",
         "bad.scenario:5: [taskoption] list: list does not go with group (a flag of a group is no list)"},
        {"[client]\nid = 1e23\n",
         "bad.scenario:2: [client] id: \"1e23\" is not a whole number from 0 to 18446744073709551615"},
        {"[client]\nid = -2\n",
         "bad.scenario:2: [client] id: \"-2\" is not a whole number from 0 to 18446744073709551615"},
        {"[client]\nid = 2\nrac = maybe\n",
         "bad.scenario:3: [client] rac: \"maybe\" is not a flag (1, 0, true, false, y, n, yes, no)"},
        {"[instance]\nid = 7\nappType = 4294967318\n",
         "bad.scenario:3: [instance] appType: \"4294967318\" is not a whole number from 0 to 2147483647"},
        {"[instance]\nid = 7\noracleHmoe = /u01\n", "bad.scenario:3: [instance] oracleHmoe: unknown key"},
        {"[instance]\nid = 7\nkind = orcale\n",
         "bad.scenario:3: [instance] kind: \"orcale\" is not one of oracle, sap, saphana, documentum, mysql, db2"},
        {"[instance]\nid = 7\narchiveLogMode = often\n",
         "bad.scenario:3: [instance] archiveLogMode: \"often\" is not a value of this property"},
        {"[subclient]\nid = 11\ninstance = 7\ndataBackupStreams = 4294967297\n",
         "bad.scenario:4: [subclient] dataBackupStreams: \"4294967297\" is not a value of this property"},
        {"[subclient]\nid = 11\ninstance = 7\nbackupLOSDelayMin = -1\n",
         "bad.scenario:4: [subclient] backupLOSDelayMin: \"-1\" is not a value of this property"},
        {"[subclient]\nid = 11\ninstance = 7\nbackupLOSDelayMin = 18446744073709551616\n",
         "bad.scenario:4: [subclient] backupLOSDelayMin: \"18446744073709551616\" is not a value of this property"},
        {"[racstreams]\nsubclient = 1\ninstance = 2\nstreams = 2\npriority = 1\n",
         "bad.scenario:1: [racstreams] has no phase"},
        {"[racstreams]\nsubclient = 1\nphase = both\ninstance = 2\nstreams = 2\npriority = 1\n",
         "bad.scenario:3: [racstreams] phase: \"both\" is not one of data, log"},
        {"[taskoption]\njob = 1\nid = 0x100000000\nvalue = 1\n",
         "bad.scenario:3: [taskoption] id: \"0x100000000\" is not a whole number from 0 to 4294967295"},
        {"[taskoption]\njob = 1\ngroup = 2\nnumber = 57\nvalue = ture\n",
         "bad.scenario:5: [taskoption] value: \"ture\" is not a flag (1, 0, true, false, y, n, yes, no)"},
        // A value the agent reads as another kind would read as "not set".
        {"[taskoption]\njob = 1\nid = 0x08f4d943\nvalue = true\n",
         "bad.scenario:4: [taskoption] value: \"true\" is not a whole number from -2147483648 to 4294967295 (option "
         "restore.recover)"},
        {"[taskoption]\njob = 1\noption = restore.recoverByOracle\nvalue = yes\n",
         "bad.scenario:4: [taskoption] value: \"yes\" is not a flag (true, false, 1, 0) (option "
         "restore.recoverByOracle)"},
        {"[taskoption]\njob = 1\noption = tablerestore.tableRestoreFlags\nvalue = 0x4 | 0x2\n",
         "bad.scenario:4: [taskoption] value: \"0x4 | 0x2\" is not a whole number from -9223372036854775808 to "
         "18446744073709551615 (option tablerestore.tableRestoreFlags)"},
        {"[taskoption]\njob = 1\noption = restore.pdbCloneList\nvalue = a\n",
         "bad.scenario:4: [taskoption] value: is a list (option restore.pdbCloneList): give list = 1"},
        {"[taskoption]\njob = 1\noption = restore.recover\nlist = 1\nvalue = 1\n",
         "bad.scenario:4: [taskoption] list: is no list (option restore.recover)"},
        {"[taskoption]\njob = 1\noption = restore.recovr\nvalue = 1\n",
         "bad.scenario:3: [taskoption] option: \"restore.recovr\" is no option the agent reads"},
        {"[taskoption]\njob = 1\noption = restore.recover\nid = 0x08f4d943\nvalue = 1\n",
         "bad.scenario:3: [taskoption] option: give id or option, not both"},
        {"[taskoption]\njob = 1\nvalue = 1\n",
         "bad.scenario:1: [taskoption] has no id (or option, or group and number)"},
        {"[task]\njob = 1\nkind = backpu\n", "bad.scenario:3: [task] kind: \"backpu\" is not one of backup, restore"},
        {"[indexserver]\nclient = 9\ncycles = 2000000000\n",
         "bad.scenario:3: [indexserver] cycles: \"2000000000\" is not a whole number from 0 to 10000"},
        {"[archivefile]\nid = 17\napptype = 4294967318\n",
         "bad.scenario:3: [archivefile] apptype: \"4294967318\" is not a whole number from -2147483648 to 2147483647"},
        {"[jobinfo]\njob = 12x\n",
         "bad.scenario:2: [jobinfo] job: \"12x\" is not a whole number from 0 to 9223372036854775807"},
        {"[volumesnap]\njob = 1\nengine = 4294967296\n",
         "bad.scenario:3: [volumesnap] engine: \"4294967296\" is not a whole number from 0 to 4294967295"},
        // A record given again in the same file would silently win over the first.
        {job + "files = 1\n[demojob]\nname = j\nfiles = 2\n",
         "bad.scenario:5: [demojob] name: a job named \"j\" is given twice (first at bad.scenario:2)"},
        {"[client]\nid = 2\nname = a\n[client]\nid = 0x2\nname = b\n",
         "bad.scenario:5: [client] id: client 2 is given twice (first at bad.scenario:2)"},
        {"[taskoption]\njob = 1\nid = 0x10\nvalue = 1\n[taskoption]\njob = 1\nid = 16\nvalue = 2\n",
         "bad.scenario:7: [taskoption] id: option 0x10 of job 1 is given twice (first at bad.scenario:3)"},
        {"[taskoption]\njob = 1\ngroup = 2\nnumber = 5\nvalue = 1\n[taskoption]\njob = 1\ngroup = 2\nnumber = "
         "5\nvalue = 0\n",
         "bad.scenario:9: [taskoption] number: option 5 of group 2 of job 1 is given twice (first at bad.scenario:4)"},
    };
    // Each case loads into a loader left by the cases before it. None of these texts loads fully,
    // so a later case is not taken for a repeat.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Load(c.text), c.error);
    }
}

// A record given twice in one file is refused in every section, naming both
// lines: the second would otherwise merge into the first or win over it.
TEST_F(ScenarioCheckTest, ARecordGivenTwiceIsRefusedInEverySection)
{
    struct Case {
        std::string text;   // the record, given twice
        std::string error;  // after "bad.scenario:<second line>: "
    } cases[] = {
        {"[instance]\nid = 7\nname = A\n", "[instance] id: instance 7 is given twice"},
        {"[subclient]\nid = 11\ninstance = 7\n", "[subclient] id: subclient 11 is given twice"},
        {"[task]\njob = 1002\nkind = restore\n", "[task] job: the task of job 1002 is given twice"},
        {"[orainfo]\nrequest = P O\nanswer = 1\n", "[orainfo] request: the answer to request \"P O\" is given twice"},
        {"[orasql]\nsql = select 1\nanswer = 1\n", "[orasql] sql: the answer to \"select 1\" is given twice"},
        {"[racnode]\ninstance = 7\nid = 3\n", "[racnode] id: node 3 of instance 7 is given twice"},
        {"[fendral]\nid = 1\nnumber = 2\n", "[fendral] id: fendral 1 is given twice"},
        {"[globalparam]\nnParam = 1\n", "[globalparam] nParam: \"nParam\" is given twice"},
        {"[tuning]\nsValue = 1\n", "[tuning] sValue: \"sValue\" is given twice"},
        {"[phasecheck]\ndata = 1\n", "[phasecheck] data: \"data\" is given twice"},
        {"[taskpath]\njob = 1\nkind = 2\npath = /a\n",
         "[taskpath] path: path \"/a\" of kind 2 of job 1 is given twice"},
        {"[jobmetadata]\njob = 1\ncontainer = c\nkey = k\nvalue = v\n",
         "[jobmetadata] key: value \"k\" of container \"c\" of job 1 is given twice"},
        {"[racstreams]\nsubclient = 1\nphase = log\ninstance = 2\nstreams = 1\npriority = 1\n",
         "[racstreams] instance: instance 2 of subclient 1 (log phase) is given twice"},
        {"[racrole]\ninstance = 2\nrole = primary\n", "[racrole] instance: the role of instance 2 is given twice"},
        {"[clientplatform]\nclient = 2\ntypes = 1\n",
         "[clientplatform] client: the platform of client 2 is given twice"},
        {"[storagepolicy]\nclient = 2\nlog = 1\n",
         "[storagepolicy] log: the log storage policy of client 2 is given twice"},
        {"[racgrant]\njob = 1\nphase = data\ninstance = 2\nclient = 3\nstreams = 1\n",
         "[racgrant] instance: the grant of instance 2 on client 3 to job 1 (data phase) is given twice"},
        {"[jobinfo]\njob = 5\n", "[jobinfo] job: job 5 is given twice"},
        {"[scheduleroption]\njob = 5\noption = 3\nvalue = x\n",
         "[scheduleroption] option: option 3 of job 5 is given twice"},
        {"[mirrorlane]\ntask = 5\nreplication = 6\n",
         "[mirrorlane] replication: replication 6 of task 5 is given twice"},
        {"[volumesnap]\njob = 5\nengine = 1\n", "[volumesnap] job: the engine of job 5 is given twice"},
        {"[vsalink]\nchild = 5\nparent = 6\n", "[vsalink] child: the link of archive file 5 is given twice"},
        {"[snapmount]\npath = /m\n", "[snapmount] this section is given twice"},
        {"[jobrequests]\nnextJobId = 5\n", "[jobrequests] this section is given twice"},
        {"[jobclients]\ngrantedStreams = 2\n", "[jobclients] this section is given twice"},
        {"[indexserver]\nclient = 9\nhost = ix\n", "[indexserver] client: the index server of client 9 is given twice"},
        {"[indexpath]\npath = /a/*\n", "[indexpath] path: path \"/a/*\" is given twice"},
        {"[oscpiece]\nsubclient = 1\nafid = 2\nname = p\n",
         "[oscpiece] afid: piece \"p\" of archive file 2 of subclient 1 is given twice"},
        {"[redirectpath]\njob = 1\npath = /r\n", "[redirectpath] path: path \"/r\" of job 1 is given twice"},
        {"[redirectanswer]\njob = 1\nnolist = 1\n", "[redirectanswer] job: the answer for job 1 is given twice"},
        {"[archivefile]\nid = 17\n", "[archivefile] id: archive file 17 is given twice"},
        {"[copyprecedence]\nstoragepolicy = 1\ncopy = 2\nprecedence = 3\n",
         "[copyprecedence] copy: copy 2 of storage policy 1 is given twice"},
        {"[oscsubclient]\nclient = 2\nappType = 22\ninstance = 7\n",
         "[oscsubclient] instance: the entry (0, 0) of instance 7 of type 22 of client 2 is given twice"},
        {"[racclient]\nclient = 2\nname = Node1\n",
         "[racclient] name: RAC client \"Node1\" of client 2 is given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string key = c.error.substr(c.error.find("] ") + 2, c.error.find(':') - c.error.find("] ") - 2);
        // The line of the key that names the record in each copy; a section
        // of one record is named by its header.
        const int lines = static_cast<int>(std::count(c.text.begin(), c.text.end(), '\n'));
        int keyLine = 1;
        std::istringstream in(c.text);
        std::string line;
        // rfind with position 0 matches only at the start of the line, so this is a starts-with
        // test for "key =".
        for (int n = 1; std::getline(in, line); ++n)
            if (line.rfind(key + " =", 0) == 0)
                keyLine = n;
        // Loading both copies together makes them one file, where a repeat is refused. Separate
        // loads would override each other instead.
        const std::string error = Load(c.text + c.text);
        EXPECT_THAT(error, ::testing::HasSubstr(c.error));
        EXPECT_THAT(error, ::testing::HasSubstr("bad.scenario:" + std::to_string(lines + keyLine) + ": "));
        EXPECT_THAT(error, ::testing::HasSubstr("(first at bad.scenario:" + std::to_string(keyLine) + ")"));
    }
}

// A comment is a line whose first non-blank character is '#'; a '#' inside
// a value is part of it.
TEST_F(ScenarioCheckTest, OnlyAWholeLineIsAComment)
{
    // Blanks inside the header brackets around the section name are accepted. The indented "# its
    // name" line is still a comment, since its first non-blank character is '#'.
    EXPECT_EQ(Load("# a job\n[ demojob\t]\n  # its name\nname = j\nwords = BACKUP -cn demo#client -jt a#b\n"), "");
    const sim::ScenarioJob* job = sim::ScenarioJobs::Find("j");
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->words, "BACKUP -cn demo#client -jt a#b");
}

// Every error of a scenario is told, in line order within each section.
TEST_F(ScenarioCheckTest, EveryErrorIsTold)
{
    // The errors come joined by '\n' with no newline after the last, and the [client] error
    // follows both [demojob] errors.
    EXPECT_EQ(Load("[demojob]\nname = j\nfiles = six\nstatus = sucess\n[client]\nid = x\n"),
              "bad.scenario:3: [demojob] files: \"six\" is not a whole number from 0 to 10000\n"
              "bad.scenario:4: [demojob] status: \"sucess\" is not one of success, failure\n"
              "bad.scenario:6: [client] id: \"x\" is not a whole number from 0 to 18446744073709551615");
}

// A section with a bad value is not loaded; a good one beside it is.
TEST_F(ScenarioCheckTest, ASectionWithABadValueIsNotLoaded)
{
    // One bad value drops only its own section. The first [demojob] and the [archivefile] are
    // refused, while the second [demojob] loads with all four values.
    EXPECT_NE(Load("[demojob]\nname = bad\nfiles = -1\n[demojob]\nname = good\nfiles = 6\nfileMB = 512\n"
                   "secondsPerFile = 20\nstatus = failure\n[archivefile]\nid = 17\ncopy = x\n"),
              "");
    EXPECT_EQ(sim::ScenarioJobs::Find("bad"), nullptr);
    const sim::ScenarioJob* good = sim::ScenarioJobs::Find("good");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->files, 6);
    EXPECT_EQ(good->fileMB, 512);
    EXPECT_EQ(good->secondsPerFile, 20);
    EXPECT_FALSE(good->success);
    EXPECT_EQ(sim::SimArchiveManager::Get().Files().size(), 0u);
}

// The bounds themselves load.
TEST_F(ScenarioCheckTest, TheBoundsLoad)
{
    // Each upper bound loads and equals the c_max constants of ScenarioJob.
    ASSERT_EQ(Load("[demojob]\nname = big\nfiles = 10000\nfileMB = 1048576\nsecondsPerFile = 86400\n"), "");
    const sim::ScenarioJob* big = sim::ScenarioJobs::Find("big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->files, sim::ScenarioJob::c_maxFiles);
    EXPECT_EQ(big->fileMB, sim::ScenarioJob::c_maxFileMB);
    EXPECT_EQ(big->secondsPerFile, sim::ScenarioJob::c_maxSecondsPerFile);
    // Multiplied out, the largest job is 10000 × 1048576 = 10485760000 MB. That lies below
    // LLONG_MAX >> 20, so turning it into bytes by multiplying by 2^20 cannot overflow a long
    // long.
    EXPECT_LT(big->files * big->fileMB, LLONG_MAX >> 20);
    // An unsigned property takes its whole 64-bit range.
    EXPECT_EQ(Load("[subclient]\nid = 11\ninstance = 7\nbackupLOSDelayMin = 18446744073709551615\n"), "");
}

// Each value form takes a number as the format says: decimal or 0x-hex with
// nothing around it, a sign ('-' or '+') only where the form's range holds
// negative numbers, and each bound itself but nothing past it.
TEST_F(ScenarioCheckTest, EachNumberFormTakesItsOwnSpelling)
{
    // Each form gives the section text up to its key, whether a sign is allowed, and its bounds
    // with one number past each. belowMin and pastMax must be refused, and for the unsigned forms
    // belowMin is "-1", which the loader refuses even though ParseUnsigned takes it.
    struct Form {
        const char* name;
        std::string before;  // the section up to the key, "key = "
        bool sign;
        std::string min, max, belowMin, pastMax;
    } forms[] = {
        {"uint64", "[client]\nid = ", false, "0", "18446744073709551615", "-1", "18446744073709551616"},
        {"uint64 property", "[subclient]\nid = 11\ninstance = 7\nbackupLOSDelayMin = ", false, "0",
         "18446744073709551615", "-1", "18446744073709551616"},
        {"id", "[instance]\nid = ", false, "0", "9223372036854775807", "-1", "9223372036854775808"},
        {"uint32", "[volumesnap]\njob = 1\nengine = ", false, "0", "4294967295", "-1", "4294967296"},
        {"apptype", "[instance]\nid = 7\nappType = ", false, "0", "2147483647", "-1", "2147483648"},
        {"0 to 10000", "[demojob]\nname = j\nfiles = ", false, "0", "10000", "-1", "10001"},
        {"int32", "[scheduleroption]\njob = 1\noption = ", true, "-2147483648", "2147483647", "-2147483649",
         "2147483648"},
        {"int64", "[jobinfo]\njob = 1\nflags = ", true, "-9223372036854775808", "9223372036854775807",
         "-9223372036854775809", "9223372036854775808"},
    };
    for (const Form& form : forms) {
        struct Spelling {
            std::string text;
            bool taken;
        } spellings[] = {
            {"5", true},       {"0x10", true},         {"0X1f", true},        {"010", true},        {form.min, true},
            {form.max, true},  {form.belowMin, false}, {form.pastMax, false}, {"+5", form.sign},    {"-5", form.sign},
            {"-0", form.sign}, {"+0", form.sign},      {"+0x10", form.sign},  {"-0x10", form.sign}, {"5 6", false},
            {"- 5", false},    {"+ 5", false},         {"0x", false},         {"0x+5", false},      {"--5", false},
            {"five", false},
        };
        for (const Spelling& spelling : spellings) {
            SCOPED_TRACE(std::string(form.name) + ": " + spelling.text);
            // Clears the jobs left by the previous spelling, so every load starts the same way.
            sim::ScenarioJobs::Reset();
            const std::string error = Load(form.before + spelling.text + "\n");
            if (spelling.taken)
                EXPECT_EQ(error, "");
            else
                EXPECT_THAT(error, ::testing::HasSubstr("\"" + spelling.text + "\" is not "));
        }
    }
}

// An option named as the format's README lists it is the option of that id:
// the same record, read the same way.
TEST_F(ScenarioCheckTest, AnOptionByNameIsTheOptionOfItsId)
{
    // Three records: an option by name, a list option whose value is split at '|', and an id that
    // no name covers, which keeps any text as its value.
    ASSERT_EQ(Load("[taskoption]\njob = 1\noption = restore.recover\nvalue = 1\n[taskoption]\njob = 1\noption = "
                   "restore.pdbCloneList\nlist = 1\nvalue = a|b\n[taskoption]\njob = 1\nid = 0x12345\nvalue = any "
                   "text\n"),
              "");
    const sim::SimTask* task = sim::SimJobManager::Get().FindTask(1);
    ASSERT_NE(task, nullptr);
    // restore.recover lands under the id that the error texts above pair with it, and is read the
    // same as a record given by that id.
    EXPECT_EQ(task->options.at(0x08f4d943), "1");
    EXPECT_EQ(task->listOptions.at(0x6a4eda1a), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(task->options.at(0x12345), "any text");
    EXPECT_THAT(
        Load("[taskoption]\njob = 1\nid = 0x08f4d943\nvalue = 2\n[taskoption]\njob = 1\noption = "
             "restore.recover\nvalue = 1\n"),
        ::testing::HasSubstr("bad.scenario:7: [taskoption] option: option 0x8f4d943 of job 1 is given twice (first at "
                             "bad.scenario:3)"));
}

// The same record in another file, or another record of the same kind,
// is no repeat: a later file overrides an earlier one.
TEST_F(ScenarioCheckTest, OnlyARepeatWithinAFileIsRefused)
{
    // Each pair is loaded in two calls, so the second load overrides the first instead of
    // repeating it.
    struct Case {
        std::string first;
        std::string second;
    } cases[] = {
        {"[demojob]\nname = j\nfiles = 1\n", "[demojob]\nname = j\nfiles = 2\n"},
        {"[client]\nid = 2\n", "[client]\nid = 2\nname = b\n"},
        {"[taskoption]\njob = 1\nid = 16\nvalue = 1\n", "[taskoption]\njob = 1\nid = 16\nvalue = 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(Load(c.first), "");
        EXPECT_EQ(Load(c.second), "");
    }
    // Job j ends with the files value of the second load.
    EXPECT_EQ(sim::ScenarioJobs::Find("j")->files, 2);
    // Records that differ in name, job or id are distinct records, even within one text.
    EXPECT_EQ(Load("[demojob]\nname = j\n[demojob]\nname = k\n[taskoption]\njob = 1\nid = 16\n[taskoption]\njob = "
                   "2\nid = 16\n[taskoption]\njob = 1\nid = 17\n"),
              "");
}

// Two [oscsubclient] entries that differ in any one key are two entries, each
// kept where the server looks for it: only an entry given again whole repeats.
TEST_F(ScenarioCheckTest, OscSubclientEntriesDifferingInOneKeyAreBothKept)
{
    // Text writes one [oscsubclient] section with the fallback field under the key "default".
    // Found looks up the list kept for the client, app type and instance. logOnly and default are
    // the contents of an entry, not part of where it is kept.
    struct OscEntryRow {
        int64_t client, appType, instance, logOnly, fallback;
        std::string Text() const
        {
            return "[oscsubclient]\nclient = " + std::to_string(client) + "\nappType = " + std::to_string(appType) +
                   "\ninstance = " + std::to_string(instance) + "\nlogOnly = " + std::to_string(logOnly) +
                   "\ndefault = " + std::to_string(fallback) + "\n";
        }
        const std::vector<sim::SimOscSubclientEntry>* Found() const
        {
            return sim::OscSubclients().Find(client, appType, instance);
        }
    };
    const OscEntryRow first{2, 22, 7, 3, 4};
    // Each second entry differs from first in exactly one of the five keys, in the order client,
    // appType, instance, logOnly, default.
    const OscEntryRow seconds[] = {
        {5, 22, 7, 3, 4}, {2, 23, 7, 3, 4}, {2, 22, 8, 3, 4}, {2, 22, 7, 9, 4}, {2, 22, 7, 3, 10},
    };
    for (const OscEntryRow& second : seconds) {
        SCOPED_TRACE(second.Text());
        // Starting each case from no entries lets the list sizes below count only the two entries
        // just loaded.
        sim::OscSubclients().Reset();
        ASSERT_EQ(Load(first.Text() + second.Text()), "");
        const std::vector<sim::SimOscSubclientEntry>* list = first.Found();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->front().logOnlySubclientId, 3);
        EXPECT_EQ(list->front().defaultSubclientId, 4);
        // Another instance's entry has a list of its own; the same
        // instance's follows the first in its list.
        const bool sameInstance =
            second.client == first.client && second.appType == first.appType && second.instance == first.instance;
        list = second.Found();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->size(), sameInstance ? 2u : 1u);
        EXPECT_EQ(list->back().logOnlySubclientId, second.logOnly);
        EXPECT_EQ(list->back().defaultSubclientId, second.fallback);
    }
}

// The size bound holds a scenario of exactly c_maxScenarioBytes and refuses
// one byte more.
TEST_F(ScenarioCheckTest, TheSizeBoundIsInclusive)
{
    // The head ends in '#', so the 'x' padding after it forms a single comment line and the size
    // changes nothing the loader reads. head plus padding makes exactly c.size bytes, with no
    // final newline.
    const std::string head = "[demojob]\nname = j\n#";
    struct Case {
        size_t size;
        bool loads;
    } cases[] = {
        {sim::Simulation::c_maxScenarioBytes - 1, true},
        {sim::Simulation::c_maxScenarioBytes, true},
        {sim::Simulation::c_maxScenarioBytes + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        sim::ScenarioJobs::Reset();
        const std::string path = WriteFile("sized.scenario", head + std::string(c.size - head.size(), 'x'));
        // Opening at the end makes tellg the file size, which confirms the padding before the
        // bound is tested.
        ASSERT_EQ(static_cast<size_t>(std::ifstream(path, std::ios::ate).tellg()), c.size);
        const std::string error = Sim().LoadScenario(path);
        if (c.loads) {
            EXPECT_EQ(error, "");
            EXPECT_NE(sim::ScenarioJobs::Find("j"), nullptr);
        } else {
            // An oversized file is refused whole, before any line is parsed, so job j is not
            // loaded.
            EXPECT_EQ(error, path + ": larger than " + std::to_string(sim::Simulation::c_maxScenarioBytes) + " bytes");
            EXPECT_EQ(sim::ScenarioJobs::Find("j"), nullptr);
        }
    }
}

// What is no regular file is refused before it is read; a failed open says why.
TEST_F(ScenarioCheckTest, OnlyARegularFileIsRead)
{
    // A fifo with no writer and /dev/zero, which has no end, would never give a finished read. The
    // expected texts show both refused as not regular files, along with a directory.
    const std::string fifo = TempDir() + "/fifo.scenario";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = TempDir() + "/missing.scenario";
    const std::string large = TempDir() + "/large.scenario";
    {
        std::ofstream out(large);
    }
    // truncate grows the empty file to one byte past the bound without any data being written.
    ASSERT_EQ(truncate(large.c_str(), static_cast<off_t>(sim::Simulation::c_maxScenarioBytes) + 1), 0);
    struct Case {
        std::string path;
        std::string error;
    } cases[] = {
        {"/dev/zero", "/dev/zero: not a regular file"},
        {fifo, fifo + ": not a regular file"},
        {TempDir(), TempDir() + ": not a regular file"},
        {missing, missing + ": cannot open: " + std::strerror(ENOENT)},
        {large, large + ": larger than " + std::to_string(sim::Simulation::c_maxScenarioBytes) + " bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Sim().LoadScenario(c.path), c.error);
    }
    // An error in a file's contents is prefixed with that file's path and the line, just as text
    // loads use c_origin.
    const std::string file = WriteFile("one.scenario", "[demojob]\nname = j\nfiles = x\n");
    EXPECT_EQ(Sim().LoadScenario(file), file + ":3: [demojob] files: \"x\" is not a whole number from 0 to 10000");
}

}  // namespace
