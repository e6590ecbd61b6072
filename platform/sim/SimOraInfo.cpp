/*
 * Scripts the answers of the simulated Oracle information library in two prefix tables, one for
 * statements and one for short requests. Tests or [orasql] and [orainfo] sections fill them, and
 * Find and FindRequest search them for the longest matching prefix. Texts nothing answered are
 * collected under a mutex, capped in number and drained by TakeUnanswered, and a fork handler
 * keeps that mutex usable in a child. Reset, run through the simulation's hook, empties all three
 * lists.
 */
#include "sim/SimOraInfo.h"

#include <pthread.h>

#include "sim/Simulation.h"

namespace sim {

namespace {

// Rows of a scenario answer: "\n" stands for a line break.
std::string Rows(const std::string& text)
{
    // Only a backslash followed by n becomes a line break, so "1\n2" yields rows 1 and 2. Any
    // other backslash, a trailing one included, is copied unchanged.
    std::string rows;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            rows += '\n';
            ++i;
        } else {
            rows += text[i];
        }
    }
    return rows;
}

SimOraInfo::Entry MakeEntry(const std::string& prefix, const std::string& answer)
{
    SimOraInfo::Entry entry;
    entry.prefix = prefix;
    entry.answer = answer;
    return entry;
}

SimOraInfo::Entry MakeError(const std::string& prefix, int64_t oraError, const std::string& errorText)
{
    SimOraInfo::Entry entry;
    entry.prefix = prefix;
    entry.failed = true;
    entry.oraError = oraError;
    entry.errorText = errorText;
    return entry;
}

// The entry with the longest prefix of `text`.
bool Longest(const std::vector<SimOraInfo::Entry>& entries, const std::string& text, SimOraInfo::Entry& entry)
{
    // A prefix equal in length to the best so far replaces it, so of two entries for the same text
    // the later-added one answers. An empty prefix matches every text but answers only when
    // nothing longer does.
    const SimOraInfo::Entry* best = nullptr;
    for (const SimOraInfo::Entry& candidate : entries)
        if (text.compare(0, candidate.prefix.size(), candidate.prefix) == 0 &&
            (!best || candidate.prefix.size() >= best->prefix.size()))
            best = &candidate;
    if (!best)
        return false;
    entry = *best;
    return true;
}

// Scenario sections must be known before the first scenario is loaded, and
// the lock made before any thread can fork: a child forked while another
// thread is still making it would wait for it forever.
const bool g_registered = (SimOraInfo::Get(), true);

}  // namespace

SimOraInfo& SimOraInfo::Get()
{
    // The lambda runs once, on the first Get, so the fork handlers are registered exactly once.
    // The parent takes the lock before fork, and both parent and child release it afterwards,
    // leaving the child's copy unlocked.
    static SimOraInfo* instance = [] {
        SimOraInfo* made = new SimOraInfo();  // never destroyed: its hooks stay registered
        // A child forked while another thread notes would never get the lock.
        ::pthread_atfork([] { Get().m_unansweredMutex.lock(); }, [] { Get().m_unansweredMutex.unlock(); },
                         [] { Get().m_unansweredMutex.unlock(); });
        return made;
    }();
    return *instance;
}

SimOraInfo::SimOraInfo()
{
    Simulation::Get().RegisterModule(
        [this] { Reset(); }, {{"orasql",
                               {"sql", "oraError", "errorText", "answer"},
                               [this](const Section& v) {
                                   const std::string sql = v.Text("sql");
                                   const int64_t code = v.Int64("oraError");
                                   const std::string errorText = v.Text("errorText");
                                   const std::string answer = v.Text("answer");
                                   if (!v.Once("sql", sql, "the answer to \"" + sql + "\""))
                                       return;
                                   // A zero or absent oraError makes the entry an answer of rows,
                                   // with its text converted by Rows.
                                   if (code != 0)
                                       AnswerError(sql, code, errorText);
                                   else
                                       Answer(sql, Rows(answer));
                               }},
                              {"orainfo", {"request", "oraError", "errorText", "answer"}, [this](const Section& v) {
                                   const std::string request = v.Text("request");
                                   // Here the mere presence of oraError decides, so oraError = 0
                                   // scripts a failure that carries no Oracle error. Request
                                   // answers keep their text as written, without Rows.
                                   const bool failed = v.Has("oraError");
                                   const int64_t code = v.Int64("oraError");
                                   const std::string errorText = v.Text("errorText");
                                   const std::string answer = v.Text("answer");
                                   if (!v.Once("request", request, "the answer to request \"" + request + "\""))
                                       return;
                                   if (failed)
                                       AnswerRequestError(request, code, errorText);
                                   else
                                       AnswerRequest(request, answer);
                               }}});
}

SimOraInfo& SimOraInfo::Answer(const std::string& prefix, const std::string& rows)
{
    m_entries.push_back(MakeEntry(prefix, rows));
    return *this;
}

SimOraInfo& SimOraInfo::AnswerError(const std::string& prefix, int64_t oraError, const std::string& errorText)
{
    m_entries.push_back(MakeError(prefix, oraError, errorText));
    return *this;
}

bool SimOraInfo::Find(const std::string& statement, Entry& entry) const { return Longest(m_entries, statement, entry); }

SimOraInfo& SimOraInfo::AnswerRequest(const std::string& prefix, const std::string& answer)
{
    m_requests.push_back(MakeEntry(prefix, answer));
    return *this;
}

SimOraInfo& SimOraInfo::AnswerRequestError(const std::string& prefix, int64_t oraError, const std::string& errorText)
{
    m_requests.push_back(MakeError(prefix, oraError, errorText));
    return *this;
}

bool SimOraInfo::FindRequest(const std::string& request, Entry& entry) const
{
    return Longest(m_requests, request, entry);
}

void SimOraInfo::NoteUnanswered(bool request, const std::string& text)
{
    // A long run that never looks keeps a bounded list.
    const size_t c_maxNotes = 100;
    std::lock_guard<std::mutex> lock(m_unansweredMutex);
    // Once 100 notes are held, further notes are dropped until TakeUnanswered empties the list.
    if (m_unanswered.size() < c_maxNotes)
        m_unanswered.push_back({request, text});
}

std::vector<SimOraInfo::Unanswered> SimOraInfo::TakeUnanswered()
{
    std::vector<Unanswered> taken;
    std::lock_guard<std::mutex> lock(m_unansweredMutex);
    // Swapping under the lock hands back the notes and leaves the list empty in one step, so a
    // note made meanwhile lands in the next batch.
    taken.swap(m_unanswered);
    return taken;
}

void SimOraInfo::Reset()
{
    // The answer tables are cleared without the lock, which guards only the notes.
    m_entries.clear();
    m_requests.clear();
    std::lock_guard<std::mutex> lock(m_unansweredMutex);
    m_unanswered.clear();
}

}  // namespace sim
