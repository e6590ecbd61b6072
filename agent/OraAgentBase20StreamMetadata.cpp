/*
 * After an OSC log backup to disk, writes an XML description of the backed-up pieces.
 * PostOSCLogBackupAction walks the piece store, and AddPiece groups each piece under the stream
 * keyed by its archive-file id. Each new stream takes the file-system parameters of the writer's
 * first data server and the backup start time. A database section is added, and the whole is
 * written through the context's log backup writer as StreamMetadata_<start time>.xml. The
 * serialized database section alone also goes to the Oracle instance as its last-log-dump
 * information.
 */
#include "agent/OraAgentBase20.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "agentshared/ShownFirstError.h"
#include "appmgr/ApplicationId.h"
#include "appmgr/OracleInstance.h"
#include "common/LogWriter.h"
#include "common/OracleProp_t.h"
#include "common/ShownFormat.h"
#include "index/DBLogBackupData.h"
#include "msg/Tav/LogBackupToDiskFileMetadata.h"
#include "msg/Tav/LogBackupToDiskStreamMetadata.h"
#include "msg/Tav/LogBackuptoDiskTavMetadata.h"

namespace {

typedef Tav::LogBackuptoDiskTavMetadata M;
typedef Tav::LogBackupToDiskStreamMetadata S;
typedef Tav::LogBackupToDiskFileMetadata F;

const char* const c_tag = "OraAgentBase20::PostOSCLogBackupAction";
const char* const c_fileNameFormat = "StreamMetadata_%d.xml";
// The log level of the lines that do not fail the job.
const int c_errorLevel = -1;
// The walk hands over every piece; the store takes the count only as a hint.
const int c_walkCount = 0;

// The file-system parameters of the writer's first data server; a writer that
// knows no data server gives an empty text.
std::string FirstFSParams(DBLogBackupDataWriter& writer)
{
    const std::unique_ptr<DataServerContextList>& servers = writer.getDataServerContextListPtr();
    // Each of these three cases gives the empty text.
    if (!servers || servers->empty() || !servers->front())
        return std::string();
    return servers->front()->getFSParams();
}

// Adds one piece to the entry of its stream, making the entry when the walk
// meets the stream first.
void AddPiece(CNMessageList& streams, const RmanPiece& piece, DBLogBackupDataWriter& writer, long long startTime)
{
    // A linear search over the entries made so far, so pieces whose m_part3 is 7, 9, 7 give two
    // streams, with two files under 7.
    const uint32_t key = piece.m_afileId.m_part3;
    size_t found = streams.size();
    for (size_t i = 0; i < streams.size(); ++i) {
        // The key is stored through int32_t and compared after casting back. For example,
        // 0x80000001 is stored as -2147483647 and reads back as 0x80000001, so it still matches.
        if (static_cast<uint32_t>(streams[i].getint64(S::c_streamKeyField)) == key) {
            found = i;
            break;
        }
    }
    if (found == streams.size()) {
        S stream;
        // The file-system parameters and start time are set only when the stream is made, and all
        // streams get the same values.
        stream.setstring(S::c_fsParamsField, S::c_fsParamsField, FirstFSParams(writer));
        stream.setint64(S::c_streamKeyField, S::c_streamKeyField, static_cast<int32_t>(key));
        stream.setint64(S::c_startTimeField, S::c_startTimeField, startTime);
        streams.push_back(stream);
    }
    // The files list of the found or new entry; each piece adds its name and its archive-file
    // number (m_part2).
    CNMessageList* files = streams[found].getlistobject(S::c_filesField, S::c_filesField, 0, 0, true);
    F file;
    file.setstring(F::c_nameField, F::c_nameField, piece.m_name);
    file.setint64(F::c_archiveFileField, F::c_archiveFileField, static_cast<int64_t>(piece.m_afileId.m_part2));
    files->push_back(file);
}

}  // namespace

