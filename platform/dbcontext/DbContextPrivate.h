#pragma once

#include <cstdint>
#include <memory>

#include "index/DBLogBackupData.h"
#include "index/TavUtilBrowse.h"

namespace Tav {
class OracleOSCBackupScriptCache;
}

// Reports failures of a log-backup sweep; owned jointly by the sweep and the writer.
class DbContextLogBackupErrorHandler {
public:
    virtual ~DbContextLogBackupErrorHandler() = default;
};

// State of an OSC log backup that sweeps logs to disk: the writer and reader of
// the log-backup data, the OSC subclient and the cached backup script.
class OSCLogBackupSweeping {
public:
    OSCLogBackupSweeping();
    ~OSCLogBackupSweeping();
    OSCLogBackupSweeping(const OSCLogBackupSweeping&) = delete;
    OSCLogBackupSweeping& operator=(const OSCLogBackupSweeping&) = delete;

    uint64_t m_sweepValue;
    std::unique_ptr<DBLogBackupDataWriter> m_writer;
    uint64_t m_oscSubclientId;  // 0: none
    std::unique_ptr<DBLogBackupDataReader> m_reader;
    std::unique_ptr<DataServerSearchResult> m_searchResult;
    TavUtilBrowse::TavUtilBrowseRequest m_browseRequest;
    TavUtilBrowse::TavUtilBrowseResponse m_browseResponse;
    bool m_browseDone;
    int64_t m_lastArchTime;  // seconds; the index lookup of log pieces starts there
    bool m_flag1;
    bool m_flag2;
    std::unique_ptr<Tav::OracleOSCBackupScriptCache> m_oscScriptCache;
    std::shared_ptr<DbContextLogBackupErrorHandler> m_errorHandler;
};

// The private part of a job context. Contexts of the agent derive their own
// record from it; DbContext owns it.
class DbContextPrivate {
public:
    DbContextPrivate();
    virtual ~DbContextPrivate();
    DbContextPrivate(const DbContextPrivate&) = delete;
    DbContextPrivate& operator=(const DbContextPrivate&) = delete;

    OSCLogBackupSweeping m_oscSweep;
    bool m_vhOffline;      // the Varnhub server cannot be reached for this job
    bool m_forceDiskDump;  // "-forceDiskBackup": sweep logs to disk even when online
};
