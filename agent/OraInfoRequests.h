#pragma once

#include <functional>
#include <string>

#include "agent/FirstError.h"

class ClOraInfo;

// The post-backup requests to the Oracle information library as both agents
// send them: their log lines, the Oracle error code as the job's pending
// reason, and the first errors of a failure. Each agent hands in where it
// keeps its first error, the library's last answer and its error buffer; the
// agent decides what to keep of an answer.
class OraInfoRequests {
public:
    // The library's error buffer, made on first use.
    static const int c_errorSize = 63000;

    // How a failed GetInfo words its first error.
    enum FailureText {
        eNextChange,  // "GetInfo() failed: ..."
        eScnTime      // "GetInfo() failed ...", the error text after a tab
    };

    OraInfoRequests(const FirstError::Holder& errors, std::string& infoReturn, char*& oraError);

    // 0, or -1 after recording the first error when the buffer cannot be made.
    int MakeErrorBuffer(const char* tag);

    // Sends `request`; 0 with the answer in the agent's last answer, or -1
    // after the Oracle error code became the pending reason and the first
    // error was recorded without the raise flag.
    int Ask(ClOraInfo& info, const std::string& request, const char* tag, FailureText failure);

    // The time of the SCN's backup ("W O" for an empty SCN); `answered` tells
    // whether Oracle gave an answer (in the last answer). 0 or -1.
    int ScnTime(ClOraInfo& info, const std::string& scn, const char* tag, bool& answered);

    // The backup date of the archive files `request` names; a failed request
    // of a browse tells the requesting agent through `tellRequester` first.
    // 0 with the answer, or -1.
    int ArchDate(ClOraInfo& info, const std::string& request, const std::string& lastArchName, const char* tag,
                 bool browse, const std::function<int(unsigned long)>& tellRequester, std::string& answer);

    // The RMAN level of the archive file's backup; `level` is set only when
    // Oracle answered. 0 or -1 (a name with a single quote is never sent).
    int Level(ClOraInfo& info, const char* archFileName, const char* tag, int& level);

    // Hands the backup parameters to the job object, which sends them with an
    // update. 0, or -1 when the update is refused.
    int HandOver(const char* tag, std::string parameters);

    // The level conversion of a third-party job whose first archive file is
    // named: asked by the job manager's global parameter (then `rmanLevel`
    // reads the level from RMAN into its argument, answering 0 or -1) or by
    // "KyOraBkpLvl". 0 or -1; a level that could not be read fails, as the job
    // would stand as a full backup.
    int ConvertLevel(const char* tag, const std::string& firstArchName, const std::function<int(int&)>& rmanLevel);

private:
    int Fail(const char* tag, bool raise, const char* format, ...) __attribute__((format(printf, 4, 5)));

    FirstError::Holder m_errors;
    std::string& m_infoReturn;
    char*& m_oraError;
};
