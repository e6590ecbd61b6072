#include "context/OraBaseContext.h"

#include <string>

#include "appmgr/OracleInstance.h"
#include "common/MakeString.h"
#include "common/OracleProp_t.h"
#include "context/ContextFailure.h"
#include "context/ContextPassword.h"
#include "event/EvEvent.h"
#include "jobmgr/EvRstTask.h"

namespace {

const uint32_t c_optNoCatalog = 0x57ebb0c9;  // 1: RMAN runs without a catalog
const uint32_t c_optCatalogUser = 0x7ead6361;
const uint32_t c_optCatalogPassword = 0x5dbf88cf;  // stored (enciphered) form
const uint32_t c_optCatalogService = 0x7ead635f;

// The working buffer a stored catalog password is deciphered in.
const size_t c_passwordBuffer = 1024;

}  // namespace

TAVError OraBaseContext::LoadRmanCatalogProp()
{
    static const char* const tag = "OraBaseContext::LoadRmanCatalogProp";
    static const char* const sig = "TAVError OraBaseContext::LoadRmanCatalogProp()";
    static const char* const op = "LoadRmanCatalogProp";

    const bool restore = (GetJobMode() & eJmRestore) != 0;
    OracleInstance* instance = GetOracleInstance();
    bool useCatalog = true;
    if (restore) {
        int32_t noCatalog = -1;
        if (m_rstTask)
            m_rstTask->getIntOption(c_optNoCatalog, noCatalog);
        if (noCatalog == 1 || m_cmdToolFlagOption)
            useCatalog = false;
    } else if (instance) {
        instance->getUseRmanCatalog(useCatalog);
    }
    if (!useCatalog) {
        m_rmanNoCatalog = true;
        Ev().Debug(tag, "No Rman Catalog");
        return TAVError::Success();
    }
    AllocateOracleProp();
    OracleProp_t& prop = *m_oraProp;

    if (!restore) {
        std::string user, stored, service;
        if (instance) {
            instance->getRmanCatalogUser(user);
            instance->getRmanCatalogPassword(stored);
        }
        prop.m_catalogUser = user;
        std::string plain;
        const ctxpwd::Outcome outcome = ctxpwd::Decipher(stored, c_passwordBuffer, plain);
        if (outcome == ctxpwd::eTooLong)
            return ctxfail::Text(true, op, sig, __LINE__,
                                 MakeString("Stored catalog password of the instance is longer than %d characters",
                                            static_cast<int>(c_passwordBuffer - 1)));
        if (stored.empty() || outcome == ctxpwd::eDecipheredEmpty) {
            Ev().Debug(tag, "Empty catalog pwd");
            prop.m_catalogPassword.clear();
        } else {
            prop.m_catalogPassword = plain;
        }
        if (instance)
            instance->getRmanCatalogService(service);
        prop.m_catalogService = service;
    } else {
        const bool wallet = GetWalletAuthentication();
        std::string user;
        if (m_rstTask)
            m_rstTask->getStringOption(c_optCatalogUser, user);
        if (user.empty() && !wallet)
            return ctxfail::Text(true, op, sig, __LINE__, MakeString("Use Catalog selected, but Catalog user empty"));
        prop.m_catalogUser = user;

        std::string stored;
        if (m_rstTask)
            m_rstTask->getStringOption(c_optCatalogPassword, stored);
        if (stored.empty()) {
            if (!wallet)
                return ctxfail::Text(true, op, sig, __LINE__,
                                     MakeString("Use Catalog selected, but Catalog  Password is empty"));
        } else {
            std::string plain;
            ctxpwd::Outcome outcome = ctxpwd::Decipher(stored, c_passwordBuffer, plain);
            if (outcome == ctxpwd::eTooLong)
                return ctxfail::Text(true, op, sig, __LINE__,
                                     MakeString("Catalog password given for the restore is longer than %d characters",
                                                static_cast<int>(c_passwordBuffer - 1)));
            if (outcome == ctxpwd::eDecipheredEmpty) {
                Ev().Debug(tag, "Catalog password empty");
                std::string instanceStored;
                if (instance)
                    instance->getRmanCatalogPassword(instanceStored);
                outcome = ctxpwd::Decipher(instanceStored, c_passwordBuffer, plain);
                if (outcome == ctxpwd::eTooLong)
                    return ctxfail::Text(
                        true, op, sig, __LINE__,
                        MakeString("Stored catalog password of the instance is longer than %d characters",
                                   static_cast<int>(c_passwordBuffer - 1)));
                if (outcome == ctxpwd::eDecipheredEmpty)
                    Ev().Debug(tag, "Empty catalog pwd");
            }
            prop.m_catalogPassword = plain;
        }

        std::string service;
        if (m_rstTask)
            m_rstTask->getStringOption(c_optCatalogService, service);
        if (service.empty())
            return ctxfail::Text(true, op, sig, __LINE__,
                                 MakeString("Use Catalog selected, but Catalog Service is empty"));
        prop.m_catalogService = service;
    }

    m_rmanNoCatalog = false;
    Ev().Debug(tag, " Catalog User = [%s] Service = [%s]", prop.m_catalogUser.c_str(), prop.m_catalogService.c_str());
    return TAVError::Success();
}
