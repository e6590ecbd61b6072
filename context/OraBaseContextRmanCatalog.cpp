/*
 * Loads the RMAN catalog login (user, password and service) into the context's Oracle property
 * record and sets m_rmanNoCatalog to match. For a backup, the use-catalog decision and the values
 * come from the Oracle instance's stored properties. For a restore, they come from the restore
 * task's options, and the instance's stored password is the fallback when the task's deciphers to
 * empty. Every query goes through c_catalog, which turns a failed read into the load's failure.
 * Stored passwords pass through Decipher, which refuses ones too long for ctxpwd's buffer or ones
 * that do not decipher.
 */
#include "context/OraBaseContext.h"

#include <string>

#include "appmgr/ApplProperties.h"
#include "appmgr/OracleInstance.h"
#include "common/MakeString.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/SecretText.h"
#include "common/ShownFormat.h"
#include "common/TaskOptionIds.h"
#include "context/ContextFailure.h"
#include "context/ContextPassword.h"
#include "context/OperationFailures.h"
#include "event/EvEvent.h"
#include "jobmgr/EvRstTask.h"

namespace {

using namespace taskopt::restore;

const char* const c_decipherFailed = "Catalog password decrypt failed";
// The %d is filled with ctxpwd::c_bufferSize minus one, the room left once the terminator is
// counted.
const char* const c_instanceTooLong = "Stored catalog password of the instance is longer than %d characters";
const char* const c_restoreTooLong = "Catalog password given for the restore is longer than %d characters";

// A value the record or the task does not carry leaves its preset; a query
// that failed must not, since the preset would decide whether and how RMAN
// logs in to a catalog.
const OperationFailures c_catalog("OraBaseContext::LoadRmanCatalogProp",
                                  "TAVError OraBaseContext::LoadRmanCatalogProp()", ctxfail::c_instanceProperty);

// Deciphers a stored catalog password; any failure, a stored form that does
// not decipher included, is the load's failure.
TAVError Decipher(const std::string& stored, const char* tooLong, SecretText& plain, ctxpwd::Outcome& outcome,
                  int line = __builtin_LINE())
{
    // Only eTooLong and eNotDeciphered fail; any other outcome, eDecipheredEmpty included, returns
    // success and stays in `outcome` for the caller to act on.
    outcome = ctxpwd::Decipher(stored, ctxpwd::c_bufferSize, plain);
    if (outcome == ctxpwd::eTooLong)
        return c_catalog.Failure(ORA_MAKE_STRING(tooLong, static_cast<int>(ctxpwd::c_bufferSize - 1)), line);
    if (outcome == ctxpwd::eNotDeciphered)
        return c_catalog.Failure(ORA_MAKE_STRING(c_decipherFailed), line);
    return TAVError::Success();
}

}  // namespace

