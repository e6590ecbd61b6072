#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include <gmock/gmock.h>

#include "sim/SimArchiveManager.h"
#include "sim/SimScenarioJobs.h"
#include "support/SimFixture.h"

namespace {

const char* const c_origin = "bad.scenario";

class ScenarioCheckTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        sim::ScenarioJobs::Reset();
    }
    std::string Load(const std::string& text) { return Sim().LoadScenarioText(text, c_origin); }
    std::string WriteFile(const std::string& name, const std::string& text)
    {
        const std::string path = TempDir() + "/" + name;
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
         "bad.scenario:5: [demojob] name: a job named \"j\" is given twice (first on line 2)"},
        {"[client]\nid = 2\nname = a\n[client]\nid = 0x2\nname = b\n",
         "bad.scenario:5: [client] id: client 2 is given twice (first on line 2)"},
        {"[taskoption]\njob = 1\nid = 0x10\nvalue = 1\n[taskoption]\njob = 1\nid = 16\nvalue = 2\n",
         "bad.scenario:7: [taskoption] id: option 0x10 of job 1 is given twice (first on line 3)"},
        {"[taskoption]\njob = 1\ngroup = 2\nnumber = 5\nvalue = 1\n[taskoption]\njob = 1\ngroup = 2\nnumber = "
         "5\nvalue = 0\n",
         "bad.scenario:9: [taskoption] number: option 5 of group 2 of job 1 is given twice (first on line 4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Load(c.text), c.error);
    }
}

// Every error of a scenario is told, in line order within each section.
TEST_F(ScenarioCheckTest, EveryErrorIsTold)
{
    EXPECT_EQ(Load("[demojob]\nname = j\nfiles = six\nstatus = sucess\n[client]\nid = x\n"),
              "bad.scenario:3: [demojob] files: \"six\" is not a whole number from 0 to 10000\n"
              "bad.scenario:4: [demojob] status: \"sucess\" is not one of success, failure\n"
              "bad.scenario:6: [client] id: \"x\" is not a whole number from 0 to 18446744073709551615");
}

// A section with a bad value is not loaded; a good one beside it is.
TEST_F(ScenarioCheckTest, ASectionWithABadValueIsNotLoaded)
{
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
    ASSERT_EQ(Load("[demojob]\nname = big\nfiles = 10000\nfileMB = 1048576\nsecondsPerFile = 86400\n"), "");
    const sim::ScenarioJob* big = sim::ScenarioJobs::Find("big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->files, sim::ScenarioJob::c_maxFiles);
    EXPECT_EQ(big->fileMB, sim::ScenarioJob::c_maxFileMB);
    EXPECT_EQ(big->secondsPerFile, sim::ScenarioJob::c_maxSecondsPerFile);
    EXPECT_LT(big->files * big->fileMB, LLONG_MAX >> 20);
    // An unsigned property takes its whole 64-bit range.
    EXPECT_EQ(Load("[subclient]\nid = 11\ninstance = 7\nbackupLOSDelayMin = 18446744073709551615\n"), "");
}

// The same record in another file, or another record of the same kind,
// is no repeat: a later file overrides an earlier one.
TEST_F(ScenarioCheckTest, OnlyARepeatWithinAFileIsRefused)
{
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
    EXPECT_EQ(sim::ScenarioJobs::Find("j")->files, 2);
    EXPECT_EQ(Load("[demojob]\nname = j\n[demojob]\nname = k\n[taskoption]\njob = 1\nid = 16\n[taskoption]\njob = "
                   "2\nid = 16\n[taskoption]\njob = 1\nid = 17\n"),
              "");
}

// The size bound holds a scenario of exactly c_maxScenarioBytes and refuses
// one byte more.
TEST_F(ScenarioCheckTest, TheSizeBoundIsInclusive)
{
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
        ASSERT_EQ(static_cast<size_t>(std::ifstream(path, std::ios::ate).tellg()), c.size);
        const std::string error = Sim().LoadScenario(path);
        if (c.loads) {
            EXPECT_EQ(error, "");
            EXPECT_NE(sim::ScenarioJobs::Find("j"), nullptr);
        } else {
            EXPECT_EQ(error, path + ": larger than " + std::to_string(sim::Simulation::c_maxScenarioBytes) + " bytes");
            EXPECT_EQ(sim::ScenarioJobs::Find("j"), nullptr);
        }
    }
}

// What is no regular file is refused before it is read; a failed open says why.
TEST_F(ScenarioCheckTest, OnlyARegularFileIsRead)
{
    const std::string fifo = TempDir() + "/fifo.scenario";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = TempDir() + "/missing.scenario";
    const std::string large = TempDir() + "/large.scenario";
    {
        std::ofstream out(large);
    }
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
    const std::string file = WriteFile("one.scenario", "[demojob]\nname = j\nfiles = x\n");
    EXPECT_EQ(Sim().LoadScenario(file), file + ":3: [demojob] files: \"x\" is not a whole number from 0 to 10000");
}

}  // namespace
