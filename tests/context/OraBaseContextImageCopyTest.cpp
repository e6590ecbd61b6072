/*
 * Tests CheckForImageCopyTagOnJob, which finds an instance's previous snapshot job through the
 * archive list by time and reads its RMAN image-copy tag and database-content XML from job
 * metadata. Make builds a context in a given job mode with client, instance and index data mover,
 * AddFile seeds archive files with snapshot markers, and Reads renders each metadata read as
 * "container key flags" so that order and fallback can be checked. The tag is read first from the
 * job's own container with flags 2, then from the index container with flags 1, and the content is
 * read from whichever place gave the tag. A "no such value" answer passes quietly, while other
 * read failures are raised as one major event.
 */
#include <string>
#include <vector>

#include "appmgr/KYAppType.h"
#include "common/ArchDataTypes.h"
#include "sim/SimArchiveManager.h"
#include "sim/SimJobMetadata.h"
#include "sim/Simulation.h"
#include "tests/context/ContextTestSupport.h"

namespace {

// In the restore mode a found tag marks the job as an image copy; in the backup mode the
// image-copy flag keeps its preset, and the content is read only when the flag was preset.
const unsigned long long c_imageCopyRestore = C::eJmRestore | C::eJmDataRestorePhase;
const unsigned long long c_imageCopyDataBackup = C::eJmBackup | C::eJmDataPhase;
// Both call names are counted and inspected throughout these tests.
const sim::CallName c_read = sim::call::CJobInfoMetadataReaderManager::GetValueForKey;
const sim::CallName c_byTime = sim::call::ArMgrClientAPI::getArchFileListByTime;
const char* const c_jobContainer = "OracleImageCopy";
const char* const c_indexContainer = "OraImageCopyInfo/OracleImageCopy";
// These flags appear as the last field of each Reads entry: 2 for the job's own container and 1
// for the index container.
const int c_jobFlags = 2;
const int c_indexFlags = 1;
const int c_errIo = 5;
// The other fault code used here, c_errIo, is raised, whereas this one is treated as no value
// held.
const int c_errNoSuchKey = 2;  // the data mover's "no such value"

class ImageCopyTest : public ContextFixture {
protected:
    void Make(unsigned long long mode)
    {
        MakeContext(mode);
        ctx->SetClientId(c_clientId);
        ctx->SetInstanceId(c_instanceId);
        // This string becomes the first argument of the metadata reader's constructor, as
        // LatestSnapshotJobOfTheInstance checks.
        ctx->SetBkpIndexMangledQH("qh1*qh1.example.com*7010*7012");
    }
    // A data archive file of the instance's subclient, with its snapshot markers.
    void AddFile(int64_t jobId, int32_t snapData, int32_t snapCopy, int32_t sourceSnapJob)
    {
        // The file id is ten times the job id and the last argument is 1000 plus the job id, so
        // job 95 gives file 950; only the markers set below decide whether the job counts.
        sim::SimArchiveFile& file = ctxtest::AddSourceFile(jobId * 10, jobId, archtype::c_data, 1000 + jobId);
        file.snapData = snapData;
        file.snapCopy = snapCopy;
        file.sourceSnapJob = sourceSnapJob;
    }
    // (container, key, flags) of each metadata read, in order.
    std::vector<std::string> Reads()
    {
        std::vector<std::string> reads;
        for (const auto& call : Sim().CallsTo(c_read))
            reads.push_back(call.args[2] + " " + call.args[3] + " " + call.args[4]);
        return reads;
    }
};

TEST_F(ImageCopyTest, LatestSnapshotJobOfTheInstance)
{
    // Job 100 is the newest job but carries no marker, so it is skipped; of the marked jobs 80, 90
    // and 95, job 95 is the highest and is taken.
    AddFile(100, 0, 0, 0);
    AddFile(90, 0, 1, 0);
    AddFile(95, 1, 0, 0);
    AddFile(80, 0, 0, 70);
    sim::JobMetadata().SetValue(95, c_jobContainer, c_jobFlags, "RmanImageCopyTag", "TAG95");
    sim::JobMetadata().SetValue(95, c_jobContainer, c_jobFlags, "OraDatabaseContent", "<db/>");
    Make(c_imageCopyRestore);
    long long jobId = 0;
    TAVError err = ctx->CheckForImageCopyTagOnJob(jobId, 0, 0);
    ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
    EXPECT_EQ(jobId, 95);
    EXPECT_TRUE(Sim().HasLog("Found previous JobId 95"));
    EXPECT_EQ(ctx->GetImageCopyTag(), "TAG95");
    EXPECT_TRUE(ctx->IsImageCopyBkp());
    EXPECT_EQ(ctx->GetImageCopyDbContentXml(), "<db/>");
    // Found in the job's own metadata: no fallback read.
    EXPECT_EQ(Reads(),
              (std::vector<std::string>{"OracleImageCopy RmanImageCopyTag 2", "OracleImageCopy OraDatabaseContent 2"}));
    // The reader names the index data mover, this job, the job read, the Fendral and the subclient.
    const auto made = Sim().CallsTo(sim::call::CJobInfoMetadataReaderManager::CJobInfoMetadataReaderManager);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].args,
              (std::vector<std::string>{"qh1*qh1.example.com*7010*7012", "1234", "95", "1", "5", "0", "0"}));
    const auto query = Sim().CallsTo(c_byTime);
    ASSERT_EQ(query.size(), 1u);
    EXPECT_EQ(query[0].args[0], "5");  // subclient
    EXPECT_EQ(query[0].args[4], "1");  // data files
}

