// A RAC node's agent option line, as the executables hand it over, read for
// its " -j " and " -vm " options. The input is the line. Its words are those
// the platform's CommandLineToArgv makes of it with the option line's
// separators; the option found is the first word "-j" (or "-vm") that does not
// start the line and is not a value of a word that takes values, and its value
// the next word. The job id's removal drops exactly those two words, the
// name's replacement exchanges exactly the value word, and every other word
// splits as it did.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "appmgr/OracleRacInstanceInfo.h"
#include "contexts/KyOracleRacInstance.h"
#include "contexts/KyOracleUtil.h"
#include "contexts/RacOptionLine.h"
#include "event/EvEvent.h"
#include "util/CommandLineToArgv.h"

namespace {

const size_t c_maxInput = 4096;
const char* const c_newName = "vm2";

using fuzz::Check;

// The words of a text as the platform's splitter makes them.
std::vector<std::string> Words(const std::string& text)
{
    int count = 0;
    char** words = CommandLineToArgv(text.c_str(), &count, racutil::c_optionLineSeparators);
    Check(words != nullptr);
    std::vector<std::string> out(words, words + count);
    std::free(words);
    return out;
}

bool IsSeparator(char c) { return c != '\0' && std::strchr(racutil::c_optionLineSeparators, c) != nullptr; }

// The index of the option's word among the line's words, as the agents read
// the line; -1 when there is none or it has no value.
long OptionWord(const std::string& line, const std::vector<std::string>& words, const std::string& bare)
{
    for (size_t i = 0; i < words.size(); i += 1 + racutil::ValuesAfter(words, i)) {
        // The line's first word stands for the option only after a separator.
        if (words[i] == bare && (i > 0 || IsSeparator(line[0])))
            return i + 1 < words.size() ? static_cast<long>(i) : -1;
    }
    return -1;
}

// Checks what FindOptionValue answers against the splitter's words; the
// option's word index, -1 when it was not found.
long Found(const std::string& line, const std::vector<std::string>& words, const std::string& option,
           const std::string& bare)
{
    racutil::OptionValue found;
    const bool wasFound = racutil::FindOptionValue(line, option, found);
    const long at = OptionWord(line, words, bare);
    Check(wasFound == (at >= 0));
    if (at < 0)
        return -1;
    Check(found.optionPos < found.valuePos && found.valuePos < found.valueEnd && found.valueEnd <= line.size());
    Check(IsSeparator(line[found.optionPos]));
    Check(Words(line.substr(found.optionPos, found.valuePos - found.optionPos)) == std::vector<std::string>{words[at]});
    Check(Words(line.substr(found.valuePos, found.valueEnd - found.valuePos)) ==
          std::vector<std::string>{words[at + 1]});
    return at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    const std::string line(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> words = Words(line);

    // The job id: removed with its option, nothing else.
    const long jobIdWord = Found(line, words, " -j ", "-j");
    KyOracleRacInstance node{OracleRacInstanceInfo{}};
    node.SetClientCommandLineArgs(line);
    Check(node.GetClientCommandLineArgs(false) == line);
    std::vector<std::string> expected = words;
    if (jobIdWord >= 0)
        expected.erase(expected.begin() + jobIdWord, expected.begin() + jobIdWord + 2);
    Check(Words(node.GetClientCommandLineArgs(true)) == expected);

    // The virtual-machine name: its value word exchanged, nothing else.
    const long vmWord = Found(line, words, " -vm ", "-vm");
    EvEvent event;
    KyOracleUtil util(&event);
    expected = words;
    if (vmWord >= 0)
        expected[vmWord + 1] = c_newName;
    Check(Words(util.ReplaceVMName(line, c_newName)) == expected);
    return 0;
}
