/*
 * Gathers the calls the simulation echoes into m_calls while a step runs, and pairs its
 * pending-cause and major-event lines with their structured records. The constructor hooks the
 * echo and takes the current counts of both calls; the destructor unhooks it. Take empties the
 * echoed text into lines and adds each to m_made. TakeReasons then fetches the records made since
 * the last look and matches them, in order, to those lines.
 */
#include "tools/demo/DemoServerCalls.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <iostream>

#include "common/ShownText.h"
#include "sim/CallNames.h"

namespace demoagent {

namespace {

constexpr const sim::CallName& c_pending = sim::call::KYJobClient::setPendingCause;
constexpr const sim::CallName& c_event = sim::call::EvEvent::MajorEvent;

// The records of `name` made since `seen` of them were, as far as the
// bounded call log still holds them.
std::deque<sim::CallRecord> Fresh(const sim::CallName& name, size_t& seen)
{
    // Example: seen 5, count now 8, log keeps only 2 records of the name: fresh is min(3, 2) = 2,
    // the last two kept records.
    const size_t now = sim::Simulation::Get().Count(name);
    const std::vector<sim::CallRecord> kept = sim::Simulation::Get().CallsTo(name);
    const size_t fresh = std::min(now - seen, kept.size());
    seen = now;
    return std::deque<sim::CallRecord>(kept.end() - static_cast<std::ptrdiff_t>(fresh), kept.end());
}

}  // namespace

ServerCalls::ServerCalls()
    : m_pendingSeen(sim::Simulation::Get().Count(c_pending)), m_eventsSeen(sim::Simulation::Get().Count(c_event))
{
    sim::Simulation::Get().SetEcho(&m_calls);
}

ServerCalls::~ServerCalls() { sim::Simulation::Get().SetEcho(nullptr); }

std::vector<std::string> ServerCalls::Take()
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(m_calls.str());
    while (std::getline(in, line)) {
        // Keeps the text after the first "> ", or the whole line when it has none.
        const size_t start = line.find("> ");
        lines.push_back(start == std::string::npos ? line : line.substr(start + 2));
        m_made.insert(lines.back());
    }
    // str("") empties the text and clear resets the stream's state flags after getline hit the
    // end.
    m_calls.str("");
    m_calls.clear();
    return lines;
}

std::vector<std::pair<bool, sim::CallRecord>> ServerCalls::TakeReasons(const std::vector<std::string>& lines)
{
    std::deque<sim::CallRecord> pending = Fresh(c_pending, m_pendingSeen);
    std::deque<sim::CallRecord> events = Fresh(c_event, m_eventsSeen);
    std::vector<std::pair<bool, sim::CallRecord>> reasons;
    for (const std::string& line : lines) {
        // rfind from position 0 is a prefix test, so "name(" must open the line.
        const bool isPending = line.rfind(c_pending.str() + "(", 0) == 0;
        const bool isEvent = line.rfind(c_event.str() + "(", 0) == 0;
        std::deque<sim::CallRecord>& from = isPending ? pending : events;
        // A line of either call takes the oldest unused record of its kind; a line with none left,
        // or of another call, gets no reason.
        if ((isPending || isEvent) && !from.empty()) {
            reasons.emplace_back(isPending, from.front());
            from.pop_front();
        }
    }
    return reasons;
}

void PrintCalls(const std::vector<std::string>& calls, const char* indent)
{
    for (const auto& call : calls)
        std::cout << indent << "> " << ShownText::Of(call).str() << "\n";
}

void PrintPendingReasons(ServerCalls& calls, const std::vector<std::string>& made)
{
    for (const auto& reason : calls.TakeReasons(made)) {
        const std::vector<std::string>& args = reason.second.args;
        // With one argument the id shows and the text is empty; with none, both are empty.
        std::cout << "    " << (reason.first ? "pending reason " : "event ")
                  << ShownText::Of(args.empty() ? std::string() : args.front()).str() << ": "
                  << ShownText::Of(args.size() < 2 ? std::string() : args.back()).str() << "\n";
    }
}

}  // namespace demoagent