// No previous job is a quiet failure; a query that failed is raised, as it
// tells nothing about the previous job.
TEST_F(ImageCopyTest, NoPreviousJobIsAQuietFailure)
{
    const struct {
        const char* name;
        bool withFile;
        long long armed;  // 0: no fault
        const char* error;
        bool raised;
    } cases[] = {
        {"no files", false, 0, "No previous backup found.", false},
        {"files without snapshot marker", true, 0, "No previous backup found.", false},
        {"query fails", true, 7, "Error getting archive file list ArchMgr.", true},
    };
    // Without a previous job no metadata is read; only a failed list query sends a major event and
    // marks the error as already sent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        if (c.withFile)
            AddFile(100, 0, 0, 0);
        if (c.armed)
            Sim().Fail(c_byTime, 1, c.armed);
        Make(c_imageCopyRestore);
        long long jobId = 0;
        TAVError err = ctx->CheckForImageCopyTagOnJob(jobId, 0, 0);
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), c.error);
        EXPECT_EQ(err.IsAlreadySent(), c.raised);
        EXPECT_EQ(Sim().Count(sim::call::EvEvent::MajorEvent), c.raised ? 1u : 0u);
        EXPECT_EQ(Sim().Count(c_read), 0u);
    }

    // A negative job id passed with arguments 1 and 5 gives "No previous backup found." without
    // another list query.
    long long negative = -4;
    Make(c_imageCopyRestore);
    const size_t lookups = Sim().Count(c_byTime);
    EXPECT_EQ(ctx->CheckForImageCopyTagOnJob(negative, 1, 5).GetErrorStr(), "No previous backup found.");
    EXPECT_EQ(Sim().Count(c_byTime), lookups);
}

TEST_F(ImageCopyTest, FallbackContainerAndMissingTags)
{
    const struct {
        const char* name;
        unsigned long long mode;
        bool presetImageCopy;
        bool inJob;
        bool inIndex;
        long long fallbackFault;  // system error of the fallback read; 0 none
        const char* tag;
        bool imageCopy;
        std::vector<std::string> reads;
    } cases[] = {
        // clang-format off
        {"only in the index",           c_imageCopyRestore,    false, false, true,  0, "TAGI", true,
         {"OracleImageCopy RmanImageCopyTag 2", "OraImageCopyInfo/OracleImageCopy RmanImageCopyTag 1", "OraImageCopyInfo/OracleImageCopy OraDatabaseContent 1"}},
        {"nowhere",                     c_imageCopyRestore,    false, false, false, 0, "",     false,
         {"OracleImageCopy RmanImageCopyTag 2", "OraImageCopyInfo/OracleImageCopy RmanImageCopyTag 1"}},
        {"index read says no such key", c_imageCopyRestore,    false, false, true,  2, "",     false,
         {"OracleImageCopy RmanImageCopyTag 2", "OraImageCopyInfo/OracleImageCopy RmanImageCopyTag 1"}},
        {"backup keeps its flag",       c_imageCopyDataBackup, false, true,  false, 0, "TAGJ", false,
         {"OracleImageCopy RmanImageCopyTag 2"}},
        {"backup already image copy",   c_imageCopyDataBackup, true,  true,  false, 0, "TAGJ", true,
         {"OracleImageCopy RmanImageCopyTag 2", "OracleImageCopy OraDatabaseContent 2"}},
        // clang-format on
    };
    // Jobs here are passed as 95 directly, so each row exercises the tag and content reads alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        if (c.inJob)
            sim::JobMetadata().SetValue(95, c_jobContainer, c_jobFlags, "RmanImageCopyTag", "TAGJ");
        if (c.inIndex) {
            sim::JobMetadata().SetValue(95, c_indexContainer, c_indexFlags, "RmanImageCopyTag", "TAGI");
            sim::JobMetadata().SetValue(95, c_indexContainer, c_indexFlags, "OraDatabaseContent", "<idx/>");
        }
        // Arms the fallback read with the row's system error; code 2 is taken as "no such value",
        // so no tag is found and no error is raised.
        if (c.fallbackFault)
            Sim().Fail(c_read, 2, c.fallbackFault);
        Make(c.mode);
        ctx->SetImageCopyBkp(c.presetImageCopy);
        long long jobId = 95;
        TAVError err = ctx->CheckForImageCopyTagOnJob(jobId, 1, 5);
        ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
        EXPECT_EQ(ctx->GetImageCopyTag(), c.tag);
        EXPECT_EQ(ctx->IsImageCopyBkp(), c.imageCopy);
        EXPECT_EQ(Reads(), c.reads);
        // The "not an Image Copy job" line is logged exactly when no tag was found.
        EXPECT_EQ(Sim().HasLog("Tag not found, not an Image Copy job"), c.tag[0] == '\0');
    }
}

