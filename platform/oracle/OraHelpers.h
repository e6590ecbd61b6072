#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "appmgr/KYAppType.h"

// Switches of Oracle Data Guard configurations (non-zero means on).
int GetOraRunBackupOnStandby();
int GetOraRunDataBackupOnPrimary();
int GetOraRunDataBackupOnStandby();
int GetOraRunLogBackupOnPrimary();

// True when the local configuration holds the id of the last synchronised backup
// job of the application type; the id is then written into `jobId`.
bool GetSyncJobIDFromReg(uint64_t& jobId, KYAppType appType);

// Position of `name` in `group` as one whole ","-separated element, or
// std::string::npos when it is not an element.
size_t findTokenWithDelim(const std::string& group, const std::string& name);

// The id of the client this installation serves; 0 when found, else the id stays.
int getCurrentClientId(uint64_t& clientId);

// Tells the Varnhub server how an OSC log backup of the subclient ended
// (status as the caller got it); recorded.
void UpdateOSCRACDBStatus(int status, long subclientId);
// Lower-cases an Oracle name in place (ASCII letters only; the rest is kept).
void KyOracleToLowerCase(std::string& text);
// Upper-cases an Oracle name in place, the same way.
void KyOracleToUpperCase(std::string& text);

// Creates a job's directory with every missing parent, closed to other users;
// 0 when it exists afterwards, -1 otherwise.
int CreateSubclientDir(const std::string& path);
