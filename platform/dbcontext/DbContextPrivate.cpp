/*
 * Gives the sweep state and private record their starting values: zeros, no OSC subclient, every
 * flag false; owned pointers start empty.
 */
#include "dbcontext/DbContextPrivate.h"

#include "tav/OracleOSCBackupScriptCache.h"

OSCLogBackupSweeping::OSCLogBackupSweeping()
    : m_sweepValue(0), m_oscSubclientId(0), m_browseDone(false), m_lastArchTime(0), m_flag1(false), m_flag2(false)
{}

OSCLogBackupSweeping::~OSCLogBackupSweeping() = default;

DbContextPrivate::DbContextPrivate() : m_vhOffline(false), m_forceDiskDump(false) {}

DbContextPrivate::~DbContextPrivate() = default;
