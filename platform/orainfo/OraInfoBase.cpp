/*
 * Simulates the Oracle information client: Initialize0 marks the connection ready unless the
 * simulation arms a failure, and RunSql and the information requests then answer from the
 * sim::OraInfo tables. Every call checks, in order, an armed simulated failure, the initialized
 * flag, then a table lookup; each failure sets m_oraErrCode and writes an "ORA-" text into the
 * caller's buffer.
 */
#include "orainfo/OraInfoBase.h"

#include <cstdio>

#include "sim/SimOraInfo.h"
#include "sim/Simulation.h"

namespace {

const int64_t c_notConnected = 1012;  // ORA-01012: not logged on
const char* const c_notConnectedText = "ORA-01012: not logged on";
const char* const c_noSuchTableText = "ORA-00942: table or view does not exist";

// snprintf cuts the text to size-1 bytes and terminates it; a null buffer gets nothing.
void PutError(char* errorText, const std::string& text, size_t size = OraInfoBase::c_sqlErrorSize)
{
    if (errorText)
        std::snprintf(errorText, size, "%s", text.c_str());
}

// An information request of a connection in `connectMode`; sets `oraErrCode`
// as the request's answer says.
int Request(const sim::CallName& call, int32_t connectMode, bool initialized, int64_t& oraErrCode,
            const std::string& request, std::string& answer, char* errorText)
{
    long long armed = -1;
    // An armed failure takes its Oracle code from the armed value as it is, so it may be 0, unlike
    // RunSql.
    if (sim::Hit(call, {request, std::to_string(connectMode)}, &armed)) {
        oraErrCode = armed;
        PutError(errorText, "ORA-" + std::to_string(oraErrCode) + ": simulated failure", OraInfoBase::c_infoErrorSize);
        return -1;
    }
    if (!initialized) {
        oraErrCode = c_notConnected;
        PutError(errorText, c_notConnectedText, OraInfoBase::c_infoErrorSize);
        return -1;
    }
    sim::SimOraInfo::Entry entry;
    if (!sim::OraInfo().FindRequest(request, entry)) {
        // true marks an information request, where RunSql passes false for a statement.
        sim::OraInfo().NoteUnanswered(true, request);
        oraErrCode = sim::SimOraInfo::c_noSuchTable;
        PutError(errorText, c_noSuchTableText, OraInfoBase::c_infoErrorSize);
        return -1;
    }
    if (entry.failed) {
        oraErrCode = entry.oraError;
        PutError(errorText, entry.errorText, OraInfoBase::c_infoErrorSize);
        return -1;
    }
    oraErrCode = 0;
    answer = entry.answer;
    return 0;
}

}  // namespace

struct OraInfoBase::Impl {
    // False until Initialize0 succeeds, and reset by a simulated Initialize0 failure; while false,
    // every request fails with ORA-01012.
    bool m_initialized = false;
};

OraInfoBase::OraInfoBase() : m_connectMode(0), m_oraErrCode(0), m_impl(new Impl) {}

OraInfoBase::~OraInfoBase() = default;

int OraInfoBase::Initialize0(const char* oracleHome, const char* connectString, const char* sid, const char* osUser,
                             char** names, char** values, bool flag1, EvEvent* event, bool flag2, bool flag3,
                             void* extra)
{
    // The connect string may carry a password: it is not recorded.
    long long answer = -1;
    if (sim::Hit(sim::call::OraInfoBase::Initialize0,
                 {oracleHome ? oracleHome : "", sid ? sid : "", osUser ? osUser : ""}, &answer)) {
        m_impl->m_initialized = false;
        // An armed 0 is still reported as -1, so a simulated failure never looks like success.
        return answer != 0 ? static_cast<int>(answer) : -1;
    }
    m_impl->m_initialized = true;
    return 0;
}

int OraInfoBase::RunSql(const std::string& statement, std::string& answer, char* errorText, bool flag1, bool flag2)
{
    long long armed = -1;
    if (sim::Hit(sim::call::OraInfoBase::RunSql, {statement, std::to_string(m_connectMode)}, &armed)) {
        // A 0 armed code becomes -1, so a simulated failure never leaves GetOraErrCode at 0.
        m_oraErrCode = armed != 0 ? armed : -1;
        PutError(errorText, "ORA-" + std::to_string(m_oraErrCode) + ": simulated failure");
        return -1;
    }
    if (!m_impl->m_initialized) {
        m_oraErrCode = c_notConnected;
        PutError(errorText, c_notConnectedText);
        return -1;
    }
    sim::SimOraInfo::Entry entry;
    // Statements are looked up with Find and information requests with FindRequest; a missing
    // entry is answered as ORA-00942.
    if (!sim::OraInfo().Find(statement, entry)) {
        sim::OraInfo().NoteUnanswered(false, statement);
        m_oraErrCode = sim::SimOraInfo::c_noSuchTable;
        PutError(errorText, c_noSuchTableText);
        return -1;
    }
    if (entry.failed) {
        m_oraErrCode = entry.oraError;
        PutError(errorText, entry.errorText);
        return -1;
    }
    m_oraErrCode = 0;
    answer = entry.answer;
    return 0;
}

int OraInfoBase::GetInfo(const std::string& request, std::string& answer, char*, void*, char* errorText, void*)
{
    // The three information requests differ only in the call name the simulation records.
    return Request(sim::call::OraInfoBase::GetInfo, m_connectMode, m_impl->m_initialized, m_oraErrCode, request, answer,
                   errorText);
}

int OraInfoBase::GetArchFileBkupDate(const std::string& request, std::string& answer, char* errorText)
{
    return Request(sim::call::OraInfoBase::GetArchFileBkupDate, m_connectMode, m_impl->m_initialized, m_oraErrCode,
                   request, answer, errorText);
}

int OraInfoBase::GetArchFileBkupLevel(const std::string& request, std::string& answer, char* errorText)
{
    return Request(sim::call::OraInfoBase::GetArchFileBkupLevel, m_connectMode, m_impl->m_initialized, m_oraErrCode,
                   request, answer, errorText);
}
