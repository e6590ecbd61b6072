/*
 * Builds the application-manager objects an Oracle context works with: the instance object, the
 * subclient, the client and the client's names. InitAppMgrForBackup resolves, in order, the
 * application id, subclient, app type, instance and client id, each step using what the one before
 * set; it then reads the IndexingV2 setting and takes host names from the local platform.
 * InitAppMgrForCrossCheckORCloneClean instead reads all four names from the client record for the
 * context's client id. ResolveClientName fills a missing name or hostname by lookup.
 * CreateInstanceObject picks the Instance subclass by app type, so the app type must be set before
 * it runs.
 */
#include "context/OraBaseContext.h"

#include <cstring>

#include "appmgr/ApplicationId.h"
#include "appmgr/DocumentumInstance.h"
#include "appmgr/KYClient.h"
#include "appmgr/OracleInstance.h"
#include "appmgr/SAPHANAInstance.h"
#include "appmgr/SAPInstance.h"
#include "appmgr/Subclient.h"
#include "common/MakeString.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "context/ContextFailure.h"
#include "context/OperationFailures.h"
#include "event/EvEvent.h"
#include "index/IndexingV2.h"
#include "info/HostNames.h"
#include "info/KYPI_Focus.h"
#include "info/KYPlatformInfo.h"

void OraBaseContext::CreateInstanceObject()
{
    const long long instanceId = GetInstanceId();
    Instance* created = nullptr;
    // SAP HANA, SAP on Oracle and Documentum get a new object on every call, each handed to
    // SetInstance.
    switch (GetAppType()) {
    case KY_APPTYPE_SAP_HANA:
        created = new SAPHANAInstance(instanceId);
        break;
    case KY_APPTYPE_SAP_ORACLE:
        created = new SAPInstance(instanceId);
        break;
    case KY_APPTYPE_DOCUMENTUM:
        created = new DocumentumInstance(instanceId);
        break;
    default:
        // An Oracle instance object, once made, stays for the life of the
        // context: the on-demand RAC context walks several ids through here.
        if (!m_instance)
            created = new OracleInstance(instanceId);
        break;
    }
    // When an Oracle instance object already exists, nothing is set, so it keeps the id it was
    // made with even if GetInstanceId has changed since.
    if (created)
        SetInstance(created);
}

// Without an application id the subclient is reset to null, which InitAppMgrForBackup treats as a
// failure.
void OraBaseContext::CreateSubClientObject() { m_subclient.reset(m_appId ? m_appId->getSubclient(nullptr) : nullptr); }

TAVError OraBaseContext::InitAppMgrForCrossCheckORCloneClean()
{
    // Uses the instance id and app type the context already holds; nothing here looks them up.
    CreateInstanceObject();
    ReplaceClient(new KYClient(static_cast<unsigned long long>(GetClientId())));
    const OperationFailures op("OraBaseContext::InitAppMgrForCrossCheckORCloneClean",
                               "TAVError OraBaseContext::InitAppMgrForCrossCheckORCloneClean()");
    ORA_DEBUG(Ev(), op.Tag(), "clientId:%u", GetClientId());
    // An empty name would later be filled with the local client's, and the
    // job would cross-check or clean up on another host than the one asked.
    const char* unread = nullptr;
    // The first name that cannot be read stops the chain, so later names keep their earlier values
    // and the failure names only that getter.
    if (m_client->getClientName(m_clientName, nullptr) != 0)
        unread = "getClientName";
    else if (m_client->getNetworkHostname(m_clientHostName, nullptr) != 0)
        unread = "getNetworkHostname";
    else if (m_client->getNetworkHostnameMangled(m_clientHostnameMangled, nullptr) != 0)
        unread = "getNetworkHostnameMangled";
    else if (m_client->getVHHostName(m_vhHostName, nullptr) != 0)
        unread = "getVHHostName";
    if (unread)
        return op.Unread(ctxfail::c_clientProperty, unread);
    return TAVError::Success();
}

TAVError OraBaseContext::ResolveClientName()
{
    const OperationFailures op("OraBaseContext::ResolveClientName", "TAVError OraBaseContext::ResolveClientName()");
    if (m_clientName.empty())
        m_clientName = KYPI_Focus::getFocusClientName(true);

    // A hostname is looked up only when none is held and GetHostName returns non-zero; m_client is
    // then replaced by a client found by name.
    if (m_clientHostName.empty() && GetHostName(m_clientName, m_clientHostName) != 0) {
        ReplaceClient(new KYClient(m_clientName, false, 0));
        if (m_client->lookup(nullptr) != 0)
            return op.Failure(ORA_MAKE_STRING("client=%s lookup failed.", m_clientName));
        // Its return is not checked; the hostname being empty afterwards is the test.
        m_client->getNetworkHostname(m_clientHostName, nullptr);
        if (m_clientHostName.empty())
            return op.Failure(ORA_MAKE_STRING("HostName for the client=%s could not be retrieved.", m_clientName));
    }
    return TAVError::Success();
}

