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
    // The Oracle properties a context hands out, read and written as an agent
    // executable does: the record the library allocates, through the context.
    OracleContext oracle;
    if (!oracle.AllocateOracleProp() || oracle.GetOracleProp() == nullptr) {
        std::puts("consumer agent: no Oracle properties");
        return 1;
    }
    OracleProp_t* prop = oracle.GetOracleProp();
    prop->m_sid = "ORCL";
    prop->m_oracleHome = "/u01/app/oracle";
    const OracleProp_t copy = *oracle.GetOracleProp();
    std::printf("consumer agent: %s\n", agent.m_firstErr);
    std::printf("consumer agent: SID %s, Oracle home %s, mode %s\n", copy.m_sid.c_str(), copy.m_oracleHome.c_str(),
                copy.m_oraMode.c_str());
    return 0;
}
