/*
 * Checks two steps that follow a backup. One is the job-details report that UpdateBackupJobXML
 * hands to the job manager through setXmlBlob. The other is the stream metadata that
 * PostOSCLogBackupAction writes for an OSC log backup to disk and also stores as the instance's
 * lastLogDumpInfo. The fixture's Start gives the agent a context with known post-backup values
 * and, by default, a job object. The helpers read back what the simulation recorded: report texts,
 * pending reasons, the metadata file and the dump property. The table tests reset the simulation
 * and use a fresh agent per case, so recorded calls never carry over between cases.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "common/OracleProp_t.h"
#include "index/DBLogBackupData.h"
#include "index/standin/DBLogBackupDataWriterImpl.h"
#include "jobmgr/KYBkpJobClient.h"
#include "msg/JobManager/BkpJobDetailsXml.h"
#include "msg/JobManager/OracleTAVJob.h"
#include "sim/CallNames.h"
#include "tests/agent/AgentTestSupport.h"

// The job-details report handed to the job manager after a backup, and the
// stream metadata of an OSC log backup to disk.
namespace {

typedef OraBaseContext C;
typedef JobManager::BkpJobDetailsXml D;
typedef JobManager::OracleTAVJob J;
namespace call = sim::call;

// These values reappear verbatim in the expected report and metadata texts.
const char* const c_detailsVhName = "vh.example.com";
const unsigned long long c_oscLogs = C::eJmBackup | C::eJmOscDiskBackup | C::eJmLogsPhase;
const long long c_startTime = 1700000000;
// The name is "StreamMetadata_" followed by c_startTime.
const char* const c_metadataFile = "StreamMetadata_1700000000.xml";
// Pending reason id expected with the first error when a backup job raises it.
const char* const c_bkpPendingReasonId = "0x13000537";

// A context whose post-backup values are known, handed to an agent with a job object.
class JobDetailsTest : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        // The writer's LogBackup_1234 folder is expected under this temp folder.
        std::filesystem::create_directories(TempDir() + "/temp");
    }

    // With jobObject false the context is set but JobObjectInitialize is never called. A failed
    // ASSERT only returns from Start, so the calling test runs on.
    void Start(unsigned long long jobMode, bool jobObject = true)
    {
        GiveContext(agent, jobMode);
        C& ctx = Ctx(agent);
        ctx.SetVHName(c_detailsVhName);
        ctx.SetBkpLevel(KYBKPLEVEL_FULL);
        ctx.SetBackupCompletionTime(1700000123);
        ctx.SetCtrlFileBackupPiece("c-1234-20231114-00");
        ctx.SetArchFileBkpDate("2023-11-14 22:15:23");
        ctx.SetBackupStartTime(c_startTime);
        ctx.AllocateOracleProp();
        ctx.GetOracleProp()->m_dbName = "ORCL";
        if (jobObject) {
            ASSERT_EQ(agent.JobObjectInitialize(0), 0);
        }
    }
    void GiveOracleInstance() { Ctx(agent).SetInstanceForTest(new OracleInstance(c_instanceId)); }

    // The texts handed to the job manager as job details.
    std::vector<std::string> Blobs() const
    {
        std::vector<std::string> out;
        for (const auto& c : Sim().CallsTo(call::KYJobClient::setXmlBlob))
            out.push_back(c.args.front());
        return out;
    }
    // Each setPendingCause call as its first and last argument: the reason id and the text.
    std::vector<std::pair<std::string, std::string>> PendingReasons() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& c : Sim().CallsTo(call::KYJobClient::setPendingCause))
            out.emplace_back(c.args.front(), c.args.back());
        return out;
    }
    sim::Simulation& Sim() const { return sim::Simulation::Get(); }

    DBLogBackupDataWriter& Writer() { return *Ctx(agent).GetDBLogBackupWriterPtr(0, true); }
    void GiveDataServers(const std::vector<std::string>& fsParams)
    {
        std::unique_ptr<DataServerContextList> list(new DataServerContextList);
        for (const auto& p : fsParams)
            list->push_back(std::make_shared<DataServerContext>(p));
        Writer().getDataServerContextListPtr() = std::move(list);
    }
    // Returns "(missing)" when the file cannot be opened. The file is read in binary mode so the
    // bytes are compared unchanged.
    std::string MetadataFile(const std::string& name = c_metadataFile)
    {
        std::ifstream in(DBLogBackupDataWriter::Impl::Directory(Writer()) + "/" + name, std::ios::binary);
        if (!in)
            return "(missing)";
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Reads the server-side record of c_instanceId, giving "(unset)" when the property was never
    // written.
    std::string DumpInfo() const
    {
        const auto& props = sim::AppMgr().FindInstance(c_instanceId)->props;
        auto found = props.find("lastLogDumpInfo");
        return found == props.end() ? "(unset)" : found->second;
    }
    // The text is copied into a writable buffer for the agent. A null pointer is passed on as
    // null, which differs from an empty string.
    int PostOsc(const char* nextChange)
    {
        std::string text = nextChange ? nextChange : "";
        return agent.PostOSCLogBackupAction(nextChange ? &text[0] : nullptr);
    }

    TestAgent agent;
};

// ---- job-details report --------------------------------------------------

TEST_F(JobDetailsTest, ReportOfADataPhase)
{
    Start(C::eJmBackup | C::eJmDataPhase);
    // In a data phase the reported size is the context's data size.
    Ctx(agent).SetDataSize(987654321);
    char nextChange[] = "2212345";
    agent.UpdateBackupJobXML(nextChange);

    // The expected report holds a level of 1 for a full backup, offline 0, and the control-file
    // piece, the completion time, the next change and the archive-file date from Start. The size
    // 987654321 is outside the job object. The check attributes are compared as they stand.
    const std::string expected = "<message class=\"21\" number=\"117\" check=\"352321726\">"
                                 "<object field=\"8\" tag=\"8\" check=\"4148575\">"
                                 "<message class=\"21\" number=\"4\" check=\"355954293\">"
                                 "<int64 field=\"1\" tag=\"1\" check=\"5272197\">1</int64>"
                                 "<int64 field=\"2\" tag=\"2\" check=\"5490716\">0</int64>"
                                 "<string field=\"10\" tag=\"16\" check=\"9594899\">c-1234-20231114-00</string>"
                                 "<int64 field=\"11\" tag=\"20\" check=\"7740049\">1700000123</int64>"
                                 "<string field=\"12\" tag=\"21\" check=\"11159683\">2212345</string>"
                                 "<string field=\"13\" tag=\"25\" check=\"14603744\">2023-11-14 22:15:23</string>"
                                 "</message></object>"
                                 "<int64 field=\"20\" tag=\"20\" check=\"14664618\">987654321</int64>"
                                 "</message>";
    EXPECT_EQ(Blobs(), std::vector<std::string>{expected});
    EXPECT_STREQ(agent.m_firstErr, "");
}

TEST_F(JobDetailsTest, ReportFields)
{
    // A value no field is expected to hold, so a field the getter leaves unset fails the
    // comparison.
    const int64_t none = -1;
    struct Case {
        const char* name;
        unsigned long long jobMode;
        int level;
        bool nextChange;
        bool oracleInstance;
        const char* lastBackupSize;  // instance property; null: unset
        int64_t expectedLevel;
        int64_t expectedOffline;
        int64_t expectedSize;
    } cases[] = {
        {"full online data phase", C::eJmDataPhase, KYBKPLEVEL_FULL, true, true, "55", 1, 0, 4096},
        {"no level", C::eJmDataPhase, KYBKPLEVEL_NONE, true, false, nullptr, 2, 0, 4096},
        {"incremental", C::eJmDataPhase, KYBKPLEVEL_INCR, true, false, nullptr, 2, 0, 4096},
        {"selective offline full", C::eJmDataPhase | C::eJmOffline, KYBKPLEVEL_SEL_OFFLINE_FULL, true, false, nullptr,
         2, 1, 4096},
        {"offline full", C::eJmDataPhase | C::eJmOffline, KYBKPLEVEL_FULL, false, false, nullptr, 1, 1, 4096},
        {"log phase takes the instance's last size", C::eJmLogsPhase, KYBKPLEVEL_FULL, true, true, "8589934592", 1, 0,
         8589934592},
        {"log phase, size never recorded", C::eJmLogsPhase, KYBKPLEVEL_FULL, true, true, nullptr, 1, 0, 0},
        {"log phase without an Oracle instance", C::eJmLogsPhase, KYBKPLEVEL_FULL, true, false, "77", 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty simulation, so Blobs sees only this case's report.
        Sim().Reset();
        SeedBase();
        TestAgent one;
        GiveContext(one, C::eJmBackup | c.jobMode);
        Ctx(one).SetVHName(c_detailsVhName);
        Ctx(one).SetBkpLevel(c.level);
        Ctx(one).SetDataSize(4096);
        if (c.oracleInstance)
            Ctx(one).SetInstanceForTest(new OracleInstance(c_instanceId));
        if (c.lastBackupSize)
            InstanceRecord().Set("lastBackupSize", c.lastBackupSize);
        ASSERT_EQ(one.JobObjectInitialize(0), 0);
        char nextChange[] = "881";
        // A null next change must leave the job object's next-change field unset.
        one.UpdateBackupJobXML(c.nextChange ? nextChange : nullptr);

        const std::vector<std::string> blobs = Blobs();
        ASSERT_EQ(blobs.size(), 1u);
        D report;
        ASSERT_EQ(report.unserialize(blobs[0]), 0) << blobs[0];
        // The Oracle job is nested as an object field of the report and is found by its field, tag
        // and checks.
        const CNMessageBase* job =
            report.getObject(D::c_oracleJobField, D::c_oracleJobTag, D::c_classCheck, D::c_oracleJobCheck);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->getMessageClass(), J::c_class);
        EXPECT_EQ(job->getMessageNumber(), J::c_number);
        int64_t level = none, offline = none;
        job->getint64ByRef(J::c_levelField, J::c_levelTag, level, J::c_classCheck, J::c_levelCheck);
        job->getint64ByRef(J::c_offlineField, J::c_offlineTag, offline, J::c_classCheck, J::c_offlineCheck);
        EXPECT_EQ(level, c.expectedLevel);
        EXPECT_EQ(offline, c.expectedOffline);
        EXPECT_EQ(job->isSet(J::c_nextChangeField), c.nextChange);
        int64_t size = none;
        // The size sits on the report itself, not on the nested job.
        report.getint64ByRef(D::c_sizeField, D::c_sizeTag, size, D::c_classCheck, D::c_sizeCheck);
        EXPECT_EQ(size, c.expectedSize);
        EXPECT_STREQ(one.m_firstErr, "");
    }
}

TEST_F(JobDetailsTest, ReportIsNeverAFailure)
{
    struct Case {
        const char* name;
        bool jobObject;
        sim::CallName fault;
    } cases[] = {
        {"the job manager refuses the text", true, call::KYJobClient::setXmlBlob},
        {"the instance's size cannot be read", true, call::Instance::getLastBackupSize},
        {"no job object", false, call::Instance::getLastBackupSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        SeedBase();
        TestAgent one;
        GiveContext(one, C::eJmBackup | C::eJmLogsPhase);
        Ctx(one).SetVHName(c_detailsVhName);
        Ctx(one).SetInstanceForTest(new OracleInstance(c_instanceId));
        InstanceRecord().Set("lastBackupSize", "123");
        if (c.jobObject) {
            ASSERT_EQ(one.JobObjectInitialize(0), 0);
        }
        Sim().Fail(c.fault);
        // The log count is taken before the call, so any line the report writes would show as an
        // increase even when a call fails.
        const size_t logs = Sim().Logs().size();
        one.UpdateBackupJobXML(nullptr);
        EXPECT_EQ(Sim().Logs().size(), logs) << "the report writes no log line";
        EXPECT_STREQ(one.m_firstErr, "");
        // A refused report raises no pending reason and sets no first error.
        EXPECT_TRUE(PendingReasons().empty());
        EXPECT_EQ(Blobs().size(), c.jobObject ? 1u : 0u);
    }
}

// ---- OSC log-backup stream metadata --------------------------------------

TEST_F(JobDetailsTest, StreamMetadataFile)
{
    Start(c_oscLogs);
    GiveOracleInstance();
    // Only the first server's parameters appear in the streams below; the second server is not
    // written.
    GiveDataServers({"mount=/disk1;host=ma1", "mount=/disk2"});
    // Walk order 7, 9, 7: two streams, the first with two pieces in walk order.
    agent.m_pieceStore.AddPiece("arch_1_a", {1, 101, 7}, 4, 1000);
    agent.m_pieceStore.AddPiece("arch_2_b", {1, 202, 9}, 4, 2000);
    // 0xfffffff0 is the piece's second id part. It is written unsigned as 4294967280, while the
    // stream key uses the signed third part.
    agent.m_pieceStore.AddPiece("arch_3_c", {1, 0xfffffff0u, 7}, 4, 3000);

    EXPECT_EQ(PostOsc("2212345"), 0);

    // The database part holds the context's database name, the completion time, the control-file
    // piece, the archive-file date and the next change passed to PostOsc.
    const std::string database = "<message class=\"22\" number=\"674\">"
                                 "<string field=\"1\" tag=\"1\">ORCL</string>"
                                 "<int64 field=\"2\" tag=\"2\">0</int64>"
                                 "<int64 field=\"4\" tag=\"4\">1700000123</int64>"
                                 "<string field=\"5\" tag=\"5\">c-1234-20231114-00</string>"
                                 "<string field=\"6\" tag=\"6\">2023-11-14 22:15:23</string>"
                                 "<string field=\"7\" tag=\"7\">2212345</string>"
                                 "</message>";
    // The streams come in the order their keys first appear, 7 then 9. Within a stream the pieces
    // keep their walk order, and every stream carries the first server's parameters and the start
    // time 1700000000.
    const std::string expected = "<message class=\"22\" number=\"675\">"
                                 "<object field=\"1\" tag=\"1\">" +
                                 database +
                                 "</object>"
                                 "<objects field=\"2\" tag=\"2\">"
                                 "<message class=\"22\" number=\"677\">"
                                 "<int64 field=\"1\" tag=\"1\">7</int64>"
                                 "<objects field=\"2\" tag=\"2\">"
                                 "<message class=\"22\" number=\"676\"><string field=\"1\" tag=\"1\">arch_1_a</string>"
                                 "<int64 field=\"2\" tag=\"2\">101</int64></message>"
                                 "<message class=\"22\" number=\"676\"><string field=\"1\" tag=\"1\">arch_3_c</string>"
                                 "<int64 field=\"2\" tag=\"2\">4294967280</int64></message>"
                                 "</objects>"
                                 "<string field=\"3\" tag=\"3\">mount=/disk1;host=ma1</string>"
                                 "<int64 field=\"4\" tag=\"4\">1700000000</int64>"
                                 "</message>"
                                 "<message class=\"22\" number=\"677\">"
                                 "<int64 field=\"1\" tag=\"1\">9</int64>"
                                 "<objects field=\"2\" tag=\"2\">"
                                 "<message class=\"22\" number=\"676\"><string field=\"1\" tag=\"1\">arch_2_b</string>"
                                 "<int64 field=\"2\" tag=\"2\">202</int64></message>"
                                 "</objects>"
                                 "<string field=\"3\" tag=\"3\">mount=/disk1;host=ma1</string>"
                                 "<int64 field=\"4\" tag=\"4\">1700000000</int64>"
                                 "</message>"
                                 "</objects>"
                                 "</message>";
    EXPECT_EQ(MetadataFile(), expected);
    // The same database text is stored on the instance as lastLogDumpInfo.
    EXPECT_EQ(DumpInfo(), database);
    EXPECT_STREQ(agent.m_firstErr, "");
}

TEST_F(JobDetailsTest, StreamKeysAndFileName)
{
    // The key is the id's third part as a signed 32-bit number; the file is
    // named after the low 32 bits of the start time, signed.
    Start(c_oscLogs);
    GiveOracleInstance();
    // 0x1fffffffe is 8589934590. Its low 32 bits, 0xfffffffe, read as signed give -2, hence
    // StreamMetadata_-2.xml, while the stream's field 4 keeps the full 64-bit value.
    Ctx(agent).SetBackupStartTime(0x1fffffffeLL);
    // The third part 0xffffffff read as signed is -1. Both pieces share it, so they form one
    // stream with two pieces.
    agent.m_pieceStore.AddPiece("p1", {0, 1, 0xffffffffu}, 4, 1);
    agent.m_pieceStore.AddPiece("p2", {0, 2, 0xffffffffu}, 4, 1);

    EXPECT_EQ(PostOsc(nullptr), 0);
    CNMessageBase metadata(22, 675);
    ASSERT_EQ(metadata.unserialize(MetadataFile("StreamMetadata_-2.xml")), 0);
    const CNMessageList* streams = metadata.getlistobject(2, 2);
    ASSERT_NE(streams, nullptr);
    ASSERT_EQ(streams->size(), 1u);
    EXPECT_EQ((*streams)[0].getint64(1), -1);
    EXPECT_EQ((*streams)[0].getint64(4), 0x1fffffffeLL);
    EXPECT_EQ((*streams)[0].getlistobject(2, 2)->size(), 2u);
}

TEST_F(JobDetailsTest, StreamMetadataOptionalParts)
{
    struct Case {
        const char* name;
        const char* nextChange;
        // The list flag tells a missing list from an empty one; dataServers is used only when the
        // list flag is set.
        std::vector<std::string> dataServers;  // none: the writer holds no list
        bool list;
        bool nextChangeSet;
        std::string fsParams;
    } cases[] = {
        {"no next change", nullptr, {"fs=a"}, true, false, "fs=a"},
        {"empty next change", "", {"fs=a"}, true, false, "fs=a"},
        {"no data server list", "5", {}, false, true, ""},
        {"empty data server list", "5", {}, true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        SeedBase();
        TestAgent one;
        GiveContext(one, c_oscLogs);
        Ctx(one).SetBackupStartTime(c_startTime);
        Ctx(one).SetInstanceForTest(new OracleInstance(c_instanceId));
        DBLogBackupDataWriter& writer = *Ctx(one).GetDBLogBackupWriterPtr(0, true);
        if (c.list) {
            std::unique_ptr<DataServerContextList> list(new DataServerContextList);
            for (const auto& p : c.dataServers)
                list->push_back(std::make_shared<DataServerContext>(p));
            writer.getDataServerContextListPtr() = std::move(list);
        }
        one.m_pieceStore.AddPiece("p", {0, 3, 4}, 4, 1);
        std::string text = c.nextChange ? c.nextChange : "";
        EXPECT_EQ(one.PostOSCLogBackupAction(c.nextChange ? &text[0] : nullptr), 0);

        std::ifstream in(DBLogBackupDataWriter::Impl::Directory(writer) + "/" + c_metadataFile);
        std::ostringstream xml;
        xml << in.rdbuf();
        CNMessageBase metadata(22, 675);
        ASSERT_EQ(metadata.unserialize(xml.str()), 0) << xml.str();
        const CNMessageBase* database = metadata.getObject(1, 1);
        ASSERT_NE(database, nullptr);
        EXPECT_EQ(database->isSet(7), c.nextChangeSet);
        // These database fields are expected on every row, even though this context was given no
        // database name or backup times.
        for (uint32_t always : {1u, 2u, 4u, 5u, 6u})
            EXPECT_TRUE(database->isSet(always)) << always;
        const CNMessageBase& stream = metadata.getlistobject(2, 2)->front();
        EXPECT_TRUE(stream.isSet(3));
        EXPECT_EQ(stream.getstring(3, 3), c.fsParams);
    }
}

TEST_F(JobDetailsTest, NothingToDo)
{
    struct Case {
        const char* name;
        unsigned long long jobMode;
        bool context;
        bool pieces;
        bool writer;
        const char* log;
    } cases[] = {
        {"no context", c_oscLogs, false, true, true, nullptr},
        {"not an OSC log backup to disk", C::eJmBackup | C::eJmLogsPhase, true, true, true, nullptr},
        {"not the logs phase", C::eJmBackup | C::eJmOscDiskBackup, true, true, true, nullptr},
        {"no pieces", c_oscLogs, true, false, true, "Empty backup piece list during OSC log backup to disk"},
        {"no log-backup data writer", c_oscLogs, true, true, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        SeedBase();
        // A temporary path too long for the writer's directory leaves it unmade.
        const std::string longTemp = TempDir() + "/" + std::string(5000, 't');
        // The variable is set before the agent is built, so that this agent's writer sees the long
        // path.
        if (!c.writer)
            setenv("ORA_TEMP_DIR", longTemp.c_str(), 1);
        TestAgent one;
        if (c.context) {
            GiveContext(one, c.jobMode);
            Ctx(one).SetBackupStartTime(c_startTime);
            Ctx(one).SetInstanceForTest(new OracleInstance(c_instanceId));
        }
        if (c.pieces)
            one.m_pieceStore.AddPiece("p", {0, 3, 4}, 4, 1);
        const size_t logs = Sim().Logs().size();
        EXPECT_EQ(one.PostOSCLogBackupAction(nullptr), 0);
        // The variable is set back right after the call, so later cases and tests use the normal
        // temp folder.
        setenv("ORA_TEMP_DIR", (TempDir() + "/temp").c_str(), 1);
        if (c.log) {
            EXPECT_TRUE(Sim().HasLog(c.log));
        } else {
            EXPECT_EQ(Sim().Logs().size(), logs);
        }
        // Neither the writer nor the instance update may be reached in any of these cases.
        EXPECT_EQ(Sim().Count(call::DBLogBackupDataWriter::writeMetadata), 0u);
        EXPECT_EQ(Sim().Count(call::Instance::setLastLogDumpInfo), 0u);
        EXPECT_FALSE(std::filesystem::exists(TempDir() + "/temp/LogBackup_1234/" + c_metadataFile));
        EXPECT_STREQ(one.m_firstErr, "");
    }
}

// A metadata folder that the writer will not use fails the step with the
// writer's reason, the folder's name shown once in the first error.
TEST_F(JobDetailsTest, AMetadataFolderTheWriterRefusesIsNamedWithItsReason)
{
    // The temp folder's name holds a newline, which the writer is expected to refuse.
    const std::string temp = TempDir() + "/te\nmp";
    const std::string folder = temp + "/LogBackup_1234";
    ASSERT_EQ(::mkdir(temp.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // mkdir's mode is reduced by the umask, so chmod sets the folder's mode exactly.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ::setenv("ORA_TEMP_DIR", temp.c_str(), 1);
    Start(c_oscLogs);
    GiveOracleInstance();
    agent.m_pieceStore.AddPiece("p", {0, 3, 4}, 4, 1);

    EXPECT_EQ(PostOsc("5"), -1);
    // The newline is expected to be shown as the escape \x0A in the message.
    const std::string shown = TempDir() + "/te\\x0Amp/LogBackup_1234";
    EXPECT_NE(std::string(agent.m_firstErr)
                  .find("cannot use folder [" + shown + "]: " + shown + " holds a control character"),
              std::string::npos)
        << agent.m_firstErr;
    // The refusal happens before anything is written into the folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(JobDetailsTest, WriterFailureStillUpdatesTheInstance)
{
    Start(c_oscLogs);
    GiveOracleInstance();
    agent.m_pieceStore.AddPiece("p", {0, 3, 4}, 4, 1);
    // Only the metadata write fails; the instance update that follows is still expected.
    Sim().Fail(call::DBLogBackupDataWriter::writeMetadata);

    // The step fails with -1 even though the instance was updated.
    EXPECT_EQ(PostOsc("5"), -1);
    EXPECT_EQ(MetadataFile(), "(missing)");
    EXPECT_NE(DumpInfo(), "(unset)");
    EXPECT_NE(std::string(agent.m_firstErr).find("data server refused metadata file [" + std::string(c_metadataFile)),
              std::string::npos)
        << agent.m_firstErr;
    ASSERT_EQ(PendingReasons().size(), 1u);
    // The job object stands, so the first error is raised once, with the backup pending id and the
    // same text.
    EXPECT_EQ(PendingReasons()[0], std::make_pair(std::string(c_bkpPendingReasonId), std::string(agent.m_firstErr)));
}

TEST_F(JobDetailsTest, InstanceForTheLastLogDump)
{
    struct Case {
        const char* name;
        bool contextInstance;
        // The kind set on the server's record decides whether the application id lookup yields an
        // Oracle instance.
        int serverAppType;  // the subclient's instance on the server
        sim::CallName fault;
        bool armFault;
        bool updated;
        const char* log;
    } cases[] = {
        {"the context's Oracle instance", true, KY_APPTYPE_ORACLE, call::Instance::setLastLogDumpInfo, false, true,
         nullptr},
        {"looked up through the application id", false, KY_APPTYPE_ORACLE, call::Instance::setLastLogDumpInfo, false,
         true, nullptr},
        {"the application id leads to another kind", false, KY_APPTYPE_SAP_HANA, call::ApplicationId::getInstance,
         false, false, "Failed to lookup varnhub for updating Log backup SLA "},
        {"the lookup fails", false, KY_APPTYPE_ORACLE, call::ApplicationId::getInstance, true, false,
         "Failed to lookup varnhub for updating Log backup SLA "},
        {"the instance refuses the update", true, KY_APPTYPE_ORACLE, call::Instance::setLastLogDumpInfo, true, false,
         "Failed to update SLA property "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        SeedBase();
        // Changed after SeedBase, so the lookup sees this case's kind.
        InstanceRecord().appType = c.serverAppType;
        TestAgent one;
        GiveContext(one, c_oscLogs);
        Ctx(one).SetBackupStartTime(c_startTime);
        if (c.contextInstance)
            Ctx(one).SetInstanceForTest(new OracleInstance(c_instanceId));
        one.m_pieceStore.AddPiece("p", {0, 3, 4}, 4, 1);
        if (c.armFault)
            Sim().Fail(c.fault);
        // The step returns 0 and sets no first error, whether or not the instance was updated.
        EXPECT_EQ(one.PostOSCLogBackupAction(nullptr), 0);
        const auto& props = InstanceRecord().props;
        EXPECT_EQ(props.count("lastLogDumpInfo") == 1, c.updated);
        if (c.log) {
            EXPECT_TRUE(Sim().HasLog(c.log));
        }
        EXPECT_STREQ(one.m_firstErr, "");
        // The metadata is written once in every case, so a failed instance update does not stop
        // the write.
        EXPECT_EQ(Sim().Count(call::DBLogBackupDataWriter::writeMetadata), 1u);
    }
}

}  // namespace
