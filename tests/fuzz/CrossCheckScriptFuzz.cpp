// A cross-check script file as some earlier run, or anyone able to write
// there, left it: the reader must refuse or parse it without crashing.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "agent/OraAgentBase20.h"
#include "msg/Tav/OraCrossCheckScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        const std::string home = fuzz::TempDir() + "/home";
        setenv("ORA_HOME_DIR", home.c_str(), 1);
        std::string dir;
        for (const char* part : {"/home", "/home/JobResults", "/home/JobResults/OracleCrossCheck",
                                 "/home/JobResults/OracleCrossCheck/7"}) {
            dir = fuzz::TempDir() + part;
            ::mkdir(dir.c_str(), 0700);
        }
        return dir + "/OraCrossCheck_42";
    }();
    fuzz::ResetSimulation();
    fuzz::WriteFile(path, data, size);
    Tav::OraCrossCheckScript script;
    OraAgentBase20::ReadCrossCheckScriptFile(path, script);
    return 0;
}
