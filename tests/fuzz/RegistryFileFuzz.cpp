// A section file of the configuration registry, as any writer may have left
// it: reading it, reading one value and writing one must answer and never crash.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "registry/Registry.h"
#include "registry/standin/RegistryStore.h"

namespace {

const char* const c_section = "OracleAgent";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareOnce([] {
        ::setenv("ORA_REGISTRY_ROOT", (fuzz::TempDir() + "/registry").c_str(), 1);
        return RegistryStore::Write(c_section, "seed", "1");
    });
    fuzz::ResetSimulation();
    const std::string path = RegistryStore::SectionPath(c_section);
    fuzz::WriteFile(path, data, size);
    const auto values = RegistryStore::ReadSection(c_section);
    std::string value;
    for (const auto& entry : values)
        if (!RegistryStore::Read(c_section, entry.first, value))
            std::abort();
    GetRegInt(c_section, "nValue", -1);
    RegistryStore::Write(c_section, "sWritten", "x");
    return 0;
}
