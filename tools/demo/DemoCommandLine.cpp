/*
 * Splits a job's text into words, shows them with the word after the job-token word hidden, and
 * builds the agent's argv over those words behind a program name; argv points into the
 * CommandLine's own strings.
 */
#include "tools/demo/DemoCommandLine.h"

#include <algorithm>
#include <sstream>

#include "common/SystemWords.h"

namespace demoagent {

namespace {

// What the older executable names as its last archive file, for its
// post-backup information.
const char c_legacyLastArchFile[] = "o1_mf_nnndf_demo_1001_6.bkp";

}  // namespace

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

std::string Shown(const std::vector<std::string>& words)
{
    std::string out;
    // Only the word right after the token word is hidden; an empty list gives an empty text.
    for (size_t i = 0; i < words.size(); ++i)
        out +=
            (i ? " " : "") +
            (i > 0 && words[i - 1] == systemword::c_jobTokenWord ? std::string(systemword::c_hiddenToken) : words[i]);
    return out;
}

std::string Shown(const std::string& line) { return Shown(Words(line)); }

CommandLine::CommandLine(const sim::ScenarioJob& job) : words(Words("ora_demo_agent " + job.words))
{
    // Pointers into each string's buffer: words must not change afterwards, or argv dangles.
    for (auto& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
}

// Skips the program name at words[0], which the constructor always puts there.
std::string CommandLine::JobWords() const { return Shown(std::vector<std::string>(words.begin() + 1, words.end())); }

char* LegacyLastArchFile()
{
    // sizeof counts the closing NUL, so the copy is terminated.
    char* text = new char[sizeof(c_legacyLastArchFile)];
    std::copy(c_legacyLastArchFile, c_legacyLastArchFile + sizeof(c_legacyLastArchFile), text);
    return text;
}

}  // namespace demoagent
