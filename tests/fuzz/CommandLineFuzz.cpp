// The command-line splitter: the first line of the input is the separator
// set, the rest the line. Every word lies inside the line and the array ends
// where the count says.
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "util/CommandLineToArgv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string separators;
    std::string line;
    fuzz::SplitFirstLine(data, size, separators, line);
    if (separators.empty())
        separators = " \t";
    // The splitter reads C texts: what follows a zero byte is not part of them.
    line = line.c_str();
    separators = separators.c_str();
    if (separators.empty())
        return 0;
    int count = -1;
    char** words = CommandLineToArgv(line.c_str(), &count, separators.c_str());
    if (!words || count < 0)
        std::abort();
    size_t letters = 0;
    for (int i = 0; i < count; ++i) {
        if (!words[i])
            std::abort();
        letters += std::strlen(words[i]);
    }
    if (words[count] != nullptr || letters > line.size())
        std::abort();
    std::free(words);
    return 0;
}