TAVError OraBaseContext::LoadRmanCatalogProp()
{
    // Restore mode is any job mode with the eJmRestore bit, and it switches every value below from
    // instance properties to task options.
    const bool restore = (GetJobMode() & eJmRestore) != 0;
    OracleInstance* instance = GetOracleInstance();
    bool useCatalog = true;
    if (restore) {
        // -1 is the preset a task without the option leaves, so only an explicit 1 turns the
        // catalog off.
        int32_t noCatalog = -1;
        if (m_rstTask) {
            if (TAVError e = c_catalog.Read(m_rstTask->getIntOption(c_optNoCatalog, noCatalog),
                                            ctxfail::c_restoreOption, "no RMAN catalog");
                e.IsError())
                return e;
        }
        // m_cmdToolFlagOption turns the catalog off for a restore whatever the task option says.
        if (noCatalog == 1 || m_cmdToolFlagOption)
            useCatalog = false;
    } else if (instance) {
        // A backup with no instance object keeps useCatalog true, and user, password and service
        // below all stay empty.
        if (TAVError e = c_catalog.Read(instance->getUseRmanCatalog(useCatalog), "getUseRmanCatalog"); e.IsError())
            return e;
    }
    // On this path m_oraProp is neither allocated nor written.
    if (!useCatalog) {
        m_rmanNoCatalog = true;
        ORA_DEBUG(Ev(), c_catalog.Tag(), "No Rman Catalog");
        return TAVError::Success();
    }
    AllocateOracleProp();
    OracleProp_t& prop = *m_oraProp;

    if (!restore) {
        std::string user, stored, service;
        if (instance) {
            if (TAVError e = c_catalog.Read(instance->getRmanCatalogUser(user), "getRmanCatalogUser"); e.IsError())
                return e;
            if (TAVError e = c_catalog.Read(instance->getRmanCatalogPassword(stored), "getRmanCatalogPassword");
                e.IsError())
                return e;
        }
        prop.m_catalogUser = user;
        SecretText plain;
        // Preset to eDecipheredEmpty so that an empty stored password, which skips Decipher, is
        // logged as empty just below.
        ctxpwd::Outcome outcome = ctxpwd::eDecipheredEmpty;
        if (!stored.empty()) {
            const TAVError failed = Decipher(stored, c_instanceTooLong, plain, outcome);
            if (failed.IsError())
                return failed;
        }
        if (outcome == ctxpwd::eDecipheredEmpty)
            ORA_DEBUG(Ev(), c_catalog.Tag(), "Empty catalog pwd");
        if (instance) {
            if (TAVError e = c_catalog.Read(instance->getRmanCatalogService(service), "getRmanCatalogService");
                e.IsError())
                return e;
        }
        // The password goes into the record only with a catalog that is used.
        prop.m_catalogPassword = std::move(plain);
        prop.m_catalogService = service;
    } else {
        const bool wallet = GetWalletAuthentication();
        std::string user;
        if (m_rstTask) {
            if (TAVError e = c_catalog.Read(m_rstTask->getStringOption(c_optCatalogUser, user),
                                            ctxfail::c_restoreOption, "RMAN catalog user");
                e.IsError())
                return e;
        }
        // Wallet authentication lets the user be empty; without it, an empty user fails before
        // anything is written into the record.
        if (user.empty() && !wallet)
            return c_catalog.Failure(ORA_MAKE_STRING("Use Catalog selected, but Catalog user empty"));
        prop.m_catalogUser = user;

        std::string stored;
        if (m_rstTask) {
            if (TAVError e = c_catalog.Read(m_rstTask->getStringOption(c_optCatalogPassword, stored),
                                            ctxfail::c_restoreOption, "RMAN catalog password");
                e.IsError())
                return e;
        }
        SecretText plain;
        if (stored.empty()) {
            if (!wallet)
                return c_catalog.Failure(ORA_MAKE_STRING("Use Catalog selected, but Catalog  Password is empty"));
        } else {
            ctxpwd::Outcome outcome = ctxpwd::eDeciphered;
            TAVError failed = Decipher(stored, c_restoreTooLong, plain, outcome);
            if (failed.IsError())
                return failed;
            // A task password that deciphers to empty falls back to the instance's stored one,
            // deciphered into the same `plain` and checked against the instance's length message.
            if (outcome == ctxpwd::eDecipheredEmpty) {
                ORA_DEBUG(Ev(), c_catalog.Tag(), "Catalog password empty");
                std::string instanceStored;
                if (instance) {
                    if (TAVError e =
                            c_catalog.Read(instance->getRmanCatalogPassword(instanceStored), "getRmanCatalogPassword");
                        e.IsError())
                        return e;
                }
                failed = Decipher(instanceStored, c_instanceTooLong, plain, outcome);
                if (failed.IsError())
                    return failed;
                if (outcome == ctxpwd::eDecipheredEmpty)
                    ORA_DEBUG(Ev(), c_catalog.Tag(), "Empty catalog pwd");
            }
        }

        std::string service;
        if (m_rstTask) {
            if (TAVError e = c_catalog.Read(m_rstTask->getStringOption(c_optCatalogService, service),
                                            ctxfail::c_restoreOption, "RMAN catalog service");
                e.IsError())
                return e;
        }
        // Unlike the user and password, the service is required even under wallet authentication.
        if (service.empty())
            return c_catalog.Failure(ORA_MAKE_STRING("Use Catalog selected, but Catalog Service is empty"));
        // An empty stored password under wallet authentication leaves the
        // record's password as it was.
        if (!stored.empty())
            prop.m_catalogPassword = std::move(plain);
        prop.m_catalogService = service;
    }

    // Cleared only once every value is in place, so any failure above leaves the flag as it was.
    m_rmanNoCatalog = false;
    ORA_DEBUG(Ev(), c_catalog.Tag(), " Catalog User = [%s] Service = [%s]", prop.m_catalogUser, prop.m_catalogService);
    return TAVError::Success();
}
