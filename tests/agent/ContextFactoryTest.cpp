#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "agent/AgentTestSupport.h"

namespace {

typedef OraBaseContext C;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ContextFactoryTest : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        ASSERT_EQ(mkdir(m_systemTemp.c_str(), 0700), 0);
        m_trace = m_systemTemp + "/BrenvikDebug.log";
    }
    boost::shared_ptr<OraBaseContext> Create(Words words, EvEvent* event = nullptr, unsigned long long callerMode = 0)
    {
        return OraAgentBase20::CreateContext(words.argc(), words.argv(), callerMode, "oraagent", event,
                                             eContextInitFull);
    }

    std::string m_trace;
};

TEST_F(ContextFactoryTest, TraceFileIsWrittenOnlyWhenItIsThere)
{
    EXPECT_FALSE(Create({"agent", "?"}));
    EXPECT_NE(access(m_trace.c_str(), F_OK), 0);

    std::ofstream(m_trace) << "an earlier run\n";
    EXPECT_FALSE(Create({"agent", "-help"}));
    EXPECT_EQ(ReadFile(m_trace), "Enter CreateContext\n");

    Sim().Fail(sim::call::EvEvent::initialize);
    EXPECT_FALSE(Create({"agent", "BACKUP"}));
    EXPECT_EQ(ReadFile(m_trace), "Enter CreateContext\nEvEvent::Initialize failed\n");
    // Each call without an event object made and initialised its own.
    EXPECT_EQ(Sim().Count(sim::call::EvEvent::initialize), 3u);
}

TEST_F(ContextFactoryTest, TraceFileIsNeverReachedThroughALinkOrAPipe)
{
    const std::string target = TempDir() + "/elsewhere";
    std::ofstream(target) << "keep me\n";
    ASSERT_EQ(symlink(target.c_str(), m_trace.c_str()), 0);
    EXPECT_FALSE(Create({"agent", "?"}));
    EXPECT_EQ(ReadFile(target), "keep me\n");

    ASSERT_EQ(unlink(m_trace.c_str()), 0);
    ASSERT_EQ(mkfifo(m_trace.c_str(), 0600), 0);
    // Nobody reads the pipe: a blocking open would hang here.
    EXPECT_FALSE(Create({"agent", "?"}));
}

TEST_F(ContextFactoryTest, HelpGivesNoContext)
{
    EvEvent event;
    EXPECT_FALSE(Create({"agent", "BACKUP", "-a", "1:5", "?"}, &event));
    EXPECT_FALSE(Create({"agent", "-help", "BACKUP"}, &event));
    EXPECT_EQ(Sim().Count(sim::call::ApplicationId::getApplicationId), 0u);
}

}  // namespace
