/*
 * Checks GetLastArchFileNameOfJob, which decides whether a backup job resumes (restart mode) and
 * names the archive file to resume after. It lists the job's archive files for the phase and takes
 * the named file with the smallest id. For a data phase it then lists the instance's files after
 * that one, and a later data file of another subclient cancels the resume. Add seeds the simulated
 * archive manager. Run builds a fresh context whose last file name is preset to "before", so each
 * test can see whether the name was replaced.
 */
#include <string>
#include <vector>

#include "common/ArchDataTypes.h"
#include "sim/SimArchiveManager.h"
#include "sim/Simulation.h"
#include "tests/context/ContextTestSupport.h"

namespace {

const unsigned long long c_dataBackup = C::eJmBackup | C::eJmDataPhase;
const unsigned long long c_logsPhaseBackup = C::eJmBackup | C::eJmLogsPhase;
const unsigned long long c_previewFlag = C::eJmPreview;
const sim::CallName c_jobQuery = sim::call::ArMgrClientAPI::getArchFileListForJob;
const sim::CallName c_instanceQuery = sim::call::ArMgrClientAPI::getArchFileListForInstance;

// An archive file of the job (or, with another job id, of another job of the
// same instance), written at `time` by `subclient`.
struct File {
    int64_t id;
    int64_t jobId;
    int32_t type;
    const char* name;
    int64_t time;
    int64_t subclient;
};

class RestartTest : public ContextFixture {
protected:
    void Add(const std::vector<File>& files)
    {
        for (const File& f : files) {
            sim::SimArchiveFile file;
            file.id = f.id;
            file.jobId = f.jobId;
            file.fendralId = 1;
            file.instanceId = c_instanceId;
            file.appId = f.subclient;
            file.dataType = f.type;
            file.name = f.name;
            file.createTime = f.time;
            // The leading id is ten times the file id, so file 10 is queried with leading id 100.
            file.leadingId = f.id * 10;
            sim::ArchiveManager().AddFile(file);
        }
    }
    // Each call builds a new context, so restart mode and the last file name come only from this
    // run.
    TAVError Run(unsigned long long mode)
    {
        MakeContext(mode);
        ctx->SetInstanceId(c_instanceId);
        ctx->SetLastArchFileName("before");
        return ctx->GetLastArchFileNameOfJob();
    }
};

TEST_F(RestartTest, OldestNamedFileAndLaterFilesOfOtherSubclients)
{
    // "Not Named" in any case, and empty names, never qualify, and equal ids keep the first
    // listed. A later data file of another subclient cancels the resume and clears the name. A
    // later file of the job's own subclient, a log file, or an earlier file does not.
    const struct {
        const char* name;
        unsigned long long mode;
        std::vector<File> files;
        bool restart;
        const char* lastFile;
        size_t instanceQueries;
    } cases[] = {
        {"smallest named id wins",
         c_dataBackup,
         {{30, c_jobId, archtype::c_data, "p30", 300, 5},
          {10, c_jobId, archtype::c_data, "p10", 100, 5},
          {20, c_jobId, archtype::c_data, "p20", 200, 5},
          {5, c_jobId, archtype::c_data, "Not Named", 50, 5}},
         true,
         "p10",
         1},
        {"only unnamed files",
         c_dataBackup,
         {{5, c_jobId, archtype::c_data, "NOT NAMED", 50, 5},
          {6, c_jobId, archtype::c_data, "", 60, 5},
          {7, c_jobId, archtype::c_data, "not named", 70, 5}},
         false,
         "before",
         0},
        {"equal ids keep the first",
         c_dataBackup,
         {{10, c_jobId, archtype::c_data, "first", 100, 5}, {10, c_jobId, archtype::c_data, "second", 100, 5}},
         true,
         "first",
         1},
        {"log file asks nothing more",
         c_logsPhaseBackup,
         {{40, c_jobId, archtype::c_logs, "arch40", 400, 5}, {41, 99, archtype::c_logs, "other", 500, 6}},
         true,
         "arch40",
         0},
        {"own subclient's later data file",
         c_dataBackup,
         {{10, c_jobId, archtype::c_data, "p10", 100, 5}, {50, 99, archtype::c_data, "own", 500, 5}},
         true,
         "p10",
         1},
        {"other subclient's later log file",
         c_dataBackup,
         {{10, c_jobId, archtype::c_data, "p10", 100, 5}, {50, 99, archtype::c_logs, "log", 500, 6}},
         true,
         "p10",
         1},
        {"other subclient's later data file",
         c_dataBackup,
         {{10, c_jobId, archtype::c_data, "p10", 100, 5}, {50, 99, archtype::c_data, "other", 500, 6}},
         false,
         "",
         1},
        {"other subclient's earlier data file",
         c_dataBackup,
         {{10, c_jobId, archtype::c_data, "p10", 100, 5}, {50, 99, archtype::c_data, "other", 50, 6}},
         true,
         "p10",
         1},
    };
    // Reset drops the previous case's files and calls; without it the unnamed-only case would
    // still see p10.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        Add(c.files);
        TAVError err = Run(c.mode);
        ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
        EXPECT_EQ(ctx->GetRestartMode(), c.restart);
        EXPECT_EQ(ctx->GetLastArchFileName(), c.lastFile);
        EXPECT_EQ(Sim().Count(c_instanceQuery), c.instanceQueries);
        const auto asked = Sim().CallsTo(c_jobQuery);
        ASSERT_EQ(asked.size(), 1u);
        // The job query's last argument follows the phase: "1" for a data phase, "4" for a logs
        // phase.
        EXPECT_EQ(asked[0].args, (std::vector<std::string>{"1", "1234", c.mode & C::eJmDataPhase ? "1" : "4"}));
    }
    // The instance query names the chosen file and its leading id.
    const auto asked = Sim().CallsTo(c_instanceQuery);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].args, (std::vector<std::string>{"10", "100", "1"}));
}

