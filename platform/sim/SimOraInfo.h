#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The Oracle instances behind the simulated Oracle information library: the
// answers its clients get to their SQL statements, by text.
//
// A statement is answered by the scripted entry whose text is the longest
// prefix of it; a statement that no entry matches fails with ORA-00942. An
// entry may answer a failure (a non-zero Oracle error code and its text)
// instead of rows.
//
//   sim::OraInfo().Answer("SELECT 'U,' || PROCESS FROM V$PROCESS", "U, 4711");
//
// Scenario section (repeats, one statement per occurrence):
//   [orasql]  sql = <statement prefix>, answer = <rows>, oraError = <code>,
//             errorText = <text>
// In an answer, "\n" separates rows.
//
// The library's short information requests ("P O", "V <scn>", "R '<piece>'",
// ...) are answered the same way from a table of their own:
//
//   sim::OraInfo().AnswerRequest("R ", "Mon Dec 14 10:00:00 2026,1765706400");
//
// Scenario section (repeats, one request per occurrence):
//   [orainfo]  request = <request prefix>, answer = <text>, oraError = <code>,
//              errorText = <text>
// A request that no entry matches fails with ORA-00942 and is noted
// (TakeUnanswered). A fault armed on a
// request call fails it with the armed answer as its Oracle error code (0
// included: a failure that carries no Oracle error).
namespace sim {

class SimOraInfo {
public:
    static const int64_t c_noSuchTable = 942;

    struct Entry {
        std::string prefix;
        std::string answer;
        bool failed = false;
        int64_t oraError = 0;
        std::string errorText;
    };

    static SimOraInfo& Get();

    SimOraInfo& Answer(const std::string& prefix, const std::string& rows);
    SimOraInfo& AnswerError(const std::string& prefix, int64_t oraError, const std::string& errorText);
    // The entry that answers `statement`; false when none matches.
    bool Find(const std::string& statement, Entry& entry) const;

    SimOraInfo& AnswerRequest(const std::string& prefix, const std::string& answer);
    // A failing request; `oraError` may be 0.
    SimOraInfo& AnswerRequestError(const std::string& prefix, int64_t oraError, const std::string& errorText);
    bool FindRequest(const std::string& request, Entry& entry) const;

    // A statement or request that no entry answered: the stand-in notes it,
    // so that a scenario's author learns which answer is missing rather than
    // meeting the ORA-00942 it fails with.
    struct Unanswered {
        bool request = false;  // an information request ([orainfo]); else a statement ([orasql])
        std::string text;
    };
    void NoteUnanswered(bool request, const std::string& text);
    // The notes since the last call, oldest first.
    std::vector<Unanswered> TakeUnanswered();

    void Reset();

private:
    SimOraInfo();
    std::vector<Entry> m_entries;
    std::vector<Entry> m_requests;
    // Notes may come from any thread of a job.
    std::mutex m_unansweredMutex;
    std::vector<Unanswered> m_unanswered;
};

inline SimOraInfo& OraInfo() { return SimOraInfo::Get(); }

}  // namespace sim
