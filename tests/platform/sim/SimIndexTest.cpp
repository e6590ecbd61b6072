/*
 * Checks the simulated index two ways. The first test registers a set of paths, then compares
 * `Index().Match` for each pattern against a plain scan of `Paths()` filtered by
 * `SimIndex::Matches`. The second test loads a scenario with `[indexserver]`, `[indexpath]` and
 * `[oscpiece]` sections and reads each field back through the index's lookups.
 */
#include <string>
#include <vector>

#include "sim/SimIndex.h"
#include "tests/support/SimFixture.h"

namespace {

class SimIndexTest : public SimFixture {};

// The lookup tables answer what the pattern rule says, path by path.
TEST_F(SimIndexTest, MatchAgreesWithThePatternRule)
{
    // The paths cover mixed separators, trailing slashes, deeper nesting, a near-miss segment
    // (EMP2) and a backslash inside a segment name, so the lookup tables meet each edge the
    // pattern rule has to decide.
    const std::vector<std::string> paths = {"/TblView/ORCL/SCOTT/EMP/USERS",
                                            "/TblView/ORCL/SCOTT/EMP",
                                            "/TblView/ORCL/SCOTT/DEPT/USERS/X",
                                            "\\TblView\\ORCL\\SCOTT\\EMP\\USERS",
                                            "/+TblSpaceDep+/ORCL/T1/T2",
                                            "/+TblSpaceDep+/ORCL",
                                            "/TblView/ORCL/",
                                            "/TblView/ORCL/SCOTT/",
                                            "/TblView/ORCL/SCOTT/EMP2/USERS",
                                            "/a\\b/c"};
    for (const std::string& path : paths)
        sim::Index().AddPath(path);
    // The empty pattern and the bare separator are included so both lookups must agree even when a
    // pattern has no segments at all.
    const std::vector<std::string> patterns = {"/TblView/ORCL/SCOTT/EMP",
                                               "/TblView/ORCL/SCOTT",
                                               "\\TblView\\ORCL\\SCOTT\\EMP",
                                               "/TblView/ORCL/SCOTT/EMP/*",
                                               "/+TblSpaceDep+/ORCL/**/*",
                                               "\\+TblSpaceDep+\\ORCL\\**\\*",
                                               "/TblView/ORCL",
                                               "/a\\b",
                                               "/a",
                                               "",
                                               "/"};
    for (const std::string& pattern : patterns) {
        // The reference list holds pointers into `Paths()` in stored order. The comparison below
        // therefore demands that `Match` return the very same entries, in that same order, rather
        // than copies.
        std::vector<const sim::SimIndexPath*> expected;
        for (const sim::SimIndexPath& p : sim::Index().Paths())
            if (sim::SimIndex::Matches(pattern, p.path))
                expected.push_back(&p);
        // Streaming the pattern into the failure message makes a mismatch name the pattern that
        // caused it.
        EXPECT_EQ(sim::Index().Match({pattern}), expected) << "pattern [" << pattern << "]";
    }
    // Several patterns answer each path once, in the order added.
    EXPECT_EQ(sim::Index().Match({"/TblView/ORCL/SCOTT/EMP", "/TblView/ORCL/SCOTT/EMP/*"}).size(), 2u);
}

TEST_F(SimIndexTest, ScenarioSections)
{
    // An empty returned string means the scenario loaded with no errors.
    ASSERT_EQ(sim::Simulation::Get().LoadScenarioText("[indexserver]\nclient = 9\nhost = qh1*h*1*2\nversion = 1\n"
                                                      "lastSubclient = 11\nbatch = 0\n"
                                                      "[indexpath]\npath = /TblView/O/U/T/TS\nvalid = no\n"
                                                      "[oscpiece]\nsubclient = 44\nname = /a/b\nafid = 3\n"),
              "");
    const sim::SimIndexServer* server = sim::Index().FindServer(0);
    ASSERT_NE(server, nullptr);
    // The scenario sets `batch = 0`, yet the expectation below pins the stored batch as 1.
    EXPECT_EQ(server->version, 1);
    EXPECT_EQ(server->lastSubclientId, 11u);
    EXPECT_EQ(server->batch, 1u);
    // The host lookup must reach the same server object as the lookup by number, not an equal
    // copy.
    EXPECT_EQ(sim::Index().FindServerByHost("qh1*h*1*2"), server);
    ASSERT_EQ(sim::Index().Paths().size(), 1u);
    // The text `valid = no` is read as false.
    EXPECT_FALSE(sim::Index().Paths()[0].valid);
    ASSERT_EQ(sim::Index().OscPieces().size(), 1u);
    // The scenario key `afid` fills the `archFileId` field.
    EXPECT_EQ(sim::Index().OscPieces()[0].archFileId, 3);
}

}  // namespace
