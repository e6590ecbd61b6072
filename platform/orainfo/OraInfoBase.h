#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class EvEvent;

// Base of the Oracle information library's clients: a connection to one
// Oracle instance through which SQL statements are run and their answers
// come back as text.
class OraInfoBase {
public:
    enum : int32_t { eConnectAsSysBackup = 2, eConnectAsNormalUser = 3 };
    // Size of the error text a caller hands to RunSql.
    static const size_t c_sqlErrorSize = 512;
    // Size of the error text a caller hands to the information requests.
    static const size_t c_infoErrorSize = 63000;

    OraInfoBase();
    virtual ~OraInfoBase();
    OraInfoBase(const OraInfoBase&) = delete;
    OraInfoBase& operator=(const OraInfoBase&) = delete;

    int64_t GetOraErrCode() const { return m_oraErrCode; }
    void connectAsSysBackup() { m_connectMode = eConnectAsSysBackup; }
    void connectAsNormalUser() { m_connectMode = eConnectAsNormalUser; }

    // Prepares the connection to the instance `sid` of `oracleHome` as the OS
    // user, with the environment lists (name and value arrays ending at the
    // first null name). The connect string is a secret: it is never logged.
    // 0 on success.
    int Initialize0(const char* oracleHome, const char* connectString, const char* sid, const char* osUser,
                    char** names, char** values, bool flag1, EvEvent* event, bool flag2, bool flag3,
                    void* extra = nullptr);
    // Runs one statement; `answer` receives its rows as text (fields as the
    // statement selects them, rows on separate lines). `errorText` holds
    // c_sqlErrorSize bytes and receives the Oracle error of a failed run.
    // 0 on success; a failed run also sets GetOraErrCode.
    int RunSql(const std::string& statement, std::string& answer, char* errorText, bool flag1, bool flag2);

    // Short information requests: a request text whose letters the library
    // defines, answered as one line of text. `errorText`, when given, holds
    // c_infoErrorSize bytes and receives the Oracle error of a failed request.
    // 0 on success; a failed request also sets GetOraErrCode (which may be 0
    // when the failure came from no Oracle error). `buffer`, when given, is a
    // 512-byte work area the library may write.
    int GetInfo(const std::string& request, std::string& answer, char* buffer, void* reserved1, char* errorText,
                void* reserved2);
    // The backup date (and completion time) of the archive files a request
    // names.
    int GetArchFileBkupDate(const std::string& request, std::string& answer, char* errorText);
    // The RMAN backup level of the archive file a request names.
    int GetArchFileBkupLevel(const std::string& request, std::string& answer, char* errorText);

protected:
    int32_t m_connectMode;
    int64_t m_oraErrCode;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
