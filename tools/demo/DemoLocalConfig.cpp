#include "tools/demo/DemoLocalConfig.h"

#include <strings.h>

#include <cstring>
#include <set>

#include "common/ShownText.h"
#include "info/standin/PlatformSettings.h"
#include "registry/Registry.h"
#include "registry/standin/RegistryStore.h"
#include "sim/Simulation.h"

namespace demoagent {

const char* const c_keyName = "sPasswordKey";

namespace {

// The bytes of a registry name here: those the product's own names are made
// of. A key of any other ("Base/sPasswordKey: k3y", a colon typed for "=")
// is no name the section knows, and may hold the key the passwords are
// enciphered with.
const char* const c_nameMarks = "_-.$#";
// What may lead a section's name, once: the same section.
const char c_sectionMark = '~';
const char* const c_unknownKey =
    "unknown key (a registry value is named Section/name, each of letters, digits and _-.$#, a ~ leading the section)";

bool IsNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::strchr(c_nameMarks, c) != nullptr);
}

bool AllNameBytes(const std::string& text, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (!IsNameByte(text[i]))
            return false;
    return true;
}

bool StartsNoCase(const std::string& text, size_t from, const char* start)
{
    const size_t length = std::strlen(start);
    return text.size() - from >= length && strncasecmp(text.c_str() + from, start, length) == 0;
}

// A name that begins with the key's own name, in any case, and is not that
// name: a "-" or "." typed for "=" leaves a well-formed name that ends in
// the key ("Base/sPasswordKey-k3y=", a base64 key's "=" read as the
// separator). It is neither quoted nor stored, in whatever section.
bool MistypedKeyLine(const std::string& key, size_t slash)
{
    return StartsNoCase(key, slash + 1, c_keyName) && key.compare(slash + 1, std::string::npos, c_keyName) != 0;
}

// Why a key names no registry value that a refusal may quote, in words for
// the user; an empty text for one that does ("Section/name", each of name
// bytes, one "~" at most leading a section that is not empty).
std::string Unnamed(const std::string& key)
{
    const size_t slash = key.find('/');
    const size_t section = !key.empty() && key[0] == c_sectionMark ? 1 : 0;
    if (key.find('\0') != std::string::npos)
        return "holds a NUL, where every reader of the registry would stop";
    if (slash == std::string::npos || slash == 0 || slash + 1 == key.size() ||
        !AllNameBytes(key, slash + 1, key.size()))
        return c_unknownKey;
    if (section == 1 && slash == 1)
        return "names no section (\"~\" alone is the empty section, which the registry cannot hold)";
    if (section == 1 && key[1] == c_sectionMark)
        return "one ~ at most leads a section (~Base is the section Base)";
    if (!AllNameBytes(key, section, slash))
        return c_unknownKey;
    if (MistypedKeyLine(key, slash))
        return std::string("begins with ") + c_keyName + ", the name of the key the passwords are enciphered with, " +
               "and is not that name: a mistyped = may have left the key in it";
    return std::string();
}

// Whether a key names a registry value; a refusal quotes only such a key.
bool NamesValue(const std::string& key) { return Unnamed(key).empty(); }

}  // namespace

void LoadLocalConfig(const sim::Section& v, const WriteLocalValue& write)
{
    v.ForEach([&](const std::string& key, const std::string& value) {
        if (const std::string unnamed = Unnamed(key); !unnamed.empty()) {
            v.Refuse(key, unnamed);
            return;
        }
        const size_t slash = key.find('/');
        const std::string section = key.substr(0, slash);
        const std::string name = key.substr(slash + 1);
        const std::string stored = RegistryStore::NormalizeSection(section);
        if (value.find('\0') != std::string::npos)
            v.Refuse(key, "the value holds a NUL, where every reader of the registry would stop");
        else if (const std::string unholdable = RegistryStore::Unholdable(section, name, value); !unholdable.empty())
            v.Refuse(key, unholdable);
        else if (v.Once(key, stored + '\0' + name, "registry value " + stored + "/" + name))
            write(section, name, value);
    });
}

sim::SectionFormat LocalConfigFormat() { return sim::SectionFormat::OwnNames().HoldingSecret(NamesValue); }

void RegisterLocalConfig(const std::function<void(const LocalValue&)>& keep)
{
    sim::Simulation::Get().RegisterSection("localconfig", LocalConfigFormat(), [keep](const sim::Section& v) {
        LoadLocalConfig(v, [&keep](const std::string& section, const std::string& name, const std::string& value) {
            keep(LocalValue{section, name, value});
        });
    });
}

std::string ApplyLocalConfig(const std::vector<LocalValue>& local, const AfterWrites& after)
{
    struct Before {
        const LocalValue* value;
        bool had;
        std::string old;
    };
    std::vector<Before> written;
    // The sections whose files were not there before: a failure takes back
    // what the writes made, the files too.
    std::set<std::string> missing;
    std::string failed;
    for (const LocalValue& v : local) {
        std::string current;
        const bool had = RegistryStore::Read(v.section, v.name, current);
        if (had && current == v.value)
            continue;
        if (!had && RegistryStore::IsMissing(v.section))
            missing.insert(RegistryStore::NormalizeSection(v.section));
        const RegistryStore::WhyFailed why;
        if (!SetRegString(v.section, v.name, v.value)) {
            failed = "[localconfig] " + ShownText::Of(v.section + "/" + v.name).str() +
                     ": cannot write the value to the registry" +
                     (why.Text().empty() ? std::string() : ": " + ShownText::Of(why.Text()).str());
            break;
        }
        written.push_back({&v, had, current});
    }
    if (failed.empty() && after)
        failed = after();
    if (failed.empty())
        return failed;
    for (auto back = written.rbegin(); back != written.rend(); ++back) {
        const LocalValue& w = *back->value;
        const bool undone = back->had ? SetRegString(w.section, w.name, back->old) : DeleteRegistry(w.section, w.name);
        if (!undone)
            failed += "\n[localconfig] " + ShownText::Of(w.section + "/" + w.name).str() +
                      ": written, and cannot be put back as it was";
    }
    for (const std::string& section : missing) {
        const RegistryStore::WhyFailed why;
        if (!RegistryStore::RemoveIfEmpty(section))
            failed += "\n[localconfig] " + ShownText::Of(section).str() + ": its section file was made, and stays" +
                      (why.Text().empty() ? std::string() : ": " + ShownText::Of(why.Text()).str());
    }
    return failed;
}

}  // namespace demoagent
