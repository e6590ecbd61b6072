// A RAC node's agent option line, as the executables hand it over, read for
// its " -j " and " -vm " options. The input is the line. Read as any splitter
// that honours double quotes reads it (blanks end a word outside quotes, a
// double quote opens or closes a quoted part), the option found is the first
// word "-j" (or "-vm") with a blank on each side, and its value the next
// word; the job id's removal drops exactly those two words, the name's
// replacement exchanges exactly the value word, and every other word stays as
// it was.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "appmgr/OracleRacInstanceInfo.h"
#include "contexts/KyOracleRacInstance.h"
#include "contexts/KyOracleUtil.h"
#include "contexts/RacUtil.h"
#include "event/EvEvent.h"

namespace {

const size_t c_maxInput = 4096;
const char c_quote = '"';
const char c_blank = ' ';
const char* const c_newName = "vm2";

using fuzz::Check;

bool IsBlank(char c) { return c != '\0' && std::strchr(" \t\n\v\f\r", c) != nullptr; }

struct Word {
    size_t start;
    size_t end;
};

// The words of a line, as a splitter that honours double quotes reads it, as
// spans of the line (quotes kept).
std::vector<Word> Split(const std::string& line)
{
    std::vector<Word> words;
    size_t at = 0;
    while (at < line.size()) {
        if (IsBlank(line[at])) {
            ++at;
            continue;
        }
        const size_t start = at;
        bool quoted = false;
        for (; at < line.size() && (quoted || !IsBlank(line[at])); ++at)
            if (line[at] == c_quote)
                quoted = !quoted;
        words.push_back(Word{start, at});
    }
    return words;
}

std::vector<std::string> Texts(const std::string& line)
{
    std::vector<std::string> texts;
    for (const Word& word : Split(line))
        texts.push_back(line.substr(word.start, word.end - word.start));
    return texts;
}

// The index of the first word that is the option's own ("-j") with a blank
// character just before and just after it; -1 when there is none.
long OptionWord(const std::string& line, const std::vector<Word>& words, const std::string& option)
{
    const std::string bare = option.substr(1, option.size() - 2);
    for (size_t i = 0; i < words.size(); ++i) {
        const Word& w = words[i];
        if (line.compare(w.start, w.end - w.start, bare) == 0 && w.start > 0 && line[w.start - 1] == c_blank &&
            w.end < line.size() && line[w.end] == c_blank)
            return static_cast<long>(i);
    }
    return -1;
}

// The option's value word as the splitter sees it; -1 when the option or its
// value is missing.
long ValueWord(const std::string& line, const std::vector<Word>& words, const std::string& option,
               const racutil::OptionValue& found, bool wasFound)
{
    const long at = OptionWord(line, words, option);
    const long value = at >= 0 && static_cast<size_t>(at + 1) < words.size() ? at + 1 : -1;
    Check(wasFound == (value >= 0));
    if (value < 0)
        return -1;
    Check(found.optionPos + 1 == words[at].start);
    Check(found.valuePos == words[value].start);
    Check(found.valueEnd == words[value].end);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    const std::string line(reinterpret_cast<const char*>(data), size);
    const std::vector<Word> words = Split(line);
    const std::vector<std::string> texts = Texts(line);

    // The job id: removed with its option, nothing else.
    racutil::OptionValue jobId;
    const bool hasJobId = racutil::FindOptionValue(line, " -j ", jobId);
    const long jobIdWord = ValueWord(line, words, " -j ", jobId, hasJobId);
    KyOracleRacInstance node{OracleRacInstanceInfo{}};
    node.SetClientCommandLineArgs(line);
    Check(node.GetClientCommandLineArgs(false) == line);
    std::vector<std::string> expected = texts;
    if (jobIdWord >= 0)
        expected.erase(expected.begin() + jobIdWord - 1, expected.begin() + jobIdWord + 1);
    Check(Texts(node.GetClientCommandLineArgs(true)) == expected);

    // The virtual-machine name: its value word exchanged, nothing else.
    racutil::OptionValue vm;
    const bool hasVm = racutil::FindOptionValue(line, " -vm ", vm);
    const long vmWord = ValueWord(line, words, " -vm ", vm, hasVm);
    EvEvent event;
    KyOracleUtil util(&event);
    expected = texts;
    if (vmWord >= 0)
        expected[vmWord] = c_newName;
    Check(Texts(util.ReplaceVMName(line, c_newName)) == expected);
    return 0;
}
