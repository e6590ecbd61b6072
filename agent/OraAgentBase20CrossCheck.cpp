#include "agent/OraAgentBase20.h"

// Cross-check scripts: not built yet. Each operation answers the failure of
// its kind and says so in the log and, for an agent operation, in the first error.

int OraAgentBase20::StoreCrossCheckScript(Tav::OraCrossCheckScript& script, boost::shared_ptr<OraBaseContext>& context)
{
    NotBuiltStatic("OraAgentBase20::StoreCrossCheckScript");
    return -1;
}

int OraAgentBase20::ReadCrossCheckScriptFile(std::string path, Tav::OraCrossCheckScript& script)
{
    NotBuiltStatic("OraAgentBase20::ReadCrossCheckScriptFile");
    return -1;
}
