/*
 * Checks that the calls the simulation recorded, from a given position on and narrowed by name
 * prefixes, equal an expected list exactly, and reports the first difference. ExpectedCall
 * compares a name, the argument count and every argument not left open. CallFilter picks calls by
 * name prefix, and CallSequenceIs walks the kept calls and the expected list side by side.
 * CallPosition gives the log length to pass later as `from`, and both refuse to work once the log
 * has dropped records.
 */
#include "tests/support/CallSequence.h"

#include <algorithm>
#include <sstream>

namespace sim {

bool ExpectedCall::Matches(const CallRecord& record) const
{
    // The counts must match even where arguments are open, because an open argument still holds
    // its place in the list.
    if (record.name != m_name || record.args.size() != m_args.size())
        return false;
    // m_open runs in step with m_args, and a position marked open skips the comparison.
    for (size_t i = 0; i < m_args.size(); ++i)
        if (!m_open[i] && record.args[i] != m_args[i])
            return false;
    return true;
}

std::string ExpectedCall::ToString() const { return CallRecord{m_name, m_args}.ToString(); }

bool CallFilter::Keeps(const std::string& name) const
{
    if (m_prefixes.empty())
        return true;
    // compare(0, prefix.size(), prefix) is a prefix test: "Foo::Bar" is kept by "Foo::", while a
    // name shorter than the prefix never equals it.
    return std::any_of(m_prefixes.begin(), m_prefixes.end(),
                       [&](const std::string& prefix) { return name.compare(0, prefix.size(), prefix) == 0; });
}

std::string CallFilter::ToString() const
{
    if (m_prefixes.empty())
        return "every call";
    std::string out;
    for (const std::string& prefix : m_prefixes)
        out += (out.empty() ? "" : ", ") + prefix + "*";
    return out;
}

namespace {

// Writes a header with the count ("none" when empty), then one item per line numbered from 1.
template <typename Item, typename Text>
void List(std::ostringstream& out, const char* what, const std::vector<Item>& items, Text text)
{
    out << what << " (" << items.size() << "):";
    if (items.empty())
        out << " none";
    out << "\n";
    for (size_t i = 0; i < items.size(); ++i)
        out << "  #" << i + 1 << " " << text(items[i]) << "\n";
}

}  // namespace

::testing::AssertionResult CallSequenceIs(size_t from, const CallFilter& filter,
                                          const std::vector<ExpectedCall>& expected)
{
    if (Simulation::Get().DroppedRecords() != 0)
        return ::testing::AssertionFailure() << "the call log dropped records; the sequence cannot be checked";
    const std::vector<CallRecord> all = Simulation::Get().Calls();
    std::vector<CallRecord> actual;
    // Clamping `from` to the log size makes a position past the end give an empty list instead of
    // reading out of range.
    for (size_t i = std::min(from, all.size()); i < all.size(); ++i)
        if (filter.Keeps(all[i].name))
            actual.push_back(all[i]);

    size_t first = 0;
    // `first` ends as the length of the common run of matching calls.
    while (first < actual.size() && first < expected.size() && expected[first].Matches(actual[first]))
        ++first;
    // Success needs both lists used up, so an expected list that is only a prefix of the actual
    // calls fails at the next position with "(no more calls)".
    if (first == actual.size() && first == expected.size())
        return ::testing::AssertionSuccess();

    std::ostringstream out;
    // Printed from 1, so a mismatch at index 0 reads "#1".
    out << "calls (" << filter.ToString() << ") differ at #" << first + 1 << ":\n";
    out << "  expected: " << (first < expected.size() ? expected[first].ToString() : "(no more calls)") << "\n";
    out << "  actual:   " << (first < actual.size() ? actual[first].ToString() : "(no more calls)") << "\n";
    List(out, "expected", expected, [](const ExpectedCall& call) { return call.ToString(); });
    List(out, "actual", actual, [](const CallRecord& call) { return call.ToString(); });
    return ::testing::AssertionFailure() << out.str();
}

size_t CallPosition()
{
    if (Simulation::Get().DroppedRecords() != 0)
        ADD_FAILURE() << "the call log dropped records; positions in it name no fixed call";
    // The log size is the index the next recorded call will get.
    return Simulation::Get().Calls().size();
}

}  // namespace sim
