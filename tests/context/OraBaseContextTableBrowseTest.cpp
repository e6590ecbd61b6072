/*
 * Tests how a table restore's browse finds its tables. GetBrowsePath builds a request from the
 * task's source and filter paths and the instance's SID and version, and sends it through
 * IdxBrowseClient::Initialize. On a version-1 index server it then looks the paths up in batches
 * through FetchIndexInfo; on version 2 the answer comes without FetchIndexInfo::init. Results land
 * in the TableRestoreOptions tables and tablespaces and in the tablespace dependency graph. Each
 * test seeds the simulation, builds the restore with TableRestore, and checks the recorded call
 * arguments, logs and filled options. The last tests drive FetchIndexInfoCallBack and
 * InsertTableSpaceInGraph directly, comparing the graph against ReferenceInsert on random input.
 */
#include <random>
#include <string>
#include <vector>

#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "common/TaskOptionIds.h"
#include "context/IndexPaths.h"
#include "index/FetchIndexInfoResp.h"
#include "oracle/OraHelpers.h"
#include "sim/CallNames.h"
#include "sim/SimIndex.h"
#include "sim/Simulation.h"
#include "tests/context/RestoreTestSupport.h"
#include "tests/support/ReadAnswers.h"

namespace orabasecontexttablebrowsetest {

using namespace taskopt::tablerestore;
using readanswer::c_failed;
using readanswer::c_notSet;

namespace {

// A restore in its data-restore phase that is also a table restore, the mode every browse here
// runs in.
const unsigned long long c_browsedTableRestore = C::eJmRestore | C::eJmDataRestorePhase | C::eJmTableRestore;

const uint64_t c_moverClientId = 9;
// Passed unchanged as the first FetchIndexInfo::init argument and logged as QHHost.
const char* const c_moverHost = "qh1*qh1.example.com*7010*7012";
// The path-list kinds under which Task().AddPath stores the tables to restore and the paths to
// filter out.
const int32_t c_sourcePaths = 1;
const int32_t c_filterPaths = 3;

// A read of the browse armed to fail (the browse ends naming it) or to answer
// that the value is not set.
struct ArmedBrowseRead {
    const char* name;
    const sim::CallName& call;
    // c_failed or c_notSet, the two answers readanswer offers for an armed read.
    long long answer;
    const char* failure;  // null: the browse goes on
};

class TableBrowseTest : public RestoreFixture {
protected:
    void SetUp() override
    {
        RestoreFixture::SetUp();
        SeedBrowse();
    }
    // The source instance's version and SID, and the data mover's client.
    void SeedBrowse()
    {
        InstanceRecord().Set("oracleVersion", "19.0.0.0").Set("oracleSid", "ORCL");
        sim::AppMgr().AddClient(c_moverClientId, "qh1", "qh1.example.com");
    }
    // A fresh simulation for the next row of a table, seeded as SetUp seeds it.
    void ReseedBrowse()
    {
        // Reset drops all records, calls and faults, so SeedBase and SeedBrowse must rebuild what
        // SetUp gave; call counts then start from zero for each case.
        Sim().Reset();
        SeedBase();
        SeedBrowse();
    }

    // A table restore of the given tables, as the auxiliary-instance loader leaves it.
    RestoreContext& TableRestore(const std::vector<std::string>& sources)
    {
        for (const std::string& path : sources)
            Task().AddPath(c_jobId, c_sourcePaths, path);
        // The mover option names the client that SeedBrowse adds, so version-1 lookups go through
        // that host.
        Task().SetOption(c_jobId, c_optMoverClient, std::to_string(c_moverClientId));
        RestoreContext& rc = MakeRestore(c_browsedTableRestore);
        rc.SetInstanceForTest(new OracleInstance(c_instanceId));
        rc.SetTableRestoreOptions(new TableRestoreOptions());
        return rc;
    }

    // The version decides the path: 1 goes on to FetchIndexInfo, 2 does not.
    sim::SimIndexServer& Server(int version) { return sim::Index().AddServer(c_moverClientId, c_moverHost, version); }

