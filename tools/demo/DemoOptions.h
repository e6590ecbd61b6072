#pragma once

#include <string>
#include <vector>

// The demo agent's own command line, read apart from the run so that the fuzz
// target reads it as the executable does.
namespace demoagent {

const char* const c_homeOption = "--home";
const char* const c_legacyOption = "--legacy";

// What the command line asks for.
struct Options {
    std::vector<std::string> positional;
    std::string home;
    bool homeGiven = false;
    bool legacy = false;
};

// Answers an empty text, or what is wrong with the command line.
std::string ParseOptions(int argc, char** argv, Options& options);

}  // namespace demoagent
