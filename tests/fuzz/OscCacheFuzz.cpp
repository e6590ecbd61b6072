// The OSC script cache file and its dirty indicator as found on disk (the
// input's first line is the indicator): the retrieval must refuse or parse
// them without crashing, and takes a dirty time only from a first word that
// is a whole number.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "agent/OraAgentBase20.h"
#include "event/CLogWriterInterface.h"
#include "event/standin/SimLogWriter.h"
#include "sim/Simulation.h"
#include "tav/OracleOSCBackupScriptCache.h"

namespace {

const uint32_t c_oscAppId = 9;
const std::string c_dirtyTimeLine = "Got dirty cache time [";
// The log writer's most detailed level: the dirty time's line is written.
const int c_dirtyTimeLevel = 7;

// Whether `text`'s first whitespace-delimited word is a sign and digits alone.
bool FirstWordIsWholeNumber(const std::string& text)
{
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    auto at = std::find_if_not(text.begin(), text.end(), space);
    if (at != text.end() && (*at == '+' || *at == '-'))
        ++at;
    const auto end = std::find_if(at, text.end(), space);
    return at != end && std::all_of(at, end, [](char c) { return c >= '0' && c <= '9'; });
}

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
    if (auto* writer = dynamic_cast<SimLogWriter*>(g_ptrLogWriter.get()))
        writer->SetLogLevel(c_dirtyTimeLevel);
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
    // The writer's line carries its source line behind the text.
    const auto startsWith = [](const std::string& text, const std::string& head) {
        return text.compare(0, head.size(), head) == 0;
    };
    for (const sim::LogLine& line : sim::Simulation::Get().Logs())
        if (startsWith(line.text, c_dirtyTimeLine) && !startsWith(line.text, c_dirtyTimeLine + "0]"))
            fuzz::Check(FirstWordIsWholeNumber(dirty));
    return 0;
}
