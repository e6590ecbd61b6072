#pragma once

#include <string>

// The 1-based line of the tree's file `file` (named from the root, as
// "contexts/OracleContext.cpp") that holds `text`. A test that checks where a
// failure is located names its line by what the line holds, so an edit above
// it changes nothing. The text must stand on exactly one line of the file:
// otherwise the test fails, naming the file and the text, and 0 is answered.
int SourceLine(const std::string& file, const std::string& text);
