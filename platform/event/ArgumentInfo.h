#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Argument kinds of the event library.
enum : int { EV_ARG_INT32 = 5, EV_ARG_STRING = 11 };

struct ArgumentValue {
    int kind = 0;
    int32_t number = 0;
    std::string text;
    std::string ToString() const;
};

// The ordered argument list of one event message. It copies what it is given.
class ArgumentInfo {
public:
    // value points at an int32_t for EV_ARG_INT32, at a NUL-terminated text for EV_ARG_STRING.
    void AddArgument(const void* value, int kind);
    void Clear() { m_values.clear(); }
    size_t Count() const { return m_values.size(); }
    const std::vector<ArgumentValue>& Values() const { return m_values; }

    ArgumentInfo& operator<<(int32_t value)
    {
        AddArgument(&value, EV_ARG_INT32);
        return *this;
    }
    ArgumentInfo& operator<<(const char* text)
    {
        AddArgument(text, EV_ARG_STRING);
        return *this;
    }

private:
    std::vector<ArgumentValue> m_values;
};
