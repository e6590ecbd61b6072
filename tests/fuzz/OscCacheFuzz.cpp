// The OSC script cache file and its dirty indicator as found on disk (the
// input's first line is the indicator): the retrieval must refuse or parse
// them without crashing.
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "agent/OraAgentBase20.h"
#include "tav/OracleOSCBackupScriptCache.h"

namespace {
const uint32_t c_oscAppId = 9;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string dir = [] {
        const std::string home = fuzz::TempDir() + "/home";
        setenv("ORA_HOME_DIR", home.c_str(), 1);
        std::string made;
        for (const char* part : {"/home", "/home/JobResults", "/home/JobResults/OSCLogBackupScripts",
                                 "/home/JobResults/OSCLogBackupScripts/9"}) {
            made = fuzz::TempDir() + part;
            ::mkdir(made.c_str(), 0700);
        }
        return made;
    }();
    fuzz::ResetSimulation();
    std::string dirty;
    std::string cache;
    fuzz::SplitFirstLine(data, size, dirty, cache);
    fuzz::WriteFile(dir + "/OSCCacheDirty", reinterpret_cast<const uint8_t*>(dirty.data()), dirty.size());
    fuzz::WriteFile(dir + "/OSCLogBackup.xml", reinterpret_cast<const uint8_t*>(cache.data()), cache.size());
    ::chmod((dir + "/OSCLogBackup.xml").c_str(), 0600);
    ::chmod((dir + "/OSCCacheDirty").c_str(), 0600);
    for (bool ignoreAge : {false, true}) {
        std::unique_ptr<Tav::OracleOSCBackupScriptCache> holder;
        OraAgentBase20::RetrieveOSCLogBackupXML(c_oscAppId, ignoreAge, holder);
    }
    return 0;
}
