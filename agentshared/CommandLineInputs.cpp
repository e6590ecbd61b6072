/*
 * Reads what a command-line run takes from its process, with ReadEnvValue underneath both other
 * functions. The jobMode overload of SelectiveOnlineType only turns its two phase bits into flags
 * for the flag overload. ReadRequestInputs reads the media-parameters file first, because a token
 * file named there wins over the environment variable.
 */
#include "agentshared/CommandLineInputs.h"
#include "agentshared/AgentWords.h"

#include <cstdlib>

#include "context/OraBaseContext.h"
#include "jobmgr/DataPathOption.h"
#include "tav/TavDBAgentsCommonUtils.h"
#include "util/KyEnvironment.h"

namespace cmdline {

namespace {

using agentword::c_tokenFileVariable;

const char* const c_selectiveOnlineVariable = "SelectiveOnlineFull";
const size_t c_selectiveOnlineSize = 128;
const int c_mTypeNone = 0;
const int c_mTypeSelectiveData = 17;
const int c_mTypeSelectiveLogs = 18;

}  // namespace

bool ReadEnvValue(const char* name, std::string& value, size_t size)
{
    std::string buffer(size, '\0');
    const size_t length = GETENVIRONMENTVARIABLE(name, &buffer[0], size);
    // A length at or above size means the value and its terminator did not fit the buffer, so the
    // value is refused rather than cut. With size 128, a 127-character value still passes.
    if (length == 0 || length >= size)
        return false;
    value.assign(buffer.c_str());
    return true;
}

int SelectiveOnlineType(KYAppType appType, unsigned long long jobMode)
{
    return SelectiveOnlineType(appType, (jobMode & OraBaseContext::eJmDataPhase) != 0,
                               (jobMode & OraBaseContext::eJmLogsPhase) != 0);
}

int SelectiveOnlineType(KYAppType appType, bool dataPhase, bool logsPhase)
{
    std::string value;
    // strtol gives 0 both for "0" and for text with no leading number, such as "yes", so either
    // means no selective type.
    if (appType != KY_APPTYPE_SAP_ORACLE || !ReadEnvValue(c_selectiveOnlineVariable, value, c_selectiveOnlineSize) ||
        std::strtol(value.c_str(), nullptr, 10) == 0)
        return c_mTypeNone;
    // A job with both phase bits counts as a data phase.
    if (dataPhase)
        return c_mTypeSelectiveData;
    if (logsPhase)
        return c_mTypeSelectiveLogs;
    return c_mTypeNone;
}

bool ReadRequestInputs(EvEvent* event, const std::string& mediaParamFile, const std::string& vhName,
                       DataPathOption& dataPath, std::string& token, std::string& failure)
{
    std::string tokenFile;
    token.clear();
    if (!mediaParamFile.empty() &&
        TavDBAgentsCommonUtils::ParseMediaParamsInputFile(event, dataPath, mediaParamFile, tokenFile) != 0) {
        failure = "Media parameters file [" + mediaParamFile + "] could not be read";
        return false;
    }
    if (tokenFile.empty())
        ReadEnvValue(c_tokenFileVariable, tokenFile, agentword::c_tokenFileBufferSize);
    if (!tokenFile.empty() && TavDBAgentsCommonUtils::GetXqKitToken(event, vhName, tokenFile, token) != 0) {
        token.clear();
        failure = "Token file [" + tokenFile + "] gave no user token";
        return false;
    }
    return true;
}

}  // namespace cmdline