TEST_F(RestartTest, NothingToResumeFrom)
{
    // A preview run decides against resuming without listing anything.
    EXPECT_FALSE(Run(c_dataBackup | c_previewFlag).IsError());
    EXPECT_FALSE(ctx->GetRestartMode());
    EXPECT_EQ(Sim().Count(c_jobQuery), 0u);

    EXPECT_FALSE(Run(c_dataBackup).IsError());  // no files at all
    EXPECT_FALSE(ctx->GetRestartMode());
    EXPECT_TRUE(Sim().HasLog("No archive files found for the job [1234]"));

    Sim().Fail(c_jobQuery, 2, 0);  // answered, with an empty list
    EXPECT_FALSE(Run(c_dataBackup).IsError());
    EXPECT_FALSE(ctx->GetRestartMode());
    EXPECT_TRUE(Sim().HasLog("ArchFile list is empty.isRestartMode=FALSE"));
    // An empty list keeps the preset name.
    EXPECT_EQ(ctx->GetLastArchFileName(), "before");
}

TEST_F(RestartTest, FailedQueriesAndNothingNewer)
{
    Add({{10, c_jobId, archtype::c_data, "p10", 100, 5}});
    // With the job query failing, restart mode reads true while the name stays "before", and one
    // more major event is raised.
    Sim().Fail(c_jobQuery, 1, 3);
    const size_t raised = Sim().Count(sim::call::EvEvent::MajorEvent);
    TAVError err = Run(c_dataBackup);
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Cannot locate archive file information for job from Varnhub.");
    EXPECT_EQ(Sim().Count(sim::call::EvEvent::MajorEvent), raised + 1);
    EXPECT_TRUE(ctx->GetRestartMode());
    EXPECT_EQ(ctx->GetLastArchFileName(), "before");

    // A failed instance query cannot tell whether resuming is still
    // consistent with the instance: raised, naming the file.
    Sim().Fail(c_instanceQuery, 1, 3);
    err = Run(c_dataBackup);
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Query of archive files of the instance after [p10] failed.");
    EXPECT_EQ(Sim().Count(sim::call::EvEvent::MajorEvent), raised + 2);

    // Nothing written since is an answer: the resume decision stands.
    Sim().Fail(c_instanceQuery, 2, 1);
    ASSERT_FALSE(Run(c_dataBackup).IsError());
    EXPECT_TRUE(ctx->GetRestartMode());
    EXPECT_EQ(ctx->GetLastArchFileName(), "p10");
    // The double space in the expected line is matched as it stands.
    EXPECT_TRUE(Sim().HasLog("No archive files found after  the job [1234] is in pending state"));
}

}  // namespace
