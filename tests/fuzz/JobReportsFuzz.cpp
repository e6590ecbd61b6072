// The RMAN script of a backup as the job reports read it for the job's
// attributes (JobReports::ScanScript) and for a full backup of a mounted
// database (IsMountedFull). The input's first line is the database's open
// mode as its answer gives it, the first 8 bytes of the second the attribute
// bits already set, the rest the script. What they answer must be the rule:
// " database ", " tablespace " or " datafile " as written make it a data
// backup; otherwise the first "database" (ending in a blank or ';'),
// "tablespace" or "datafile" of the script in lower case counts when a blank
// stands before and after it, and " controlfile " adds the control-file bit;
// no other bit changes. A mounted full backup is the mode "MOUNTED" with
// " database " in the script.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "agentshared/JobReports.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 4096;
const size_t c_bitsBytes = 8;

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool Blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool Stands(const std::string& lower, const char* word, bool semicolonEnds)
{
    const size_t at = lower.find(word);
    const size_t after = at + std::strlen(word);
    if (at == std::string::npos || at == 0 || after >= lower.size())
        return false;
    return Blank(lower[at - 1]) && (Blank(lower[after]) || (semicolonEnds && lower[after] == ';'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    std::string openMode;
    std::string rest;
    fuzz::SplitFirstLine(data, size, openMode, rest);
    unsigned long long preset = 0;
    std::memcpy(&preset, rest.data(), std::min(rest.size(), c_bitsBytes));
    const std::string script = rest.size() > c_bitsBytes ? rest.substr(c_bitsBytes) : std::string();

    unsigned long long expected = preset;
    bool dataBackup = false;
    if (Has(script, " database ") || Has(script, " tablespace ") || Has(script, " datafile ")) {
        dataBackup = true;
        expected |= JobReports::c_attribDataBackup;
    } else {
        std::string lower = script;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        dataBackup =
            Stands(lower, "database", true) || Stands(lower, "tablespace", false) || Stands(lower, "datafile", false);
        if (dataBackup)
            expected |= JobReports::c_attribDataBackup;
        if (Has(script, " controlfile "))
            expected |= JobReports::c_attribControlFile;
    }
    unsigned long long attributes = preset;
    Check(JobReports::ScanScript(script, attributes) == dataBackup && attributes == expected);
    Check(JobReports::IsMountedFull(openMode, script) == (openMode == "MOUNTED" && Has(script, " database ")));
    return 0;
}
