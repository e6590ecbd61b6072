// The national-language settings as the configuration holds them, read by
// NlsSettings and by both agents into their 512-byte buffers. The input's
// first line is the instance's SID (any bytes); the rest is the agent's
// configuration section as written on disk ("name=value" lines, %XX for the
// characters the format escapes). Whatever they hold, the answer is the
// configured value of the SID's own name, else of NLS_LANG, else the
// default, taken whole up to what the buffer holds, and neither agent writes
// past its buffer.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "FuzzAgents.h"
#include "FuzzContext.h"
#include "FuzzSupport.h"
#include "agent/OraAgentBase20.h"
#include "agentshared/NlsSettings.h"
#include "common/OracleProp_t.h"
#include "legacy/OraAgentBase.h"
#include "registry/Registry.h"
#include "registry/standin/RegistryStore.h"

namespace {

const size_t c_maxInput = 16 * 1024;
// The agents' buffers for a setting, and so the longest value they take.
const size_t c_bufferSize = 512;

using fuzz::Check;

using fuzz::Agent;
using fuzz::LegacyAgent;

typedef std::map<std::string, std::string> Section;

// What a reader of the configured value `name` answers: the value up to what
// a buffer holds and up to a NUL, as a C text carries it.
bool Configured(const Section& values, const std::string& name, std::string& value)
{
    const auto found = values.find(name);
    if (name.find('\0') != std::string::npos || found == values.end())
        return false;
    value = std::string(found->second.substr(0, c_bufferSize - 1).c_str());
    return true;
}

std::string ExpectedLang(const Section& values, const std::string& sid, NlsSettings::Source& source)
{
    std::string value;
    if (!sid.empty() && Configured(values, sid + "_NLS_LANG", value)) {
        source = NlsSettings::eForSid;
        return value;
    }
    if (Configured(values, "NLS_LANG", value)) {
        source = NlsSettings::eGeneral;
        return value;
    }
    source = NlsSettings::eDefault;
    return NlsSettings::c_defaultLang;
}

// A buffer of exactly the agents' size, where a write past it is caught.
struct Buffer {
    std::unique_ptr<char[]> bytes{new char[c_bufferSize]()};
    bool Holds(const std::string& text) const
    {
        return std::memchr(bytes.get(), '\0', c_bufferSize) && text == bytes.get();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string section = [] {
        const std::string root = fuzz::TempDir() + "/registry";
        ::mkdir(root.c_str(), 0700);
        ::setenv("ORA_REGISTRY_ROOT", root.c_str(), 1);
        return RegistryStore::SectionPath(c_defaultRegistrySection);
    }();
    Check(!section.empty());
    if (size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    std::string sid;
    std::string text;
    fuzz::SplitFirstLine(data, size, sid, text);
    // A new file each time: a section file is read again once it is another.
    const std::string temp = section + ".new";
    fuzz::WriteFile(temp, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    Check(std::rename(temp.c_str(), section.c_str()) == 0);

    const Section values = RegistryStore::ReadSection(c_defaultRegistrySection);
    NlsSettings::Source expectedSource = NlsSettings::eDefault;
    const std::string expectedLang = ExpectedLang(values, sid, expectedSource);
    NlsSettings::Source source = expectedSource == NlsSettings::eDefault ? NlsSettings::eForSid : NlsSettings::eDefault;
    Check(NlsSettings::Lang(sid, source) == expectedLang && source == expectedSource);
    std::string expectedFormat;
    const bool configured = Configured(values, "NLS_DATE_FORMAT", expectedFormat);
    if (!configured)
        expectedFormat = NlsSettings::c_defaultDateFormat;
    bool found = !configured;
    Check(NlsSettings::DateFormat(found) == expectedFormat && found == configured);

    {
        Agent agent;
        fuzz::FuzzContext* context = new fuzz::FuzzContext();
        agent.m_context.reset(context);
        context->GetOracleProp()->m_sid = sid;
        Buffer lang;
        Buffer format;
        agent.GetNlsLang(lang.bytes.get(), nullptr);
        agent.GetNlsDateFormat(format.bytes.get());
        Check(lang.Holds(expectedLang) && format.Holds(expectedFormat));
    }
    {
        // The older agent has the SID as a C text.
        LegacyAgent agent;
        const std::string cSid = sid.c_str();
        NlsSettings::Source ignored = NlsSettings::eDefault;
        Buffer lang;
        Buffer format;
        agent.GetNlsLang(lang.bytes.get(), cSid.c_str());
        agent.GetNlsDateFormat(format.bytes.get());
        Check(lang.Holds(ExpectedLang(values, cSid, ignored)) && format.Holds(expectedFormat));
    }
    return 0;
}
