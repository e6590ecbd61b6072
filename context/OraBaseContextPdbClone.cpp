/*
 * Builds the PDB clone rename list from the restore task's clone option, then points the
 * table-restore import settings at the destination instance. Each option string is unserialized
 * into a rename message. That message's value and three strings fill one OracleRstRenameInfo entry
 * in the private record's list. The auxiliary instance load runs only after the list is complete,
 * and its result becomes the function's result.
 */
#include "context/OraBaseContext.h"

#include <string>
#include <vector>

#include "common/LogWriter.h"
#include "common/MakeString.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/TaskOptionIds.h"
#include "context/OperationFailures.h"
#include "event/EvEvent.h"
#include "jobmgr/EvRstTask.h"
#include "msg/TMMsg/OracleObjectRenameInfo.h"

namespace {

using namespace taskopt::restore;

}  // namespace

TAVError OraBaseContext::PopulateRenameInfoDetails()
{
    const OperationFailures op("OraBaseContext::PopulateRenameInfoDetails",
                               "TAVError OraBaseContext::PopulateRenameInfoDetails()");

    std::vector<std::string> texts;
    // Fails both when no restore task is attached and when the list option cannot be read; a
    // readable but empty list is refused separately below.
    if (!m_rstTask || m_rstTask->getStringListOption(c_optPdbCloneList, texts) != 0)
        return op.Failure(ORA_MAKE_STRING("Internal: Failed to retrieve PDB clone option from restore task"));
    if (texts.empty())
        return op.Failure(ORA_MAKE_STRING("Atleast one PDB to be selected to do PDB Clone"));

    // Holders of an earlier list keep it.
    Priv().m_renameInfoList.reset(new std::vector<OracleRstRenameInfo>());
    std::vector<OracleRstRenameInfo>& renames = *Priv().m_renameInfoList;
    typedef TMMsg::OracleObjectRenameInfo M;
    for (const std::string& text : texts) {
        ORA_LOG(6, op.Signature(), "PDB Clone XML str = [%s]", text);
        M message;
        if (message.unserialize(text) != 0) {
            ORA_LOG(0, op.Signature(), "Failed to unserialize string [%s]", text);
            return op.Failure(ORA_MAKE_STRING("Failed to unserialize PDB clone restore task  option."));
        }
        // Entries are appended one string at a time, so a string that fails to unserialize returns
        // with the entries for earlier strings still in the new list.
        renames.emplace_back();
        OracleRstRenameInfo& entry = renames.back();
        entry.m_value = static_cast<int>(message.getint64(M::c_valueTag, M::c_classCheck, M::c_valueCheck));
        entry.m_first = message.getstring(M::c_firstField, M::c_firstTag, M::c_classCheck, M::c_firstCheck);
        entry.m_second = message.getstring(M::c_secondField, M::c_secondTag, M::c_classCheck, M::c_secondCheck);
        entry.m_third = message.getstring(M::c_thirdField, M::c_thirdTag, M::c_classCheck, M::c_thirdCheck);
    }

    TAVError aux = LoadAuxiliaryInstance();
    if (aux.IsError()) {
        ORA_ERROR(Ev(), op.Tag(), "Loading auxiliary instance details failed.");
    } else if (m_tableRestoreOptions && m_oraProp) {
        TableRestoreOptions& options = *m_tableRestoreOptions;
        const OracleProp_t& destination = *m_oraProp;
        options.m_impDbName = destination.m_dbName;
        options.m_impSid = destination.m_sid;
        options.m_impOsUser = destination.m_oraOSUser;
        options.m_impConnectUser = destination.m_connectUser;
        options.m_impConnectPassword = destination.m_connectPassword;
        options.m_impConnectService = destination.m_connectService;
        options.m_importTarget = TableRestoreOptions::eImportToOther;
    }
    return TAVError(aux, false);
}
