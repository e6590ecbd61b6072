// The demo agent's own command line, one word per line. Whatever the words,
// the reader answers without reading past them: either what is wrong, as a
// shown text (no control character of a word reaches the screen), or the
// scenario file and job name as given, each option once, a folder after
// "--home" that is neither empty nor an option nor holds a ".." part, made
// absolute and plain (no "." left in it, no closing "/" but the root's).
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "tools/demo/DemoOptions.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 4096;
const size_t c_maxWords = 16;

bool HoldsControl(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

// Whether a part of the path, between slashes, is "..".
bool Climbs(const std::string& path) { return ("/" + path + "/").find("/../") != std::string::npos; }

bool IsPlainAbsolute(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    size_t start = 1;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "." || part == "..")
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    fuzz::Words words(data, size, c_maxWords);
    std::vector<std::string> given(words.argv() + 1, words.argv() + words.argc());

    demoagent::Options options;
    const std::string wrong = demoagent::ParseOptions(words.argc(), words.argv(), options);
    if (!wrong.empty()) {
        Check(!HoldsControl(wrong));
        return 0;
    }
    // A model of the words read: the two positional words in their order, the
    // word after "--home" and the options, each once.
    std::vector<std::string> positional;
    int homes = 0;
    int legacies = 0;
    std::string homeWord;
    for (size_t i = 0; i < given.size(); ++i) {
        if (given[i] == demoagent::c_homeOption) {
            Check(i + 1 < given.size());
            homeWord = given[++i];
            ++homes;
        } else if (given[i] == demoagent::c_legacyOption) {
            ++legacies;
        } else {
            Check(given[i].empty() || given[i][0] != '-');
            positional.push_back(given[i]);
        }
    }
    Check(positional.size() == 2 && options.positional == positional);
    Check(homes <= 1 && legacies <= 1 && options.homeGiven == (homes == 1) && options.legacy == (legacies == 1));
    if (options.homeGiven) {
        Check(!homeWord.empty() && homeWord[0] != '-');
        // A ".." part is the system's to resolve, never tidied as text.
        Check(!Climbs(homeWord));
        Check(IsPlainAbsolute(options.home));
        // No closing "/" counts against the home's bound or doubles in a name.
        Check(options.home == "/" || options.home.back() != '/');
    }
    return 0;
}
