#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

// Process variables a test may set, unset again when the holder goes, so
// that no later test sees them.
class VariablesUnsetAtEnd {
public:
    VariablesUnsetAtEnd(std::initializer_list<const char*> names) : m_names(names.begin(), names.end()) {}
    ~VariablesUnsetAtEnd()
    {
        for (const std::string& name : m_names)
            unsetenv(name.c_str());
    }
    VariablesUnsetAtEnd(const VariablesUnsetAtEnd&) = delete;
    VariablesUnsetAtEnd& operator=(const VariablesUnsetAtEnd&) = delete;

private:
    std::vector<std::string> m_names;
};
