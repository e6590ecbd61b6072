// A scenario's passwords in the clear ([clearpassword]) and the key beside
// them, as the demo agent reads them: loading answers errors that each name
// the file and line, and a password that loads and passes the demo's checks
// is stored in a form that deciphers back to it with the scenario's key,
// never as it was given.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "sim/SimAppManager.h"
#include "sim/SimJobManager.h"
#include "sim/Simulation.h"
#include "tav/standin/PasswordCodec.h"
#include "tools/demo/DemoLocalConfig.h"
#include "tools/demo/DemoPasswords.h"

namespace {

using fuzz::Check;

const char* const c_clearOrigin = "fuzz.scenario";
const size_t c_clearMaxInput = 1 << 16;

std::vector<demoagent::LocalValue>& Local()
{
    static std::vector<demoagent::LocalValue> local;
    return local;
}

std::vector<demoagent::ClearPassword>& Passwords()
{
    static std::vector<demoagent::ClearPassword> passwords;
    return passwords;
}

bool Register()
{
    fuzz::PrepareAgentFolders();
    demoagent::RegisterLocalConfig([](const demoagent::LocalValue& v) { Local().push_back(v); });
    demoagent::RegisterClearPasswords(Passwords());
    return true;
}

// What the record of `p` holds now.
std::string Stored(const demoagent::ClearPassword& p)
{
    if (p.ofInstance) {
        const sim::SimInstance* instance = sim::SimAppManager::Get().FindInstance(p.instance);
        Check(instance && instance->props.count(p.property));
        return instance->props.at(p.property);
    }
    const sim::SimTask* task = sim::JobManager().FindTask(p.job);
    Check(task && task->options.count(p.option));
    return task->options.at(p.option);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = Register();
    (void)registered;
    if (size > c_clearMaxInput)
        return 0;
    fuzz::ResetSimulation();
    Local().clear();
    Passwords().clear();
    const std::string errors =
        sim::Simulation::Get().LoadScenarioText(std::string(reinterpret_cast<const char*>(data), size), c_clearOrigin);
    if (!errors.empty()) {
        Check(errors.rfind(std::string(c_clearOrigin) + ":", 0) == 0);
        return 0;
    }
    if (!demoagent::CheckClearPasswords(c_clearOrigin, Passwords(), Local()).empty() ||
        !demoagent::ApplyLocalConfig(Local()).empty())
        return 0;
    Check(demoagent::StoreClearPasswords(Passwords()).empty());
    for (const demoagent::ClearPassword& p : Passwords()) {
        const std::string stored = Stored(p);
        std::string plain;
        Check(PasswordCodec::Decipher(stored, plain));
        Check(plain == p.password.str());
        Check(p.password.empty() || stored != p.password.str());
    }
    return 0;
}
