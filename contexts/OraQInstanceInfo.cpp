/*
 * Builds and releases the flat instance records. Each text taken from the loaded properties, the
 * host name and the script is copied into its own malloc'd, NUL-terminated buffer. Release frees
 * each of those buffers and zeroes the two passwords before freeing them. Every record made must
 * be released exactly once, since copies of a record share its pointers.
 */
#include "contexts/OraQInstanceInfo.h"

#include <cstdlib>
#include <cstring>

#include "common/OracleProp_t.h"

namespace {

char* Copy(const std::string& text)
{
    // When malloc fails, the answer is null and the record holds a null for that field. Release
    // handles this, because free(nullptr) does nothing.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    }
    return copy;
}

void Free(char*& text)
{
    std::free(text);
    // Nulling the pointer makes a second release of the same record free nothing.
    text = nullptr;
}

void WipeAndFree(char*& text)
{
    // The strlen bytes are zeroed, so a password text is cleared up to its terminator before the
    // heap takes it back. A null pointer is skipped, because strlen needs a string.
    if (text)
        explicit_bzero(text, std::strlen(text));
    Free(text);
}

}  // namespace

OraQInstanceInfo MakeOraQInstanceInfo(const OracleProp_t& prop, const std::string& clientHostName, long long instanceId,
                                      const std::string& script, bool noCatalog)
{
    OraQInstanceInfo info;
    // Fields of the two structs that are not set below stay zero or null instead of indeterminate.
    std::memset(&info, 0, sizeof(info));
    OracleInstance610_t& instance = info.m_instance;
    instance.m_clientHostName = Copy(clientHostName);
    instance.m_sid = Copy(prop.m_sid);
    instance.m_oracleHome = Copy(prop.m_oracleHome);
    instance.m_connectUser = Copy(prop.m_connectUser);
    instance.m_connectPassword = Copy(prop.m_connectPassword);
    instance.m_connectService = Copy(prop.m_connectService);
    instance.m_oraOSUser = Copy(prop.m_oraOSUser);
    instance.m_extra1 = Copy(prop.m_extra1);
    instance.m_extra2 = Copy(prop.m_extra2);
    instance.m_tnsAdmin = Copy(prop.m_tnsAdmin);
    instance.m_pfilePath = Copy(prop.m_pfilePath);
    instance.m_restoreOption = Copy(prop.m_archLogRestoreText);
    OraInstanceRmanScript_t& rman = info.m_rmanScript;
    // The SID serves as both the instance name and the SID of the RMAN part.
    rman.m_instanceName = Copy(prop.m_sid);
    rman.m_sid = Copy(prop.m_sid);
    rman.m_instanceId = static_cast<int32_t>(instanceId);
    rman.m_catalogUser = Copy(prop.m_catalogUser);
    rman.m_catalogPassword = Copy(prop.m_catalogPassword);
    rman.m_catalogService = Copy(prop.m_catalogService);
    rman.m_rmanScript = Copy(script);
    rman.m_noCatalog = noCatalog ? 1 : 0;
    return info;
}

void ReleaseOraQInstanceInfo(OraQInstanceInfo& info)
{
    OracleInstance610_t& instance = info.m_instance;
    Free(instance.m_clientHostName);
    Free(instance.m_sid);
    Free(instance.m_oracleHome);
    Free(instance.m_connectUser);
    WipeAndFree(instance.m_connectPassword);
    Free(instance.m_connectService);
    Free(instance.m_oraOSUser);
    Free(instance.m_extra1);
    Free(instance.m_extra2);
    Free(instance.m_tnsAdmin);
    Free(instance.m_pfilePath);
    Free(instance.m_restoreOption);
    OraInstanceRmanScript_t& rman = info.m_rmanScript;
    Free(rman.m_instanceName);
    Free(rman.m_sid);
    Free(rman.m_catalogUser);
    WipeAndFree(rman.m_catalogPassword);
    Free(rman.m_catalogService);
    Free(rman.m_rmanScript);
}
