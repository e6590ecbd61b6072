#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "registry/standin/RegistryStore.h"
#include "tests/context/ContextTestSupport.h"

// What a run that RMAN starts without arguments finds, for either agent: an
// empty registry and the context fixture's server records (client 2 "cl1",
// Oracle instance 7 "orcl", subclient 5). Without a command id the run makes
// a job of its own.
inline void SeedArgumentlessRun(const std::string& registryRoot, bool commandId)
{
    std::error_code ignored;
    std::filesystem::remove_all(registryRoot, ignored);
    if (!commandId)
        RegistryStore::Write("OracleAgent", "sSKIPSINGLEJOBID", "Y");
    ctxtest::AddServerRecords();
}