int OraAgentBase20::PostOSCLogBackupAction(char* nextChange)
{
    const char* const sig = __PRETTY_FUNCTION__;
    // Both bits must be set; any other job answers 0 without writing.
    const unsigned long long oscLogs = OraBaseContext::eJmOscDiskBackup | OraBaseContext::eJmLogsPhase;
    if (!m_context || (m_context->GetJobMode() & oscLogs) != oscLogs)
        return 0;
    // An empty store is logged and not treated as a failure.
    if (m_pieceStore.IsEmpty()) {
        ORA_LOG(c_errorLevel, sig, "Empty backup piece list during OSC log backup to disk");
        return 0;
    }
    OraBaseContext& ctx = *m_context;
    std::unique_ptr<DBLogBackupDataWriter>& writer = ctx.GetDBLogBackupWriterPtr(0, true);
    // Without a writer nothing is written, and 0 is answered.
    if (!writer)
        return 0;

    M metadata;
    CNMessageList& streams = *metadata.getlistobject(M::c_streamsField, M::c_streamsField, 0, 0, true);
    const long long startTime = ctx.GetBackupStartTime();
    m_pieceStore.IterateMap([&](const RmanPiece& piece) { AddPiece(streams, piece, *writer, startTime); }, c_walkCount);

    CNMessageBase& database = *metadata.getObject(M::c_databaseField, M::c_databaseField, 0, 0, true,
                                                  M::c_databaseClass, M::c_databaseNumber);
    const OracleProp_t* prop = ctx.GetOracleProp();
    // The database name is empty when the context has no Oracle properties.
    database.setstring(M::c_dbNameField, M::c_dbNameField, prop ? prop->m_dbName : std::string());
    database.setint64(M::c_dbIdField, M::c_dbIdField, static_cast<int64_t>(ctx.GetDBID()));
    // The next change is added only when given and not empty.
    if (nextChange && *nextChange)
        database.setstring(M::c_nextChangeField, M::c_nextChangeField, nextChange);
    database.setint64(M::c_completionTimeField, M::c_completionTimeField,
                      static_cast<int64_t>(ctx.GetBackupCompletionTime()));
    database.setstring(M::c_ctrlFilePieceField, M::c_ctrlFilePieceField, ctx.GetCtrlFileBackupPiece());
    database.setstring(M::c_backupDateField, M::c_backupDateField, ctx.GetArchFileBkpDate());

    std::string xml;
    // A serialization failure returns before any file is written or the instance is updated.
    if (metadata.serialize(xml, false) != 0)
        return ORA_FIRST_ERR(*this, c_tag, true, "Failed while serializing Job XML");

    char fileName[64];
    // The start time cut to 32 bits names the file: a start time of 12345 gives
    // StreamMetadata_12345.xml.
    std::snprintf(fileName, sizeof(fileName), c_fileNameFormat, static_cast<int32_t>(startTime));
    const CXqError written = writer->writeMetadata(xml, fileName);

    // The instance learns of the backup even when the file could not be written.
    OracleInstance* instance = ctx.GetOracleInstance();
    // The application id is used only when the context holds no instance.
    ApplicationId appId(ctx.GetFendralId(), ctx.GetSubclientId());
    // The last-log-dump information is a hint for the schedule; unread, it is only logged.
    if (!instance)
        instance = dynamic_cast<OracleInstance*>(appId.getInstance(nullptr));
    if (!instance)
        ORA_LOG(c_errorLevel, sig, "Failed to lookup varnhub for updating Log backup SLA ");
    std::string dumpInfo;
    // If the database section cannot be serialized, the instance update is skipped without a line.
    // An update refused by the instance is only logged.
    if (database.serialize(dumpInfo, false) == 0 && instance && instance->setLastLogDumpInfo(dumpInfo, nullptr) != 0)
        ORA_LOG(c_errorLevel, sig, "Failed to update SLA property ");

    // The write's error is reported only after the instance update has been tried.
    if (written.IsError())
        return ORA_FIRST_ERR(*this, c_tag, true, "%s", written.AsString());
    return 0;
}
