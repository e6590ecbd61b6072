// The newer agent's restart point: the first named file of the job's list,
// with every named piece loaded, and a failed list clears restart mode.
// Channel numbers are counted alike by both agents (agentshared/ChannelsTest).
#include <cstdint>
#include <string>
#include <vector>

#include "common/ArchDataTypes.h"
#include "sim/CallNames.h"
#include "sim/SimArchiveManager.h"
#include "tests/agentshared/BothAgents.h"

namespace {

typedef OraBaseContext C;

// The error value the simulated archive manager returns; it appears inside m_firstErr.
const int c_archiveFailure = 5;

class RestartTest : public BothAgentsFixture<NewerAgent> {
protected:
    void SetUp() override
    {
        BothAgentsFixture::SetUp();
        GiveContext(agent, C::eJmBackup | C::eJmDataPhase);
    }
    // Each file belongs to c_jobId, with leadingId at id + 1000 and furtherId at id + 2000, so for
    // id 14 the piece's second part is 2014 and its third 1014.
    void AddFile(int64_t id, const std::string& name, int32_t type = archtype::c_data, int64_t size = 100)
    {
        sim::SimArchiveFile file;
        file.id = id;
        file.jobId = c_jobId;
        file.fendralId = 1;
        file.dataType = type;
        file.name = name;
        file.size = size;
        file.leadingId = id + 1000;
        file.furtherId = id + 2000;
        sim::ArchiveManager().AddFile(file);
    }
};

TEST_F(RestartTest, NamedPiecesAreLoadedAndTheFirstIsTheLastArchiveFile)
{
    // Only piece_b and piece_a are kept: "not named", the empty name and the logs-type file are
    // left out, and the first one kept becomes the restart point.
    AddFile(11, "not named");
    AddFile(12, "piece_b");
    AddFile(13, "");
    AddFile(14, "piece_a", archtype::c_data, 4096);
    AddFile(15, "log_piece", archtype::c_logs);
    // Restart mode starts off so the check below shows the call turns it on.
    Ctx(agent).SetRestartMode(false);
    EXPECT_EQ(agent.GetLastArchFileNameOfJob(), 0);
    EXPECT_TRUE(Ctx(agent).GetRestartMode());
    EXPECT_EQ(Ctx(agent).GetLastArchFileName(), "piece_b");
    std::vector<std::string> names;
    agent.m_pieceStore.IterateMap([&](const RmanPiece& piece) { names.push_back(piece.m_name); }, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"piece_b", "piece_a"}));
    const RmanPiece* piece = agent.m_pieceStore.GetPieceByName("piece_a");
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->m_size, 4096);
    EXPECT_EQ(piece->m_fileType, archtype::c_data);
    EXPECT_EQ(piece->m_afileId.m_part1, 14u);
    EXPECT_EQ(piece->m_afileId.m_part2, 2014u);
    EXPECT_EQ(piece->m_afileId.m_part3, 1014u);
}

TEST_F(RestartTest, NothingToRestartFrom)
{
    struct Case {
        const char* name;
        unsigned long long jobMode;
        bool unnamedOnly;
        bool asked;
    } cases[] = {
        {"preview", C::eJmBackup | C::eJmPreview, false, false},
        {"restore", C::eJmRestore, false, false},
        {"no files", C::eJmBackup, false, true},
        {"unnamed files only", C::eJmBackup | C::eJmDataPhase, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        if (c.unnamedOnly) {
            AddFile(1, "NOT NAMED");
            AddFile(2, "");
        } else {
            AddFile(3, "piece_x", archtype::c_logs);
        }
        GiveContext(agent, c.jobMode);
        // In "no files" the job id moves off c_jobId, so the manager is asked but finds no file
        // for the job; preview and restore never ask.
        Ctx(agent).SetJobId(c.unnamedOnly || !c.asked ? c_jobId : c_jobId + 1);
        Ctx(agent).SetRestartMode(true);
        EXPECT_EQ(agent.GetLastArchFileNameOfJob(), 0);
        EXPECT_FALSE(Ctx(agent).GetRestartMode());
        EXPECT_TRUE(agent.m_pieceStore.IsEmpty());
        // Only the cases that reach the archive manager query it, each once.
        EXPECT_EQ(Sim().Count(call::ArMgrClientAPI::getArchFileListForJob), c.asked ? 1u : 0u);
    }
}

TEST_F(RestartTest, ArchiveManagerFailureIsTheFirstErrorAndEndsRestartMode)
{
    AddFile(12, "piece_b");
    Ctx(agent).SetRestartMode(true);
    Sim().Fail(call::ArMgrClientAPI::getArchFileListForJob, 0, c_archiveFailure);
    EXPECT_EQ(agent.GetLastArchFileNameOfJob(), -1);
    EXPECT_FALSE(Ctx(agent).GetRestartMode());
    EXPECT_TRUE(agent.m_pieceStore.IsEmpty());
    // 1234 is c_jobId and 5 is c_archiveFailure, passed through into the text.
    EXPECT_STREQ(agent.m_firstErr, "Archive Manager call for jobId 1234 returned with an error [5}.");
}

}  // namespace
