#pragma once

#include <string>

// The host's shared folders. Each has a setting (an environment variable of
// the process) that names another folder in its place, so that tests point
// them at folders of their own; a value that is not an absolute path counts
// as not set. No closing "/".
class HostFolders {
public:
    // The shared temporary folder ("/tmp"; setting ORA_SYSTEM_TEMP_DIR), where
    // start-up trace and debug switch files are looked for.
    static std::string TempDir();
    // The system configuration folder ("/etc"; setting ORA_SYSTEM_CONFIG_DIR),
    // where the Oracle instance table is looked for.
    static std::string ConfigDir();
};
