// A scenario's passwords in the clear ([clearpassword]) and the key beside
// them, as the demo agent reads them: loading answers errors that each name
// the file and line and quote no text of a line these sections hold that
// they do not know (a value, or a key outside their table: a mistyped line may
// be all secret), and a password that loads and passes the demo's checks
// is stored in a form that deciphers back to it with the scenario's key,
// never as it was given.
#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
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

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool KnownClearKey(const std::string& key)
{
    for (const char* known : {"job", "option", "instance", "property", "password"})
        if (key == known)
            return true;
    return false;
}

// "Section/name", each of letters, digits and "_-.$#", one "~" at most
// leading a section that is not empty, and no name that begins with the
// key's own name (in any case) but that name itself: the only keys
// [localconfig] takes for names.
bool RegistryName(const std::string& key)
{
    const size_t slash = key.find('/');
    const size_t section = !key.empty() && key[0] == '~' ? 1 : 0;
    if (slash == std::string::npos || slash <= section || slash + 1 == key.size())
        return false;
    for (size_t i = section; i < key.size(); ++i) {
        const char c = key[i];
        const bool nameByte = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                              c == '-' || c == '.' || c == '$' || c == '#';
        if (i != slash && !nameByte)
            return false;
    }
    const std::string keyName = "spasswordkey";
    std::string name = key.substr(slash + 1, keyName.size());
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name != keyName || key.substr(slash + 1) == "sPasswordKey";
}

// Only a text past ASCII is looked for: no error's own words hold one, so one
// found was quoted.
bool Marked(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// By line number, the texts of the input's [clearpassword] and [localconfig]
// lines that an error about that line must not quote: a value, or a key the
// section does not take for a name.
std::map<int, std::vector<std::string>> Unquotable(const std::string& input)
{
    std::map<int, std::vector<std::string>> texts;
    std::istringstream in(input);
    std::string line;
    std::string section;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        line = Trim(line);
        if (!line.empty() && line.front() == '[') {
            section = line.back() == ']' && line.find(']') + 1 == line.size() ? Trim(line.substr(1, line.size() - 2))
                                                                              : std::string();
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || (section != "clearpassword" && section != "localconfig"))
            continue;
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        const bool named = section == "clearpassword" ? KnownClearKey(key) : RegistryName(key);
        if (!named && Marked(key))
            texts[number].push_back(key);
        // A key the section names may hold the value's text itself.
        if (Marked(value) && (!named || key.find(value) == std::string::npos))
            texts[number].push_back(value);
    }
    return texts;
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
        const auto texts = Unquotable(std::string(reinterpret_cast<const char*>(data), size));
        const std::string prefix = std::string(c_clearOrigin) + ":";
        std::istringstream lines(errors);
        std::string error;
        while (std::getline(lines, error)) {
            if (error.rfind(prefix, 0) != 0)
                continue;
            const auto line = texts.find(std::atoi(error.c_str() + prefix.size()));
            if (line != texts.end())
                for (const std::string& text : line->second)
                    Check(error.find(text) == std::string::npos);
        }
        return 0;
    }
    // Only a name the section quotes reaches the registry.
    for (const demoagent::LocalValue& v : Local())
        Check(RegistryName(v.section + "/" + v.name));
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
