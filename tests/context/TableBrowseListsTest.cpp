#include <ostream>
#include <string>
#include <vector>

#include "appmgr/OracleInstance.h"
#include "common/TaskOptionIds.h"
#include "index/FetchIndexInfoResp.h"
#include "sim/SimIndex.h"
#include "sim/Simulation.h"
#include "tests/context/RestoreTestSupport.h"

// The tables and tablespaces of a table-level restore grow over the life of
// the context: a later query or batch finds the lists filled by earlier ones,
// entries of several tables among them, and only adds to them.
namespace {

const unsigned long long c_listsTableRestore = C::eJmRestore | C::eJmDataRestorePhase | C::eJmTableRestore;
const uint64_t c_listsMoverClient = 9;
const char* const c_listsMoverHost = "qh1*qh1.example.com*7010*7012";
const int32_t c_listsSourcePaths = 1;
// The version-1 lookup hands its answers over in batches of this many.
const int c_listsBatch = 2;

// How the index answers reach the lists: a browse through the index server
// of a version, or batches handed in outside a query (version 0).
struct ListsWay {
    const char* name;
    int version;
};
inline void PrintTo(const ListsWay& way, std::ostream* os) { *os << way.name; }

class BrowseListsTest : public RestoreFixture, public ::testing::WithParamInterface<ListsWay> {
protected:
    void SetUp() override
    {
        RestoreFixture::SetUp();
        InstanceRecord().Set("oracleVersion", "19.0.0.0").Set("oracleSid", "ORCL");
        sim::AppMgr().AddClient(c_listsMoverClient, "qh1", "qh1.example.com");
        Task().SetOption(c_jobId, taskopt::tablerestore::c_optMoverClient, std::to_string(c_listsMoverClient));
        if (GetParam().version != 0) {
            sim::SimIndexServer& server =
                sim::Index().AddServer(c_listsMoverClient, c_listsMoverHost, GetParam().version);
            server.lastSubclientId = 11;
            server.subclient = "default";
            server.SetBatch(c_listsBatch);
        }
        RestoreContext& rc = MakeRestore(c_listsTableRestore);
        rc.SetInstanceForTest(new OracleInstance(c_instanceId));
        rc.SetTableRestoreOptions(new TableRestoreOptions());
    }

    // Selects the tables and has the index answer them (and `answered`, which
    // the index reports besides), then runs one query, or hands the answers
    // over in one batch outside a query.
    void Query(const std::vector<std::string>& selected, const std::vector<std::string>& answered)
    {
        FetchIndexInfoResp batch;
        for (const std::string& path : selected)
            Task().AddPath(c_jobId, c_listsSourcePaths, path);
        for (const std::string& path : answered) {
            sim::Index().AddPath(path);
            FInfoRespItem item;
            item.path = path;
            batch.items.push_back(item);
        }
        if (GetParam().version == 0) {
            EXPECT_EQ(Restore().FetchIndexInfoCallBack(&batch), 0);
            return;
        }
        const TAVError err = Restore().GetBrowsePath();
        EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
    }

    std::vector<std::string> ListedTables()
    {
        std::vector<std::string> out;
        for (const TableInfo& info : Restore().GetTableRestoreOptions()->m_tables)
            out.push_back(info.m_userName + ":" + info.m_tableNames);
        return out;
    }
    std::vector<std::string> ListedTablespaces()
    {
        const auto& list = Restore().GetTableRestoreOptions()->m_tablespaces;
        return std::vector<std::string>(list.begin(), list.end());
    }
    static size_t LinesWith(const std::string& text)
    {
        size_t count = 0;
        for (const sim::LogLine& line : sim::Simulation::Get().Logs())
            count += line.text == text;
        return count;
    }
};

TEST_P(BrowseListsTest, LaterAnswersAddToTheListsTheyFind)
{
    Query({"/ORCL/SCOTT/EMP", "/ORCL/SCOTT/DEPT"},
          {"/TblView/ORCL/SCOTT/EMP/USERS", "/TblView/ORCL/SCOTT/DEPT/USERS", "/+TblSpaceDep+/ORCL/USERS/TOOLS"});
    ASSERT_EQ(ListedTables(), (std::vector<std::string>{"SCOTT:EMP,DEPT"}));

    // Both tables of the first entry are known, whichever place they hold in
    // it; a new table joins its user's entry, a new user gets one of its own.
    Query({"/ORCL/HR/JOBS", "/ORCL/SCOTT/BONUS"},
          {"/TblView/ORCL/HR/JOBS/HRDATA", "/TblView/ORCL/SCOTT/BONUS/USERS", "/+TblSpaceDep+/ORCL/HRDATA/TOOLS"});
    if (GetParam().version == 0) {
        // Outside a query only the new answers come; a batch repeats the known ones.
        Query({}, {"/TblView/ORCL/SCOTT/DEPT/USERS", "/TblView/ORCL/SCOTT/EMP/USERS"});
    }
    EXPECT_EQ(ListedTables(), (std::vector<std::string>{"SCOTT:EMP,DEPT,BONUS", "HR:JOBS"}));
    EXPECT_EQ(ListedTablespaces(), (std::vector<std::string>{"USERS", "HRDATA"}));
    EXPECT_EQ(Restore().TablespaceGraph(), (std::vector<std::string>{"TOOLS,USERS,HRDATA"}));
    EXPECT_EQ(LinesWith("skipping table EMP from the list as already added "), 1u);
    EXPECT_EQ(LinesWith("skipping table DEPT from the list as already added "), 1u);
    EXPECT_EQ(LinesWith("User: SCOTT Adding table BONUS to list "), 1u);
    EXPECT_EQ(LinesWith("User: HR table JOBS "), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ways, BrowseListsTest,
                         ::testing::Values(ListsWay{"IndexVersion1", 1}, ListsWay{"IndexVersion2", 2},
                                           ListsWay{"BatchesOutsideAQuery", 0}),
                         [](const ::testing::TestParamInfo<ListsWay>& info) { return info.param.name; });

}  // namespace