TAVError OraBaseContext::InitAppMgrForBackup()
{
    const OperationFailures op("OraBaseContext::InitAppMgrForBackup", "TAVError OraBaseContext::InitAppMgrForBackup()");

    // A non-controlling RAC browse skips every step below.
    if (IsRacNonCtrlBrowse()) {
        ORA_DEBUG(Ev(), op.Tag(), "NonCtrlBrowse");
        return TAVError::Success();
    }

    ORA_DEBUG(Ev(), op.Tag(), "appId = %ld", GetSubclientId());
    // An application id already set is reused, though it is still queried below.
    if (!m_appId)
        m_appId = new ApplicationId(GetFendralId(), GetSubclientId());

    if (m_appId->getApplicationId(nullptr) != 0)
        return op.Failure(ORA_MAKE_STRING("error ApplicationId lookup"));

    CreateSubClientObject();
    if (!m_subclient)
        return op.Failure(ORA_MAKE_STRING("Error fetching sub-client properties from Varnhub"));

    // A read that delivers nothing counts as type 0 and fails below.
    uint64_t appType = 0;
    m_appId->getAppType(appType, nullptr);
    SetAppType(static_cast<KYAppType>(static_cast<uint32_t>(appType)));
    if (GetAppType() == 0)
        return op.Failure(ORA_MAKE_STRING("Invalid APPTYPE received"));

    // Only without an instance object is the instance id looked up and an object made, which needs
    // the app type set just above.
    if (!m_instance) {
        Instance* found = m_appId->getInstance(nullptr);
        if (!found)
            return op.Failure(ORA_MAKE_STRING(" error fetching Instance lookup from Varnhub"));
        int64_t instanceId = 0;
        found->getInstanceId(instanceId, nullptr);
        // Ids below 1 count as not found.
        if (instanceId < 1)
            return op.Failure(ORA_MAKE_STRING("error fetching Instance number from Varnhub"));
        SetInstanceId(static_cast<long>(instanceId));
        CreateInstanceObject();
        if (!m_instance)
            return op.Failure(ORA_MAKE_STRING("error fetching Instance object from Varnhub"));
    } else {
        ORA_DEBUG_LVL(Ev(), op.Tag(), 7, "Not querying AppMgr for Instance Object");
    }
    ORA_DEBUG(Ev(), op.Tag(), "instance:%ld", GetInstanceId());

    // A client id already set skips this lookup; Documentum takes the client from its instance's
    // database client id, other types from the application id.
    if (GetClientId() == 0) {
        KYClient* client = nullptr;
        if (GetAppType() == KY_APPTYPE_DOCUMENTUM) {
            DocumentumInstance* dctm = GetDctmInstance();
            if (!dctm)
                return op.Failure(ORA_MAKE_STRING("Instance object of the job is not a Documentum instance"));
            unsigned int dbClientId = 0;
            dctm->getDbClientId(dbClientId, nullptr);
            ReplaceClient(new KYClient(static_cast<unsigned long long>(dbClientId)));
            client = m_client;
        } else {
            client = m_appId->getClient(nullptr);
        }
        if (!client)
            return op.Failure(ORA_MAKE_STRING("error fetching Client object from Varnhub"));
        uint64_t clientId = 0;
        client->getClientId(clientId, nullptr);
        SetClientId(static_cast<unsigned int>(clientId));
        // For non-Documentum types a client object is made only if none exists, so an existing
        // m_client is kept.
        if (!m_client)
            ReplaceClient(new KYClient(static_cast<unsigned long long>(GetClientId())));
        if (GetClientId() == 0)
            return op.Failure(ORA_MAKE_STRING(" error fetching ClientId from Varnhub"));
    }

    // Reset first so the flag stays false unless the query sets it.
    Priv().m_useIndexingV2 = false;
    if (shouldUseIndexingV2(GetFendralId(), static_cast<int>(GetSubclientId()), Priv().m_useIndexingV2) != 0)
        return op.Failure(ORA_MAKE_STRING("Varnhub Query to determine whether IndexingV2 is enabled failed"));

    ORA_DEBUG(Ev(), op.Tag(), "backup clientId:%u", GetClientId());
    if (m_clientName.empty())
        m_clientName = KYPI_Focus::getFocusClientName(true);

    // Replaces all three host names with the local platform's whatever they held; m_clientName is
    // kept.
    UseLocalHostNames();

    ORA_DEBUG_LVL(Ev(), op.Tag(), 3,
                  "current client: m_clientName=%s, m_clientHostName=%s,m_clientHostnameMangled=%s,m_vhHostName=%s",
                  m_clientName, m_clientHostName, m_clientHostnameMangled, m_vhHostName);
    return TAVError::Success();
}

void OraBaseContext::UseLocalHostNames()
{
    KYPlatformInfo platform;
    m_clientHostName = platform.getPhysicalMachine();
    platform.getClientHostNameMangled(m_clientHostName, m_clientHostnameMangled);
    // Zeroed, then terminated at its last byte, so the string stays bounded even if the platform
    // call fills the whole buffer.
    char vhHost[1024];
    std::memset(vhHost, 0, sizeof(vhHost));
    platform.getDunmereVHHostName(vhHost, sizeof(vhHost));
    vhHost[sizeof(vhHost) - 1] = '\0';
    m_vhHostName = vhHost;
}