    static std::vector<std::string> Tables(RestoreContext& rc)
    {
        std::vector<std::string> out;
        for (const TableInfo& info : rc.GetTableRestoreOptions()->m_tables)
            out.push_back(info.m_userName + ":" + info.m_tableNames);
        return out;
    }
    static std::vector<std::string> Tablespaces(RestoreContext& rc)
    {
        const auto& list = rc.GetTableRestoreOptions()->m_tablespaces;
        return std::vector<std::string>(list.begin(), list.end());
    }
    static std::vector<std::string> Split(const std::string& text)
    {
        std::vector<std::string> out;
        size_t start = 0;
        // start is moved past each ';' inside the find call, so "a;b" yields "a" then, after the
        // loop, "b"; text with no ';' yields itself, and empty text yields one empty element.
        for (size_t at = text.find(';'); at != std::string::npos; at = text.find(';', start = at + 1))
            out.push_back(text.substr(start, at - start));
        out.push_back(text.substr(start));
        return out;
    }
};

TEST_F(TableBrowseTest, BrowseRequestNamesTheTablesTheirParentsAndTheDependencies)
{
    Server(2);
    RestoreContext& rc = TableRestore({"/ORCL/SCOTT/EMP"});
    Task().AddPath(c_jobId, c_filterPaths, "/ORCL/SCOTT/EMP_HIST");
    rc.GetBrowsePath();
    const std::vector<sim::CallRecord> calls = Sim().CallsTo(sim::call::IdxBrowseClient::Initialize);
    ASSERT_EQ(calls.size(), 1u);
    // client, instance, subclient, backup set, data mover, browse value, paths, filters
    EXPECT_EQ(calls[0].args[0], "2");
    EXPECT_EQ(calls[0].args[1], "7");
    EXPECT_EQ(calls[0].args[2], "-1");
    EXPECT_EQ(calls[0].args[4], "9");
    EXPECT_EQ(calls[0].args[5], "2000");
    // Each source table goes out in slash and backslash form under /TblView, and its owner goes
    // out in both forms too. The dependency root for SID ORCL and its recursive wildcard follow,
    // also in both forms, eight paths for one table.
    EXPECT_EQ(
        Split(calls[0].args[6]),
        (std::vector<std::string>{"/TblView/ORCL/SCOTT/EMP", "\\TblView\\ORCL\\SCOTT\\EMP", "\\TblView\\ORCL\\SCOTT",
                                  "/TblView/ORCL/SCOTT", "/+TblSpaceDep+/ORCL", "\\+TblSpaceDep+\\ORCL",
                                  "\\+TblSpaceDep+\\ORCL\\**\\*", "/+TblSpaceDep+/ORCL/**/*"}));
    // Filters go out in both separator forms but without the /TblView prefix.
    EXPECT_EQ(Split(calls[0].args[7]), (std::vector<std::string>{"/ORCL/SCOTT/EMP_HIST", "\\ORCL\\SCOTT\\EMP_HIST"}));
    // A task without a subclient is given -1 as well.
    EXPECT_EQ(Sim().CallsTo(sim::call::EvRstTask::setSubclientId).at(0).args.at(1), "-1");
}

TEST_F(TableBrowseTest, RequestDetailsFollowTheTask)
{
    struct {
        const char* name;
        const char* version;
        long long subclient;
        const char* mover;
        size_t paths;
        const char* subclientSent;
        const char* moverSent;
    } cases[] = {
        {"old Oracle, subclient, no mover", "10.2.0.5", 5, "", 4, "5", "0"},
        {"unreadable version", nullptr, 5, "9", 4, "5", "9"},
    };
    for (const auto& c : cases) {
        Sim().Reset();
        sim::AppMgr().AddClient(c_clientId, "cl1", "cl1.example.com");
        sim::AppMgr().AddInstance(c_instanceId, c_clientId, KY_APPTYPE_ORACLE, "orcl").Set("oracleSid", "ORCL");
        // A null version leaves the property unset, which the browse treats like a version below
        // 11.2.
        if (c.version)
            sim::AppMgr().FindInstance(c_instanceId)->Set("oracleVersion", c.version);
        Server(2);
        Task().SetId(c_jobId, "subclientId", c.subclient);
        RestoreContext& rc = TableRestore({"/ORCL/SCOTT/EMP"});
        // Overwrites the mover that TableRestore set, so each case sends its own.
        Task().SetOption(c_jobId, c_optMoverClient, c.mover);
        rc.GetBrowsePath();
        const std::vector<sim::CallRecord> calls = Sim().CallsTo(sim::call::IdxBrowseClient::Initialize);
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(Split(calls[0].args[6]).size(), c.paths) << c.name;
        EXPECT_EQ(calls[0].args[2], c.subclientSent) << c.name;
        EXPECT_EQ(calls[0].args[4], c.moverSent) << c.name;
        EXPECT_EQ(Sim().Count(sim::call::EvRstTask::setSubclientId), 0u) << c.name;
        EXPECT_TRUE(Sim().HasLog("is less than [11.2]")) << c.name;
    }
}

// The request's SID and data-mover reads, failed and not set. A failed read
// ends the browse naming what it read; not set, the SID is empty in the
// dependency paths and the request names no data mover.
TEST_F(TableBrowseTest, RequestReadsFailedOrNotSet)
{
    struct Case {
        ArmedBrowseRead read;  // without a failure the request goes out
        const char* dependencies;
        const char* mover;
    };
    // clang-format off
    const Case cases[] = {
        {{"SID failed",         sim::call::OracleInstance::getOracleSid,   c_failed, "Query of instance property [getOracleSid] failed."}, nullptr, nullptr},
        {{"SID not set",        sim::call::OracleInstance::getOracleSid,   c_notSet, nullptr}, "/+TblSpaceDep+/", "9"},
        {{"data mover failed",  sim::call::EvRstTask::getStringOption,     c_failed, "Query of restore option [index data mover] failed."}, nullptr, nullptr},
        {{"data mover not set", sim::call::EvRstTask::getStringOption,     c_notSet, nullptr}, "/+TblSpaceDep+/ORCL", "0"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const ArmedBrowseRead& read = c.read;
        SCOPED_TRACE(read.name);
        ReseedBrowse();
        Server(2);
        RestoreContext& rc = TableRestore({"/ORCL/SCOTT/EMP"});
        // Arms only the next call of the read, one past those already made during setup;
        // ExpectArmedFaultsFired then checks that the browse reached it.
        Sim().Fail(read.call, static_cast<int>(Sim().Count(read.call)) + 1, read.answer);
        const TAVError err = rc.GetBrowsePath();
        SimFixture::ExpectArmedFaultsFired();
        if (read.failure) {
            ASSERT_TRUE(err.IsError());
            EXPECT_EQ(err.GetErrorStr(), read.failure);
            // A failed read ends the browse before any request is sent.
            EXPECT_EQ(Sim().Count(sim::call::IdxBrowseClient::Initialize), 0u);
            continue;
        }
        const std::vector<sim::CallRecord> calls = Sim().CallsTo(sim::call::IdxBrowseClient::Initialize);
        ASSERT_EQ(calls.size(), 1u);
        // The fifth path is the slash-form dependency root, whose SID part is empty when the SID
        // is not set.
        EXPECT_EQ(Split(calls[0].args[6]).at(4), c.dependencies);
        EXPECT_EQ(calls[0].args[4], c.mover);
    }
}

TEST_F(TableBrowseTest, BackupSetOfATaskWithoutOneComesFromTheCommandLineSubclient)
{
    Server(2);
    // The task has no backup set, so it is taken from this command-line subclient; 321 goes both
    // to setBackupSetId and into the request.
    sim::AppMgr().AddSubclient(15, c_instanceId).Set("commandLine", "1").Set("backupSetId", "321");
    RestoreContext& rc = TableRestore({"/ORCL/SCOTT/EMP"});
    rc.GetBrowsePath();
    EXPECT_EQ(Sim().CallsTo(sim::call::EvRstTask::setBackupSetId).at(0).args.at(1), "321");
    EXPECT_EQ(Sim().CallsTo(sim::call::IdxBrowseClient::Initialize).at(0).args.at(3), "321");
}

TEST_F(TableBrowseTest, IndexingVersion2FillsTablesTablespacesAndDependencies)
{
    Server(2);
    // Table paths are /TblView/SID/user/table/tablespace and dependency paths are
    // /+TblSpaceDep+/SID/tablespace/dependency. Tables are grouped per user in first-seen order,
    // and each dependency group lists the dependency before its tablespace.
    sim::Index()
        .AddPath("/TblView/ORCL/SCOTT/EMP/USERS")
        .AddPath("/TblView/ORCL/SCOTT/DEPT/USERS")
        .AddPath("/TblView/ORCL/HR/EMP/HRDATA")
        .AddPath("/TblView/ORCL/SCOTT/BONUS/USERS")  // not selected
        .AddPath("/+TblSpaceDep+/ORCL/USERS/TOOLS")
        .AddPath("/+TblSpaceDep+/ORCL/HRDATA/HRIDX");
    RestoreContext& rc = TableRestore({"/ORCL/SCOTT/EMP", "/ORCL/SCOTT/DEPT", "/ORCL/HR/EMP"});
    const TAVError err = rc.GetBrowsePath();
    ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
    EXPECT_EQ(Tables(rc), (std::vector<std::string>{"SCOTT:EMP,DEPT", "HR:EMP"}));
    EXPECT_EQ(Tablespaces(rc), (std::vector<std::string>{"USERS", "HRDATA"}));
    EXPECT_EQ(rc.TablespaceGraph(), (std::vector<std::string>{"TOOLS,USERS", "HRIDX,HRDATA"}));
    // Version 2 never opens a FetchIndexInfo session.
    EXPECT_EQ(Sim().Count(sim::call::FetchIndexInfo::init), 0u);
}

TEST_F(TableBrowseTest, IncompleteVersion2ResponseIsReportedTwice)
{
    // The server answers with the response type that this test expects to be treated as
    // incomplete.
    Server(2).SetResponseType(1);
    sim::Index().AddPath("/TblView/ORCL/SCOTT/EMP/USERS");
    RestoreContext& rc = TableRestore({"/ORCL/SCOTT/EMP"});
    const TAVError err = rc.GetBrowsePath();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(
        err.GetErrorStr().rfind("Browsing Index data for list of tables selected resulted in incomplete response:[", 0),
        0u)
        << err.GetErrorStr();
    EXPECT_TRUE(err.IsAlreadySent());
    const std::vector<sim::CallRecord> raised = Sim().CallsTo(sim::call::EvEvent::MajorEvent);
    // Two major events are raised and the error is marked already sent; the first event carries
    // the lookup-failed message ID.
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0].args[0], sim::Hex(idxpath::c_evLookupFailed));
    EXPECT_TRUE(Sim().HasLog("Invalid response."));
}

TEST_F(TableBrowseTest, FilterPathsDropWholeComponentsOnly)
{
    Server(2);
    sim::Index()
        .AddPath("/TblView/ORCL/SCOTT/EMP/USERS")
        .AddPath("/TblView/ORCL/SCOTT/EMP2/USERS2")
        .AddPath("/TblView/ORCL/SCOTT/DEPT/USERS");
    RestoreContext& rc = TableRestore({"/ORCL/SCOTT/EMP", "/ORCL/SCOTT/EMP2", "/ORCL/SCOTT/DEPT"});
    // The filter drops EMP but keeps EMP2, so matching is by whole path components; USERS stays
    // because DEPT still uses it, after USERS2 in first-seen order.
    Task().AddPath(c_jobId, c_filterPaths, "/ORCL/SCOTT/EMP");
    ASSERT_FALSE(rc.GetBrowsePath().IsError());
    EXPECT_EQ(Tables(rc), (std::vector<std::string>{"SCOTT:EMP2,DEPT"}));
    EXPECT_EQ(Tablespaces(rc), (std::vector<std::string>{"USERS2", "USERS"}));
    EXPECT_TRUE(Sim().HasLog("Path /TblView/ORCL/SCOTT/EMP/USERS is filtered from Browse"));
}

TEST_F(TableBrowseTest, EscapedSeparatorsInTableNamesAreRestoredAfterTheLookup)
{
    Server(2);
    // By the expected result, ~ky# in a table name stands for '/' and ^ky# for '\', and the names
    // are turned back only after the lookup.
    sim::Index().AddPath("/TblView/ORCL/SCOTT/A~ky#B/USERS").AddPath("/TblView/ORCL/SCOTT/X^ky#Y~ky#Z/USERS");
    RestoreContext& rc = TableRestore({"/ORCL/SCOTT/A~ky#B", "/ORCL/SCOTT/X^ky#Y~ky#Z"});
    ASSERT_FALSE(rc.GetBrowsePath().IsError());
    EXPECT_EQ(Tables(rc), (std::vector<std::string>{"SCOTT:A/B,X\\Y/Z"}));
}

class IndexV1Test : public TableBrowseTest {
protected:
    void SetUp() override
    {
        TableBrowseTest::SetUp();
        SeedIndex();
    }
    // A version-1 index server holding two tables on USERS, which depends on TOOLS.
    void SeedIndex()
    {
        sim::SimIndexServer& server = Server(1);
        // The last subclient ID and subclient name show up in the init arguments and the log. A
        // batch size of 2 splits the paths, so the repeated DEPT arrives in a later batch.
        server.lastSubclientId = 11;
        server.subclient = "default";
        server.SetBatch(2);
        sim::Index()
            .AddPath("/TblView/ORCL/SCOTT/EMP/USERS")
            .AddPath("/TblView/ORCL/SCOTT/DEPT/USERS")
            .AddPath("/TblView/ORCL/SCOTT/DEPT/USERS")  // again in a later batch
            .AddPath("/+TblSpaceDep+/ORCL/USERS/TOOLS");
    }
};

TEST_F(IndexV1Test, LookupThroughTheDataMoverInBatches)
{
    // The browse-from time is passed through to FetchIndexInfo::init.
    Task().SetId(c_jobId, "browseFromTime", 1500);
    Task().SetId(c_jobId, "srcAppType", KY_APPTYPE_ORACLE);
    RestoreContext& rc = TableRestore({"/ORCL/SCOTT/EMP", "/ORCL/SCOTT/DEPT"});
    const TAVError err = rc.GetBrowsePath();
    ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
    EXPECT_EQ(Tables(rc), (std::vector<std::string>{"SCOTT:EMP,DEPT"}));
    EXPECT_EQ(Tablespaces(rc), (std::vector<std::string>{"USERS"}));
    EXPECT_EQ(rc.TablespaceGraph(), (std::vector<std::string>{"TOOLS,USERS"}));
    EXPECT_TRUE(Sim().HasLog("skipping table DEPT from the list as already added "));
    const std::vector<sim::CallRecord> init = Sim().CallsTo(sim::call::FetchIndexInfo::init);
    ASSERT_EQ(init.size(), 1u);
    // Host, last subclient ID and browse-from time appear in this order among the init arguments.
    EXPECT_EQ(init[0].args, (std::vector<std::string>{c_moverHost, "1", "11", "1500", "22", "0x18040", "1"}));
    // Six queried paths are the two tables in both separator forms plus the dependency root in
    // both forms.
    EXPECT_EQ(Sim().CallsTo(sim::call::FetchIndexInfo::lookup).at(0).args.at(0), "6");
    EXPECT_TRUE(Sim().HasLog("QHHost = qh1*qh1.example.com*7010*7012 subclient = default lastSubclientId =11"));
}

// The index query reads the version and SID again when the Oracle properties
// lack them: failed, the lookup ends naming the property; not set, no
// dependency of the tablespaces is asked for (no version) or found (no SID).
TEST_F(IndexV1Test, QueryReadsFailedOrNotSet)
{
    struct Case {
        ArmedBrowseRead read;  // without a failure the tables are found
        const char* queries;   // how many paths the lookup asks for
    };
    // clang-format off
    const Case cases[] = {
        {{"version failed",  sim::call::OracleInstance::getOracleVersion, c_failed, "Query of instance property [getOracleVersion] failed."}, nullptr},
        {{"version not set", sim::call::OracleInstance::getOracleVersion, c_notSet, nullptr}, "4"},
        {{"SID failed",      sim::call::OracleInstance::getOracleSid,     c_failed, "Query of instance property [getOracleSid] failed."}, nullptr},
        {{"SID not set",     sim::call::OracleInstance::getOracleSid,     c_notSet, nullptr}, "6"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const ArmedBrowseRead& read = c.read;
        SCOPED_TRACE(read.name);
        ReseedBrowse();
        SeedIndex();
        RestoreContext& rc = TableRestore({"/ORCL/SCOTT/EMP", "/ORCL/SCOTT/DEPT"});
        // The browse request reads each once before the index query does.
        Sim().Fail(read.call, static_cast<int>(Sim().Count(read.call)) + 2, read.answer);
        const TAVError err = rc.GetBrowsePath();
        SimFixture::ExpectArmedFaultsFired();
        ASSERT_TRUE(readanswer::EndedAsArmed(err, read.failure));
        if (read.failure) {
            EXPECT_EQ(Sim().Count(sim::call::FetchIndexInfo::lookup), 0u);
            continue;
        }
        EXPECT_EQ(Tables(rc), (std::vector<std::string>{"SCOTT:EMP,DEPT"}));
        // With no version, only the four table paths are queried; with no SID, all six go out but
        // no dependency is found.
        EXPECT_EQ(Sim().CallsTo(sim::call::FetchIndexInfo::lookup).at(0).args.at(0), c.queries);
        EXPECT_TRUE(rc.TablespaceGraph().empty());
    }
}

TEST_F(IndexV1Test, SnapshotReadsTheSnapshotMetadataCache)
{
    RestoreContext& rc = TableRestore({"/ORCL/SCOTT/EMP"});
    // Snapshot kind 1 changes the last init argument from 1 to 2.
    rc.SetSnapshotKind(1);
    ASSERT_FALSE(rc.GetBrowsePath().IsError());
    EXPECT_EQ(Sim().CallsTo(sim::call::FetchIndexInfo::init).at(0).args.at(6), "2");
}

TEST_F(IndexV1Test, Failures)
{
    struct {
        const char* name;
        sim::CallName fault;
        long long answer;
        const char* error;
        int32_t messageId;
    } cases[] = {
        {"client initialisation", sim::call::IdxBrowseClient::Initialize, 4,
         "Browse request initialize with Varnhub failed.", 0},
        {"client marked failed", sim::call::IdxBrowseClient::isInitFailed, 1,
         "Browse request initialize with Varnhub failed.", 0},
        {"no version-1 request", sim::call::IdxBrowseClient::getV1BrowseReq, 1,
         "Browse request initialize with Varnhub failed:Received empty handle.", 0},
        {"release of the data mover", sim::call::KYClient::getReleaseId, 1,
         "Error identifying release version of Quayhost [qh1].", 0},
        {"index unreachable", sim::call::FetchIndexInfo::init, 3,
         "Error establishing connecting with Quayhost for index query.", 0},
        {"lookup", sim::call::FetchIndexInfo::lookup, 3, "FetchIndexInfo::lookup() failed", idxpath::c_evLookupFailed},
    };
    for (const auto& c : cases) {
        // Only faults are cleared, not the records, so each case arms just its own fault. Every
        // case's error is marked already sent, and only the lookup failure carries a message ID.
        Sim().ClearFaults();
        Sim().Fail(c.fault, 0, c.answer);
        RestoreContext& rc = TableRestore({"/ORCL/SCOTT/EMP"});
        const TAVError err = rc.GetBrowsePath();
        ASSERT_TRUE(err.IsError()) << c.name;
        EXPECT_EQ(err.GetErrorStr(), c.error) << c.name;
        EXPECT_TRUE(err.IsAlreadySent()) << c.name;
        EXPECT_EQ(err.GetMessage().GetMessageID(), c.messageId) << c.name;
    }
}

TEST_F(IndexV1Test, LookupThatFindsNoTableFails)
{
    RestoreContext& rc = TableRestore({"/ORCL/SCOTT/NOSUCH"});
    const TAVError err = rc.GetBrowsePath();
    ASSERT_TRUE(err.IsError());
    // A lookup that matches nothing fails with this text and the lookup-failed message ID.
    EXPECT_EQ(err.GetErrorStr(), "FetchIndexInfo::lookup return TsList/TblInfo empty");
    EXPECT_EQ(err.GetMessage().GetMessageID(), idxpath::c_evLookupFailed);
}

// The index item rule on single batches.
TEST_F(TableBrowseTest, IndexItemRule)
{
    RestoreContext& rc = TableRestore({});
    FetchIndexInfoResp batch;
    // The batch mixes a path without /TblView, one without a tablespace, a backslash path whose
    // tablespace part keeps its inner separator, an empty path and a repeated table. Only some of
    // them fill tables and tablespaces; the empty path, the invalid item and the repeat are
    // logged.
    for (const char* path : {"/ORCL/SCOTT/EMP/USERS", "/TblView/ORCL/SCOTT/EMP", "\\TblView\\ORCL\\HR\\JOBS\\TS\\X",
                             "/TblView/ORCL/HR/EMP/USERS", "", "/TblView/ORCL/SCOTT/EMP/USERS"}) {
        FInfoRespItem item;
        item.path = path;
        batch.items.push_back(item);
    }
    FInfoRespItem invalid;
    invalid.path = "/TblView/ORCL/X/Y/Z";
    invalid.valid = false;
    batch.items.push_back(invalid);
    // The callback returns 0 even though the batch holds bad items.
    EXPECT_EQ(rc.FetchIndexInfoCallBack(&batch), 0);
    EXPECT_EQ(Tables(rc), (std::vector<std::string>{"SCOTT:EMP", "HR:JOBS,EMP"}));
    EXPECT_EQ(Tablespaces(rc), (std::vector<std::string>{"USERS", "TS\\X"}));
    EXPECT_TRUE(Sim().HasLog("BrowsePath has zero length"));
    EXPECT_TRUE(Sim().HasLog("Invalid response."));
    EXPECT_TRUE(Sim().HasLog("skipping table EMP from the list as already added "));
}

TEST_F(TableBrowseTest, DependenciesMergeGroups)
{
    RestoreContext& rc = TableRestore({});
    const char sep = '/';
    // T1/T2 gives group "T2,T1" and T3/T4 gives "T4,T3"; the one-name path and the three-name path
    // change nothing.
    for (const char* path : {"/+TblSpaceDep+/ORCL/T1/T2", "/+TblSpaceDep+/ORCL/T3/T4", "/+TblSpaceDep+/ORCL/T1",
                             "/+TblSpaceDep+/ORCL/T5/T6/T7"})
        rc.InsertTableSpaceInGraph(path, sep);
    EXPECT_EQ(rc.TablespaceGraph(), (std::vector<std::string>{"T2,T1", "T4,T3"}));
    // T3 sits in one group and T2 in the other, so T2's group is appended to T3's and removed.
    rc.InsertTableSpaceInGraph("/+TblSpaceDep+/ORCL/T2/T3", sep);
    EXPECT_EQ(rc.TablespaceGraph(), (std::vector<std::string>{"T4,T3,T2,T1"}));
    // A backslash path with a known T4 and a new T9 appends T9 to T4's group.
    rc.InsertTableSpaceInGraph("\\+TblSpaceDep+\\ORCL\\T9\\T4", '\\');
    EXPECT_EQ(rc.TablespaceGraph(), (std::vector<std::string>{"T4,T3,T2,T1,T9"}));
}

// The graph as the rule states it, one group text at a time: the reference
// that the indexed graph must agree with.
void ReferenceInsert(std::vector<std::string>& groups, const std::string& b, const std::string& a)
{
    // Returns the last group in which findTokenWithDelim finds the name, or npos.
    auto find = [&groups](const std::string& name) {
        size_t found = std::string::npos;
        for (size_t i = 0; i < groups.size(); ++i)
            if (findTokenWithDelim(groups[i], name) != std::string::npos)
                found = i;
        return found;
    };
    const size_t gb = find(b);
    const size_t ga = find(a);
    // Known b with new a appends a; known a with new b appends b; both new starts group "b,a".
    // When both are known in different groups, a's group is appended to b's and removed. Both in
    // one group changes nothing.
    if (gb != std::string::npos && ga == std::string::npos)
        groups[gb] += (groups[gb].empty() ? "" : ",") + a;
    else if (gb == std::string::npos && ga != std::string::npos)
        groups[ga] += (groups[ga].empty() ? "" : ",") + b;
    else if (gb == std::string::npos)
        groups.push_back(b + "," + a);
    else if (gb != ga) {
        groups[gb] += "," + groups[ga];
        // The erase comes after the append, so the append never shifts the index of a's group.
        groups.erase(groups.begin() + static_cast<long>(ga));
    }
}

TEST_F(TableBrowseTest, DependencyGraphAgreesWithTheRuleOnRandomDependencies)
{
    RestoreContext& rc = TableRestore({});
    std::vector<std::string> reference;
    // A fixed seed makes every run draw the same 3000 pairs over 200 names; checking every 500
    // inserts puts a mismatch near where it began.
    std::mt19937 random(20240607);
    std::uniform_int_distribution<int> pick(0, 199);
    for (int i = 0; i < 3000; ++i) {
        const std::string b = "TS" + std::to_string(pick(random));
        const std::string a = "TS" + std::to_string(pick(random));
        // The path puts a before b, the order ReferenceInsert receives as (b, a).
        rc.InsertTableSpaceInGraph(("/+TblSpaceDep+/ORCL/" + a + "/" + b).c_str(), '/');
        ReferenceInsert(reference, b, a);
        if (i % 500 == 0) {
            ASSERT_EQ(rc.TablespaceGraph(), reference) << "after " << i;
        }
    }
    EXPECT_EQ(rc.TablespaceGraph(), reference);
}

}  // namespace

}  // namespace orabasecontexttablebrowsetest
