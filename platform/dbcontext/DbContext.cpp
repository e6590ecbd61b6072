/*
 * Holds a database agent's per-job state. It owns the application id and instance objects handed
 * to it, plus a private record created on first use. That record holds the offline and disk-dump
 * flags and the OSC log-backup sweep state. Setters and the sweep accessor create the private
 * record through PrivateOf. The flag getters never create it and answer false when it is absent.
 */
#include "dbcontext/DbContext.h"

#include <cstring>

#include "appmgr/ApplicationId.h"
#include "appmgr/Instance.h"
#include "info/KyPaths.h"

namespace {
const unsigned long long c_oscDiskBackupBit = 1ULL << 36;
}

DbContext::DbContext()
    : m_subclientId(0), m_instanceId(0), m_clientId(0), m_fendralId(0), m_client(nullptr), m_appId(nullptr),
      m_instance(nullptr), m_jobId(0), m_appType(0), m_event(nullptr), m_streams(0), m_snapJobId(0), m_jobMode(0),
      m_onDemand(false), m_runStatus(eRunStatusUnknown), m_initType(eContextInitFull), m_backupStartTime(0)
{
    std::memset(m_jmToken, 0, sizeof m_jmToken);
}

DbContext::~DbContext()
{
    // The agent's context releases the client object and, in its own order, the
    // instance object; what it left here is ours.
    delete m_instance;
    m_instance = nullptr;
    delete m_appId;
    m_appId = nullptr;
    std::memset(m_jmToken, 0, sizeof m_jmToken);
}

bool DbContext::AllocateContextPrivate()
{
    if (!m_private)
        m_private.reset(new DbContextPrivate);
    return m_private != nullptr;
}

std::unique_ptr<DBLogBackupDataReader>& DbContext::GetDBLogBackupReaderPtr()
{
    return GetOscLogBackupSweepObj().m_reader;
}

int DbContext::InitializeIndexRequestObj()
{
    TavUtilBrowse::TavUtilBrowseRequest& request = GetOscLogBackupSweepObj().m_browseRequest;
    // The request is reset to a default before its three fields are set, so nothing from an
    // earlier request carries over.
    request = TavUtilBrowse::TavUtilBrowseRequest();
    request.m_appType = m_appType;
    request.m_subclientId = static_cast<uint64_t>(m_subclientId);
    request.m_jobId = static_cast<uint64_t>(m_jobId);
    return 0;
}

void DbContext::SetApplicationId(ApplicationId* appId)
{
    // Setting the pointer already held keeps it. Any other value, null included, deletes the held
    // object and takes ownership of the new one.
    if (appId != m_appId)
        delete m_appId;
    m_appId = appId;
}

void DbContext::SetInstance(Instance* instance)
{
    if (instance != m_instance)
        delete m_instance;
    m_instance = instance;
}

bool DbContext::SetJMToken(const char* token)
{
    // The token is cleared first, so a rejected token leaves an empty token rather than the
    // previous one.
    std::memset(m_jmToken, 0, sizeof m_jmToken);
    if (!token)
        return false;
    const size_t length = strnlen(token, kJMTokenSize);
    if (length >= kJMTokenSize)  // a cut token would be a wrong token
        return false;
    std::memcpy(m_jmToken, token, length);
    return true;
}

namespace {
DbContextPrivate& PrivateOf(DbContext& context, std::unique_ptr<DbContextPrivate>& holder)
{
    // The agent's context creates its own kind of record; fall back to a plain one.
    if (!holder)
        context.AllocateContextPrivate();
    // Reached when AllocateContextPrivate left the holder empty, so every caller still gets a
    // record.
    if (!holder)
        holder.reset(new DbContextPrivate);
    return *holder;
}
}  // namespace

void DbContext::SetOscSubclientId(unsigned long long id)
{
    PrivateOf(*this, m_private).m_oscSweep.m_oscSubclientId = id;
}

void DbContext::SetVHOffline(bool offline) { PrivateOf(*this, m_private).m_vhOffline = offline; }

bool DbContext::IsVHOffline() const { return m_private && m_private->m_vhOffline; }

void DbContext::SetForceDiskDump(bool force) { PrivateOf(*this, m_private).m_forceDiskDump = force; }

bool DbContext::IsForceDiskDump() const { return m_private && m_private->m_forceDiskDump; }

OSCLogBackupSweeping& DbContext::GetOscLogBackupSweepObj() { return PrivateOf(*this, m_private).m_oscSweep; }

std::unique_ptr<DBLogBackupDataWriter>& DbContext::GetDBLogBackupWriterPtr(int index, bool create)
{
    std::unique_ptr<DBLogBackupDataWriter>& holder = GetOscLogBackupSweepObj().m_writer;
    // Only slot 0 is ever created. With job 42, the file path is the temp base path followed by
    // LogBackup_42. If the temp path cannot be read, the holder stays empty and is returned empty.
    if (create && !holder && index == 0) {
        char temp[4096] = {0};
        if (GetTrelvanBaseTempPath(temp, sizeof temp) == 0)
            holder.reset(new DBLogBackupDataWriter(std::string(temp) + "LogBackup_" + std::to_string(m_jobId)));
    }
    return holder;
}

bool DbContext::IsVarnhubLessOscDiskBackupMode() const
{
    // Needs both the offline flag and bit 36 of the job mode; offline without that bit answers
    // false.
    return IsVHOffline() && (m_jobMode & c_oscDiskBackupBit) != 0;
}