// Arming the reads with an I/O error makes both tag reads fail, which gives one major event and an
// error naming both places.
TEST_F(ImageCopyTest, DataMoverFailures)
{
    // Both tag reads fail for another reason: raised.
    Sim().Fail(c_read, 0, c_errIo);
    Make(c_imageCopyRestore);
    long long jobId = 95;
    TAVError err = ctx->CheckForImageCopyTagOnJob(jobId, 1, 5);
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Error reading ImageCopyTag from Index and RFC on Quayhost:metadata read failed.");
    EXPECT_EQ(Sim().Count(sim::call::EvEvent::MajorEvent), 1u);
    EXPECT_EQ(Sim().Count(c_read), 2u);

    // The job's own place failing is no "no such value", whatever the old
    // place says: without a tag there, raised; a tag there is taken.
    const struct {
        const char* name;
        bool inIndex;
        const char* tag;  // null: the lookup fails
    } ownPlaceFails[] = {
        {"no tag in the old place", false, nullptr},
        {"a tag in the old place", true, "TAGI"},
    };
    // A failure of the job's own read is not treated as "no such value": a tag in the index
    // container is still taken without error, and otherwise the error is raised without the "tag
    // not found" log line.
    for (const auto& c : ownPlaceFails) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        if (c.inIndex)
            sim::JobMetadata().SetValue(95, c_indexContainer, c_indexFlags, "RmanImageCopyTag", "TAGI");
        Sim().Fail(c_read, 1, c_errIo);
        Make(c_imageCopyRestore);
        err = ctx->CheckForImageCopyTagOnJob(jobId, 1, 5);
        EXPECT_EQ(ctx->GetImageCopyTag(), c.tag ? c.tag : "");
        EXPECT_EQ(ctx->IsImageCopyBkp(), c.tag != nullptr);
        if (c.tag) {
            EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
            continue;
        }
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), "Error reading ImageCopyTag from Index and RFC on Quayhost:metadata read failed.");
        EXPECT_EQ(Sim().Count(sim::call::EvEvent::MajorEvent), 1u);
        EXPECT_FALSE(Sim().HasLog("Tag not found, not an Image Copy job"));
    }

    // Content the job does not hold is no failure; content that could not be
    // read would leave a partial restore without its file list: raised.
    const struct {
        const char* name;
        int fault;
        bool fails;
    } contents[] = {
        {"content not held", c_errNoSuchKey, false},
        {"content unreadable", c_errIo, true},
    };
    // The tag comes from the job's own container and the content read fails; the content stays
    // empty and the log line appears in both rows, but only the I/O failure becomes an error and a
    // major event.
    for (const auto& c : contents) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        sim::JobMetadata().SetValue(95, c_jobContainer, c_jobFlags, "RmanImageCopyTag", "TAGJ");
        Sim().Fail(c_read, 2, c.fault);
        Make(c_imageCopyRestore);
        err = ctx->CheckForImageCopyTagOnJob(jobId, 1, 5);
        EXPECT_EQ(err.IsError(), c.fails);
        EXPECT_EQ(Sim().Count(sim::call::EvEvent::MajorEvent), c.fails ? 1u : 0u);
        EXPECT_EQ(ctx->GetImageCopyTag(), "TAGJ");
        EXPECT_EQ(ctx->GetImageCopyDbContentXml(), "");
        const std::string logged = "ImageCopy OraDatabaseContent download from Index failed. This may affect partial "
                                   "restores from Image Copy:";
        EXPECT_TRUE(Sim().HasLog(logged));
        if (c.fails) {
            EXPECT_EQ(err.GetErrorStr(), logged + "metadata read failed.");
        }
    }
}

}  // namespace
