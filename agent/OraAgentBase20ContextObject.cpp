/*
 * Creates the context object that carries one job's settings and hands it to the caller's shared
 * pointer. The app type picks the class, and for some types so do the on-demand flag, the job mode
 * and whether this host controls the job. For an app type outside the switch, or when construction
 * throws, the pointer keeps whatever it held before. On a RAC host that does not control the job,
 * the caller's job mode is also narrowed.
 */
#include "agent/OraAgentBase20.h"

#include <boost/make_shared.hpp>

#include "appmgr/KYAppType.h"
#include "common/LogWriter.h"
#include "common/ShownFormat.h"
#include "contexts/DctmContext.h"
#include "contexts/OnDemandContext.h"
#include "contexts/OnDemandContextRAC.h"
#include "contexts/OracleContext.h"
#include "contexts/RacContext.h"
#include "contexts/SAPHanaContext.h"
#include "contexts/SAPOracleContext.h"

namespace {

// On-demand instances are backed up (and RAC ones discovered) through their own context.
const unsigned long long c_modeBackup = OraBaseContext::eJmBackup;
// Either bit is enough: a RAC job that only discovers, with onDemand set, still gets the on-demand
// RAC context.
const unsigned long long c_modeRacOnDemand = OraBaseContext::eJmBackup | OraBaseContext::eJmDiscover;

// The job modes a RAC host that does not control the job leaves to the control host.
const unsigned long long c_modeRunBackupRestore =
    OraBaseContext::eJmRun | OraBaseContext::eJmBackup | OraBaseContext::eJmRestore;

}  // namespace

void OraAgentBase20::CreateContextObject(unsigned long long& jobMode, boost::shared_ptr<OraBaseContext>& holder,
                                         unsigned long appType, long long dstClientId, bool onDemand, bool controlHost)
{
    const char* const sig = __PRETTY_FUNCTION__;
    try {
        switch (appType) {
        case KY_APPTYPE_ORACLE_RAC:
            ORA_LOG(0, sig, "RAC AppType");
            if ((jobMode & c_modeRacOnDemand) && onDemand) {
                holder = boost::make_shared<OnDemandContextRAC>();
            } else if (controlHost) {
                ORA_LOG(0, sig, "control host");
                boost::shared_ptr<RacContext> rac = boost::make_shared<RacContext>();
                // Only the control host's context learns the destination client id, and the cast
                // narrows it to long.
                rac->SetDstClientId(static_cast<long>(dstClientId));
                holder = rac;
            } else {
                ORA_LOG(0, sig, "non-control host, removing Run/Backup/Restore modes if any");
                // jobMode is the caller's variable, so the narrowing outlives this call:
                // Run|Discover leaves here as Discover alone, and a mode without those three bits
                // is unchanged.
                jobMode &= ~c_modeRunBackupRestore;
                ORA_LOG(0, sig, "jobMode = [0x%llX]", jobMode);
                holder = boost::make_shared<RacContext>();
            }
            break;
        case KY_APPTYPE_SAP_ORACLE:
            ORA_LOG(0, sig, "SAP for Oracle AppType");
            if ((jobMode & c_modeBackup) && onDemand)
                holder = boost::make_shared<OnDemandContext>();
            else
                holder = boost::make_shared<SAPOracleContext>();
            break;
        case KY_APPTYPE_SAP_HANA:
            holder = boost::make_shared<SAPHanaContext>();
            break;
        case KY_APPTYPE_ORACLE_OLD:
        case KY_APPTYPE_ORACLE:
        case KY_APPTYPE_ORACLE_ALT:
            ORA_LOG(0, sig, "Oracle AppType");
            if ((jobMode & c_modeBackup) && onDemand)
                holder = boost::make_shared<OnDemandContext>();
            else
                holder = boost::make_shared<OracleContext>();
            break;
        case KY_APPTYPE_DOCUMENTUM:
            ORA_LOG(0, sig, "Documentum AppType");
            holder = boost::make_shared<DctmContext>();
            break;
        case KY_APPTYPE_MYSQL:
            ORA_LOG(0, sig, "MySQL AppType");
            // This type gets the same context class as the plain Oracle types.
            holder = boost::make_shared<OracleContext>();
            break;
        // holder keeps its old value, so a caller that passed an empty pointer can test it for
        // null afterwards.
        default:
            ORA_LOG(0, sig, "AppType not supported");
            break;
        }
    } catch (...) {
        ORA_LOG(-1, sig, "Exception reception while creating context variable");
    }
}
