#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "agentshared/SapPhaseReport.h"
#include "event/EvEvent.h"
#include "registry/standin/RegistryStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RegistryFixture.h"

namespace {

class SapResultsDirTest : public RegistryFixture {};

// Without a job results directory the job's directory would be made under the
// file system's root: none is made and none is answered.
TEST_F(SapResultsDirTest, UnknownResultsDirectoryGivesNoDirectory)
{
    const size_t c_longerThanAnyPath = 5000;
    RegistryStore::Delete("Base", "sJobResultsDir");
    const ChildResult result = RunInChild([&](ChildChannel& out) {
        // A home that no path buffer holds leaves the results directory unknown.
        ::setenv("ORA_HOME_DIR", ("/" + std::string(c_longerThanAnyPath, 'h')).c_str(), 1);
        EvEvent event;
        out.Say("[" + SapPhaseReport::MakeResultsDir(1, 1234, true, event, "test") + "]");
        return 0;
    });
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.output, "[]");
    EXPECT_NE(::access("/KY_JobResults/1/0/1234", F_OK), 0);
}

}  // namespace
