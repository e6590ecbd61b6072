/*
 * Tests ArMgrClientAPI's archive-file queries against the simulated archive manager. SetUp adds
 * four files, all on instance 5 and fendral 2, each with a size of ten times its id. Files 101
 * (job 10, type 1), 102 (job 10, type 4) and 103 (job 11, type 6) belong to app 7, and file 104
 * (job 12, type 1) belongs to app 8. SetUp also adds one copy-precedence entry. A query answers 0
 * with results, 1 when nothing matches, and an armed failure's own value when one is set.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "armgr/ArMgrClientAPI.h"
#include "sim/SimArchiveManager.h"
#include "tests/support/SimFixture.h"

namespace {

class ArMgrClientAPITest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        auto& am = sim::ArchiveManager();
        File(101, 10, 1, "data_1", 1000).appId = 7;
        File(102, 10, 4, "log_1", 1100).appId = 7;
        File(103, 11, 6, "Not Named", 1200).appId = 7;
        File(104, 12, 1, "data_2", 1300).appId = 8;
        // Maps storage policy 4 and copy 2 to precedence 3, which CopyPrecedence reads back.
        am.SetCopyPrecedence(4, 2, 3);
    }
    // Returns a reference to the stored file, so the caller can set appId after the file is added.
    static sim::SimArchiveFile& File(int64_t id, int64_t job, int32_t type, const char* name, int64_t time)
    {
        sim::SimArchiveFile f;
        f.id = id;
        f.jobId = job;
        f.dataType = type;
        f.name = name;
        f.createTime = time;
        f.instanceId = 5;
        f.fendralId = 2;
        f.size = id * 10;
        return sim::ArchiveManager().AddFile(f);
    }
    ArMgrClientAPI m_api;
};

TEST_F(ArMgrClientAPITest, FilesOfAJob)
{
    struct Case {
        int64_t job;
        int32_t type;
        int answer;
        std::vector<uint64_t> ids;
    };
    // Job 10 holds no file of type 6, so that row answers 1 with an empty list, like the unknown
    // job 99.
    const Case cases[] = {
        {10, 1, 0, {101}}, {10, 4, 0, {102}}, {10, 6, 1, {}}, {11, 6, 0, {103}}, {99, 1, 1, {}},
    };
    for (const Case& c : cases) {
        GetArchFileListForJobArgsFD_t args;
        args.m_fendralId = 2;
        args.m_jobId = c.job;
        args.m_fileTypes.push_back(c.type);
        std::vector<GetArchFileListForJobRetFD_t> files;
        EXPECT_EQ(m_api.getArchFileListForJob(&args, &files), c.answer) << c.job << "/" << c.type;
        std::vector<uint64_t> ids;
        for (const auto& f : files)
            ids.push_back(f.m_archFileId);
        EXPECT_EQ(ids, c.ids) << c.job << "/" << c.type;
    }
    // m_fendralId is not set here, yet the call still finds file 101. Its size, 1010, is its id
    // 101 times 10.
    GetArchFileListForJobArgsFD_t args;
    args.m_jobId = 10;
    args.m_fileTypes.push_back(1);
    std::vector<GetArchFileListForJobRetFD_t> files;
    ASSERT_EQ(m_api.getArchFileListForJob(&args, &files), 0);
    EXPECT_EQ(files[0].m_name, "data_1");
    EXPECT_EQ(files[0].m_size, 1010);
    EXPECT_EQ(files[0].m_fileType, 1u);

    Sim().Fail(call::ArMgrClientAPI::getArchFileListForJob, 0, 5);
    EXPECT_EQ(m_api.getArchFileListForJob(&args, &files), 5);
}

TEST_F(ArMgrClientAPITest, FilesByTime)
{
    GetArchFileListByTimeArgs_t args;
    args.m_appId = 7;
    args.m_instanceId = 5;
    args.m_dataType = 0;
    // Of app 7's files, 101 (1000) and 102 (1100) come back, while 103, created at 1200 itself, is
    // left out. A dataType of 0 lets both type 1 and type 4 through.
    args.m_beforeTime = 1200;
    GetArchFileListByTimeRet_t ret;
    ASSERT_EQ(m_api.getArchFileListByTime(&args, &ret), 0);
    ASSERT_EQ(ret.m_files.size(), 2u);
    EXPECT_EQ(ret.m_files[0].m_archFileId, 101);
    EXPECT_EQ(ret.m_files[1].m_name, "log_1");

    args.m_dataType = 1;
    args.m_fromTime = 1000;
    // Narrowing to type 1 from time 1000 finds nothing: file 101, created exactly at 1000, is not
    // returned.
    EXPECT_EQ(m_api.getArchFileListByTime(&args, &ret), 1);
    EXPECT_TRUE(ret.m_files.empty());

    Sim().Fail(call::ArMgrClientAPI::getArchFileListByTime, 0, -3);
    EXPECT_EQ(m_api.getArchFileListByTime(&args, &ret), -3);
}

TEST_F(ArMgrClientAPITest, LastFileOfAnAppAndFilesAfterOne)
{
    GetLastAfileByAppArgs_t last;
    last.m_appId = 7;
    last.m_time = 1150;
    GetLastAfileByAppRet_t lastRet;
    // The last app-7 file before 1150 is 102, created at 1100. With a time of 900, no app-7 file
    // is old enough, so the call answers 1.
    ASSERT_EQ(m_api.getLastArchFileByApp(&last, &lastRet), 0);
    EXPECT_EQ(lastRet.m_lastArchTime, 1100);
    last.m_time = 900;
    EXPECT_EQ(m_api.getLastArchFileByApp(&last, &lastRet), 1);

    GetArchFileListForInstanceArgs_t after;
    // After file 102, with flag 1, two files come back and the second is 104 of app 8, so the list
    // crosses apps; its m_subclientId carries that file's appId 8. After 104, the last file, there
    // is nothing.
    after.m_archFileId = 102;
    after.m_flag = 1;
    GetArchFileListForInstanceRet_t afterRet;
    ASSERT_EQ(m_api.getArchFileListForInstance(&after, &afterRet), 0);
    ASSERT_EQ(afterRet.m_files.size(), 2u);
    EXPECT_EQ(afterRet.m_files[1].m_name, "data_2");
    EXPECT_EQ(afterRet.m_files[1].m_subclientId, 8);
    after.m_archFileId = 104;
    EXPECT_EQ(m_api.getArchFileListForInstance(&after, &afterRet), 1);
}

TEST_F(ArMgrClientAPITest, CopyPrecedence)
{
    ConvertCopyIdToCopyPrecedenceArgsFD_t args{4, 2};
    ConvertCopyIdToCopyPrecedenceRetFD_t ret{0};
    ASSERT_EQ(m_api.convertCopyIdToCopyPrecedence(&args, &ret), 0);
    EXPECT_EQ(ret.m_copyPrecedence, 3);
    args.m_copyId = 9;
    EXPECT_NE(m_api.convertCopyIdToCopyPrecedence(&args, &ret), 0);
    // A null argument answers 2, which differs from the nonzero answer for an unknown copy.
    EXPECT_EQ(m_api.convertCopyIdToCopyPrecedence(nullptr, &ret), 2);
}

TEST_F(ArMgrClientAPITest, ScenarioSectionsLoadFiles)
{
    // Reset drops SetUp's files, so the loaded scenario is the only content.
    Sim().Reset();
    const std::string error =
        Sim().LoadScenarioText("[archivefile]\nid = 201\njob = 20\ntype = 4\nname = log_20\ntime = 50\n"
                               "[archivefile]\nid = 202\njob = oops\n"
                               "[copyprecedence]\nstoragepolicy = 1\ncopy = 1\nprecedence = 2\n");
    // The file with a bad value is not loaded, and the load says where it is.
    EXPECT_EQ(error, "scenario:9: [archivefile] job: \"oops\" is not a whole number from 0 to 9223372036854775807");
    // The second file section was refused, so only log_20 is stored.
    ASSERT_EQ(sim::ArchiveManager().Files().size(), 1u);
    EXPECT_EQ(sim::ArchiveManager().Files()[0].name, "log_20");
    int64_t precedence = 0;
    EXPECT_TRUE(sim::ArchiveManager().FindCopyPrecedence(1, 1, precedence));
    EXPECT_EQ(precedence, 2);
}

}  // namespace
