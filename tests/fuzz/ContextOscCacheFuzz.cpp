// A cached OSC backup script read back from its file: whatever it holds, the
// context either fills itself from it, with a command line that fits its
// buffer and is the one left in the message, or empties the holder.
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzContext.h"
#include "FuzzSupport.h"
#include "tav/OracleOSCBackupScriptCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    typedef Tav::OracleOSCBackupScriptCache Cache;
    static const bool configured = (setenv("ORA_REGISTRY_ROOT", fuzz::TempDir().c_str(), 1), true);
    (void)configured;
    fuzz::ResetSimulation();
    Cache cache;
    if (cache.unserialize(std::string(reinterpret_cast<const char*>(data), size)) != 0)
        return 0;
    fuzz::FuzzContext context;
    context.SetSubTaskId(250, true);
    context.SetBackupStartTime(170);
    *context.GetOSCBackupScriptCachePtr(true) = cache;
    const int result = context.PopulateContextFromOSCBackupCache();
    const std::unique_ptr<Cache>& held = context.GetOSCBackupScriptCachePtr(false);
    if (result == -1) {
        if (held)
            std::abort();
        return 0;
    }
    if (result != 0 || !held)
        std::abort();
    const std::string line = context.GetClientCommandLine();
    if (line.size() >= 1024 || line != held->getstring(Cache::c_commandLineField, Cache::c_commandLineTag,
                                                       Cache::c_classCheck, Cache::c_commandLineCheck))
        std::abort();
    return 0;
}
