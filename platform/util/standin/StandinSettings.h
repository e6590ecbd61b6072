#pragma once

#include <climits>
#include <string>
#include <vector>

#include "host/files/PathWalk.h"

// The stand-ins' settings (environment variables of the process) and the one
// rule each is read by:
// - a folder (ORA_HOME_DIR, ORA_TEMP_DIR, ORA_REGISTRY_ROOT, ORA_LOCK_DIR,
//   ORA_RUN_DIR): unset or empty means the stand-in's default; any other value
//   must be an absolute path. A relative one names no folder: what lives there
//   cannot be reached (the calls that need it fail).
// - ORA_DEBUG_LEVEL: unset or empty keeps every level; else a whole number
//   from 0 to c_maxDebugLevel in plain digits. Another value keeps every
//   level.
// - ORA_DEBUG_STDERR: "1" echoes debug lines to stderr; unset, empty or "0"
//   does not. Another value does not echo.
// A value that breaks its rule, and a folder a stand-in will not use, is told
// once (until the simulation is reset): an "Error" line in the debug log
// and a line on stderr, each naming the setting.
class StandinSettings {
public:
    static constexpr const char* c_homeDir = "ORA_HOME_DIR";
    static constexpr const char* c_tempDir = "ORA_TEMP_DIR";
    static constexpr const char* c_registryRoot = "ORA_REGISTRY_ROOT";
    static constexpr const char* c_lockDir = "ORA_LOCK_DIR";
    static constexpr const char* c_runDir = "ORA_RUN_DIR";
    static constexpr const char* c_debugLevel = "ORA_DEBUG_LEVEL";
    static constexpr const char* c_debugStderr = "ORA_DEBUG_STDERR";
    static constexpr int c_maxDebugLevel = 9;
    static constexpr int c_everyLevel = INT_MAX;

    // The folder a setting names, without a closing "/"; empty when the
    // setting is unset or empty. False, with the problem, for a relative value.
    static bool Folder(const char* setting, std::string& folder, std::string& problem);
    // The highest debug level kept (c_everyLevel: all). False, with the
    // problem, for a value that is not a level; `level` is then c_everyLevel.
    static bool DebugLevel(int& level, std::string& problem);
    // Whether debug lines are echoed to stderr. False, with the problem, for a
    // value that is neither "1" nor "0"; `echo` is then false.
    static bool DebugEcho(bool& echo, std::string& problem);

    // The problems of the settings' values now, one text each: a program
    // that runs on the stand-ins refuses to start on them.
    static std::vector<std::string> Problems();
    // Tells a problem once: an "Error" line in the debug log under the tag
    // "StandinSettings", and on stderr.
    static void Tell(const std::string& problem);
    // How a problem names a setting: "ORA_LOCK_DIR" when it is set,
    // "ORA_LOCK_DIR (not set)" when the default was taken.
    static std::string Named(const char* setting);
    // The owner-only folder a setting names, else `fallback`: made with mode
    // 0700 when it is missing; an existing one is used only as it is, a real
    // folder of this user closed to everybody else, reached through folders
    // only root or this user could change, and never has its mode changed
    // (PathWalk::Make, OwnerOnlyFile::IsPrivate). The folder is judged and
    // answered as plainly spelled (without ".", empty parts or a closing "/"),
    // the one a name of any spelling reaches; a ".." part and a control
    // character are refused. Empty, with the problem naming the setting,
    // otherwise; a problem with the fallback (or an empty one) ends saying to
    // set the setting. `raw`, when
    // given, gets the problem with its paths as they are, for an error text
    // of the libraries that whoever prints it shows.
    static std::string OwnerOnlyFolder(const char* setting, const std::string& fallback, std::string& problem,
                                       std::string* raw = nullptr);
    // Where a stand-in keeps `leaf` when its setting is unset: a folder no
    // other user can make first. Root's is "/run/<leaf>" (only root makes
    // folders there, and the agent runs as root); another user's is
    // "<runtime folder>/<leaf>" (XDG_RUNTIME_DIR), else "<home>/.<leaf>"
    // (HOME), each only as an absolute path. Empty when the user has neither.
    static std::string PrivateDefault(const std::string& leaf);
    // The folder `path` names, open for calls relative to it, made as
    // PathWalk::Make makes a folder (with `parents` every missing folder on
    // the way, else only the last, in a folder that is there), and held only
    // as one it would have made: this user's, no bits for group or others
    // (OwnerOnlyFile::IsPrivate). So a folder that somebody else made first,
    // at a name they could guess, is never written in. -1, with errno and
    // `why`, otherwise: which folder, and whose it is or what its mode, with
    // the paths as given, for the error text of a library call that whoever
    // prints it shows.
    static int HoldOwnFolder(const std::string& path, bool parents, std::string& why);

    // The components of the folder `path` names, as PathWalk walks them. False,
    // with why and errno EINVAL, for a relative path, one with a control
    // character (a line break), which would name a folder that breaks every
    // line showing it, or one with a ".." part, which would climb out of a
    // folder the walk judged; `shown` shows the path in why (Shown), else it
    // is as given.
    static bool FolderParts(const std::string& path, std::vector<std::string>& parts, std::string& why, bool shown);
    // What stopped a walk or the making of the folder of `parts`, in the
    // stand-ins' words, its paths shown or as they are.
    static std::string Said(const PathWalk::Stop& stop, const std::vector<std::string>& parts, bool shown);
    // A value from outside as a problem shows it: every control character,
    // every byte beyond ASCII and the backslash as "\xNN" (upper-case hex),
    // so that it breaks no line of the debug log or of stderr.
    static std::string Shown(const std::string& text);
};
