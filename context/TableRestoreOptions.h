#pragma once

#include <list>
#include <string>

#include "common/SecretText.h"

// One user's share of a table-level restore: the user and the names of the
// selected tables joined by ",".
class TableInfo {
public:
    TableInfo(const std::string& userName, const std::string& tableNames)
        : m_userName(userName), m_tableNames(tableNames)
    {}

    std::string m_userName;
    std::string m_tableNames;
};

// The options of a table-level restore or a PDB clone: staging, import target,
// auxiliary instance, import instance and the source (or serving RAC node)
// connection. The executables read it through the context.
class TableRestoreOptions {
public:
    // Option bits of m_AdvImportOptions.
    enum : unsigned long long {
        eExcludeTriggers = 0x1,
        eExcludeConstraints = 0x2,
        eExcludeIndexes = 0x4,
        eExcludeGrants = 0x8,
        eExcludeStoredProcedures = 0x10,
        eUseDataPump = 0x80,
        eCleanupAuxiliary = 0x100,
    };
    // Values of m_importTarget.
    enum : int { eNoImport = 0, eImportToSource = 1, eImportToOther = 2 };

    TableRestoreOptions();
    ~TableRestoreOptions();

    char m_stagingPath[1024];
    bool m_dropTable;
    bool m_flag;
    int m_oraVersion;  // leading number of the source's version text
    int m_importTarget;
    int m_auxSpecified;  // 1: the user's auxiliary instance is used
    int m_remoteTarget;  // 1: target details for another client, or a PDB clone
    int m_value;
    unsigned long long m_AdvImportOptions;
    char m_AdvImportOptionsString[512];

    // Auxiliary instance.
    std::string m_auxConnectUser;
    SecretText m_auxConnectPassword;  // as the application manager answers it
    std::string m_auxConnectMachine;
    std::string m_auxSid;
    std::string m_auxDbName;
    std::string m_auxPfile;
    std::string m_auxOracleHome;
    std::string m_auxOsUser;

    std::list<TableInfo> m_tables;
    std::list<std::string> m_tablespaces;

    unsigned long long m_auxClientId;
    unsigned long long m_importClientId;
    unsigned long long m_srcClientId;
    unsigned long long m_auxInstanceId;

    // Import target.
    std::string m_impConnectUser;
    SecretText m_impConnectPassword;  // deciphered for a PDB clone
    std::string m_impConnectService;
    std::string m_impSid;
    std::string m_impDbName;
    std::string m_impOracleHome;
    std::string m_impOsUser;

    // Table-restore target (the source instance or the RAC node serving it);
    // for a PDB clone m_tgtOsUser holds the connect-role suffix.
    std::string m_tgtConnectUser;
    SecretText m_tgtConnectPassword;
    std::string m_tgtConnectService;
    std::string m_tgtSid;
    std::string m_tgtDbName;
    std::string m_tgtOracleHome;
    std::string m_tgtOsUser;

    std::string m_mode;
    std::list<std::string> m_texts;
    char m_buffers[9][1024];
    char m_largeBuffer[2048];
    bool m_flag2;
    bool m_flag3;
    bool m_flag4;
};
