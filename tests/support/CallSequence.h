#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "sim/CallNames.h"
#include "sim/Simulation.h"

// Exact ordered call sequences: a flow whose steps come in a given order is
// asserted as the list of calls the simulation recorded, names and
// arguments, rather than by counts or by searching for single calls.
namespace sim {

// An argument a test leaves open, where its value is checked elsewhere (a
// serialised message, a generated size); the call and its other arguments
// are still compared exactly.
struct AnyArg {};
inline constexpr AnyArg anyArg{};

// One call a test expects: a call-name constant and its arguments as the
// stand-ins record them (numbers in decimal, flags as "true"/"false", message
// and event ids as Hex()), or anyArg.
class ExpectedCall {
public:
    template <typename... Args>
    ExpectedCall(const CallName& name, const Args&... args)
        : m_name(name.c_str()), m_args{Text(args)...}, m_open{std::is_same<Args, AnyArg>::value...}
    {}

    bool Matches(const CallRecord& record) const;
    std::string ToString() const;

private:
    static std::string Text(AnyArg) { return "*"; }
    static std::string Text(const std::string& text) { return text; }
    static std::string Text(const char* text) { return text; }
    static std::string Text(bool value) { return value ? "true" : "false"; }
    template <typename Number, typename = std::enable_if_t<std::is_integral<Number>::value>>
    static std::string Text(Number value)
    {
        return std::to_string(value);
    }

    std::string m_name;
    std::vector<std::string> m_args;
    std::vector<bool> m_open;  // per argument: left open
};

// Which recorded calls a sequence looks at: those whose names start with one
// of the prefixes (for example "KYBkpJobClient::"); every call when none is
// given.
class CallFilter {
public:
    CallFilter() = default;
    CallFilter(const char* prefix) : m_prefixes{prefix} {}
    CallFilter(std::initializer_list<const char*> prefixes) : m_prefixes(prefixes.begin(), prefixes.end()) {}

    bool Keeps(const std::string& name) const;
    std::string ToString() const;

private:
    std::vector<std::string> m_prefixes;
};

// Compares the calls recorded from position `from` on (0: the first since the
// simulation's last Reset) that `filter` keeps with `expected`: the same
// calls with the same arguments in the same order, none left over. On a
// difference the message names the first one and shows both sequences.
::testing::AssertionResult CallSequenceIs(size_t from, const CallFilter& filter,
                                          const std::vector<ExpectedCall>& expected);

// The position after the last recorded call, for a later CallSequenceIs; it
// refuses (ADD_FAILURE) when the bounded log has dropped records, since
// positions then no longer name the same calls.
size_t CallPosition();

}  // namespace sim
