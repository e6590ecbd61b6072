// An agent executable built outside the library's tree, on the installed package.
#include <cstdio>

#include "agent/OraAgentBase20.h"
#include "contexts/OracleContext.h"

class ConsumerAgent : public OraAgentBase20 {
public:
    int Run() override { return 0; }
};

int main()
{
    ConsumerAgent agent;
    char program[] = "consumer_agent";
    char help[] = "-help";
    char* argv[] = {program, help, nullptr};
    // Asked for help, the factory makes no context.
    const boost::shared_ptr<OraBaseContext> context =
        OraAgentBase20::CreateContext(2, argv, 0, "consumer", nullptr, eContextInitBasic);
    if (context || agent.SetFirstErr("consumer", false, "%s", "first") != -1) {
        std::puts("consumer agent: unexpected answer");
        return 1;
    }
    OracleContext oracle;
    std::printf("consumer agent: %s\n", agent.m_firstErr);
    return 0;
}
