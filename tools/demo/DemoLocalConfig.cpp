#include "tools/demo/DemoLocalConfig.h"

#include <cstring>
#include <set>

#include "common/ShownText.h"
#include "registry/Registry.h"
#include "registry/standin/RegistryStore.h"
#include "sim/Simulation.h"

namespace demoagent {

namespace {

// The bytes of a registry name here: those the product's own names are made
// of. A key of any other ("Base/sPasswordKey: k3y", a colon typed for "=")
// is no name the section knows, and may hold the key the passwords are
// enciphered with.
const char* const c_nameMarks = "_-.$#";
// What may lead a section's name: the same section, or one of its own.
const char c_sectionMark = '~';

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

// Whether a key names a registry value ("Section/name", each of name bytes, a
// "~" leading the section); a refusal quotes only such a key.
bool NamesValue(const std::string& key)
{
    const size_t slash = key.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == key.size())
        return false;
    size_t section = 0;
    while (section < slash && key[section] == c_sectionMark)
        ++section;
    return AllNameBytes(key, section, slash) && AllNameBytes(key, slash + 1, key.size());
}

}  // namespace

void LoadLocalConfig(const sim::Section& v, const WriteLocalValue& write)
{
    v.ForEach([&](const std::string& key, const std::string& value) {
        if (key.find('\0') != std::string::npos) {
            v.Refuse(key, "holds a NUL, where every reader of the registry would stop");
            return;
        }
        if (!NamesValue(key)) {
            v.Refuse(key, "unknown key (a registry value is named Section/name, each of letters, digits and _-.$#, "
                          "a ~ leading the section)");
            return;
        }
        const size_t slash = key.find('/');
        const std::string section = key.substr(0, slash);
        const std::string name = key.substr(slash + 1);
        const std::string stored = RegistryStore::NormalizeSection(section);
        if (stored.empty())
            v.Refuse(key, "names no section (\"~\" alone is the empty section, which the registry cannot hold)");
        else if (value.find('\0') != std::string::npos)
            v.Refuse(key, "the value holds a NUL, where every reader of the registry would stop");
        else if (const std::string unholdable = RegistryStore::Unholdable(section, name, value); !unholdable.empty())
            v.Refuse(key, unholdable);
        else if (v.Once(key, stored + '\0' + name, "registry value " + stored + "/" + name))
            write(section, name, value);
    });
}

void RegisterLocalConfig(const std::function<void(const LocalValue&)>& keep)
{
    sim::Simulation::Get().RegisterSection(
        "localconfig", sim::SectionFormat::OwnNames().HoldingSecret(NamesValue), [keep](const sim::Section& v) {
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
