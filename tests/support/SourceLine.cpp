/*
 * Finds the line number of a text that must appear exactly once in a source file, read relative to
 * the test source directory, and fails the test when the text is absent or repeated.
 */
#include "tests/support/SourceLine.h"

#include <fstream>

#include <gtest/gtest.h>

int SourceLine(const std::string& file, const std::string& text)
{
    std::ifstream in(std::string(ORA_TEST_SOURCE_DIR) + "/../" + file);
    if (!in) {
        ADD_FAILURE() << "cannot read " << file;
        return 0;
    }
    int found = 0;
    int count = 0;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.find(text) != std::string::npos && ++count == 1)
            found = number;
    }
    if (count != 1) {
        ADD_FAILURE() << file << " holds [" << text << "] on " << count << " lines, not on one";
        return 0;
    }
    return found;
}
