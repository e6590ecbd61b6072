#include "legacy/OraAgentBase.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/StringTrim.h"
#include "event/EvEvent.h"
#include "host/files/NamedPath.h"
#include "jobmgr/DataPathOption.h"

namespace {

const char* const c_parseTag = "OraAgentBase::ParseMediaParamsInputFile";
const char* const c_errorsTag = "OraAgentBase::CheckForDataPathRelatedErrors";
// A line of the file holds at most this many characters.
// A handful of headers and values; far larger is no such file.
const uint64_t c_maxFileBytes = 1024 * 1024;

struct Header {
    const char* text;
    std::string DataPathOption::*field;
    const char* log;
};
const Header c_headers[] = {
    {"[sp]", &DataPathOption::m_storagePolicy, "KyOraStoragePolicy = %s"},
    {"[quayhost]", &DataPathOption::m_dataMover, "KyOraMedia = %s"},
    {"[library]", &DataPathOption::m_library, "KyOraLibrary = %s"},
    {"[drivepool]", &DataPathOption::m_drivePool, "KyOraDrivePool = %s"},
};

struct SubmitError {
    KYJobSubmitError code;
    const char* text;
    const char* log;
};
const SubmitError c_submitErrors[] = {
    {14, "Invalid Storage Policy", "Invalid Storage Policy Name. Error code:%d"},
    {15, "Invalid Quayhost", "Invalid Quayhost Name. Error code:%d"},
    {16, "Invalid Library", "Invalid Library Name. Error code:%d"},
    {18, "Invalid Drive Pool", "Invalid Drive Pool Name. Error code:%d"},
};

std::string Trim(const std::string& text)
{
    std::string trimmed;
    StringTrim(text, trimmed);
    return trimmed;
}

}  // namespace

int OraAgentBase::ParseMediaParamsInputFile(DataPathOption* dataPath, std::string path)
{
    if (!dataPath) {
        ORA_DEBUG(Ev(), c_parseTag, "Invalid argument. Inputs are NULL");
        return -1;
    }
    if (path.empty()) {
        ORA_DEBUG(Ev(), c_parseTag, "Media Parameters file location is not SET. Ignoring datapath options.");
        return 0;
    }
    ORA_DEBUG(Ev(), c_parseTag, "Reading Media Parameters file [%s]", path);
    // The RMAN session's settings name the file: it is read only when it is
    // a regular file of this user or root that the path plainly names.
    std::string content;
    std::string refusal;
    if (!NamedPath::Read(path, c_maxFileBytes, content, refusal)) {
        ORA_DEBUG(Ev(), c_parseTag, "Unable to open params file [%s]", path);
        ORA_DEBUG(Ev(), c_parseTag, "Media Parameters file refused: %s", refusal.c_str());
        return -1;
    }
    std::istringstream file(content);
    // Whole lines: the rest of an over-long line is never read as a line of
    // its own, where it could pass for a header.
    std::string line;
    while (std::getline(file, line)) {
        const std::string key = Trim(line);
        const Header* header = nullptr;
        for (const Header& candidate : c_headers)
            if (key == candidate.text)
                header = &candidate;
        if (!header)
            continue;
        if (!std::getline(file, line))
            break;
        if (line.size() > c_mediaParamsLineLimit) {
            ORA_ERROR(Ev(), c_parseTag, "The value of %s is longer than %zu characters: not taken", header->text,
                      c_mediaParamsLineLimit);
            continue;
        }
        // A value ends at a NUL, as the data path's texts do.
        const std::string value = Trim(line.substr(0, std::strlen(line.c_str())));
        dataPath->*header->field = value;
        ORA_DEBUG(Ev(), c_parseTag, header->log, value);
        dataPath->m_valid = true;
    }
    return 0;
}

int OraAgentBase::CheckForDataPathRelatedErrors(KYJobSubmitError code, const char* lastErrorText)
{
    m_ctrlAgentJobErr.m_kind = OraControlAgentCreateJob_t::c_kindMediaParameters;
    m_ctrlAgentJobErr.m_errorCode = code;
    const SubmitError* known = nullptr;
    for (const SubmitError& candidate : c_submitErrors)
        if (candidate.code == code)
            known = &candidate;
    if (known) {
        ORA_DEBUG(Ev(), c_errorsTag, known->log, code);
        m_ctrlAgentJobErrText = known->text;
        m_ctrlAgentJobErr.m_errorText = m_ctrlAgentJobErrText.c_str();
    } else if (lastErrorText) {
        m_ctrlAgentJobErrText = lastErrorText;
        m_ctrlAgentJobErr.m_errorText = m_ctrlAgentJobErrText.c_str();
    }
    ORA_DEBUG(Ev(), c_errorsTag, "Error code:[%d] Error msg:[%s]", code, m_ctrlAgentJobErr.m_errorText);
    return 0;
}
