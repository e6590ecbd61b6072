#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/FileDescriptor.h"
#include "util/standin/StandinSettings.h"

// The demo's home: the folder the stand-ins write to, checked, made where it
// is missing and held open for as long as they use it by name.
namespace demoagent {

// The folder settings of the stand-ins and of the core's host services, and
// each folder's name under the root.
const std::pair<const char*, const char*> c_folders[] = {
    {StandinSettings::c_homeDir, "/home"},          {StandinSettings::c_tempDir, "/temp"},
    {StandinSettings::c_registryRoot, "/registry"}, {StandinSettings::c_runDir, "/run"},
    {StandinSettings::c_lockDir, "/locks"},         {"ORA_SYSTEM_TEMP_DIR", "/systmp"},
};
// The file under the root that keeps the jobs' debug lines.
const char c_debugLogFile[] = "/demo.log";

// An entry this run made: its name in a held folder, and which file it is,
// so that what has its name by the time it is taken back is left alone
// unless it is that file. `whole`: what it holds is this run's too (the
// home's folders, which only its jobs write to, and a private folder of a
// random name); a folder on the way to the home, or the home, may hold a
// neighbouring home of the same user's and goes only once it is empty.
struct MadeEntry {
    FileDescriptor in;
    std::string name;
    dev_t dev;
    ino_t ino;
    bool whole;
};

// The home of a run and its folders, held open for as long as the stand-ins
// use them by name, and the debug log when the run keeps one.
struct HeldFolders {
    FileDescriptor home;
    std::vector<FileDescriptor> folders;
    FileDescriptor log;
    // What this run made, in that order: the folders made on the way to the
    // home (the home the last of them), the home's folders and its debug log.
    std::vector<MadeEntry> made;
};

// The longest home (in bytes) whose folders every buffer of the jobs holds.
size_t MaxHomeLength();

// Runs between the home's check and the first use of it. Empty but in tests,
// which swap the home for a link there.
typedef std::function<void(const std::string& root)> BetweenCheckAndUse;
BetweenCheckAndUse& CheckHook();

// Runs after each folder made on the way to the home, given its path. Empty
// but in tests, which change the tree there as another party would meanwhile.
typedef std::function<void(const std::string& made)> AfterMakingOnTheWay;
AfterMakingOnTheWay& WayHook();

// Makes the folders under `root` and points the stand-ins at them. Every
// folder from "/" to `root` must be a real folder (no link) of root or this
// user that nobody else can write to (a sticky one aside), and `root` itself
// one of this user closed to others' writes; a folder made here is
// owner-only, and one that is already there is used only as it is, a real
// folder of this user closed to others: no mode is ever changed. The home is
// held open and everything under it is made, checked and opened relative to
// it; the stand-ins get the checked names, which only root or this user
// could change, and the name is checked to still reach the held home when
// they get it. `empty` removes what they held first (a run of its own); else
// they keep it, like a client's installation from one job to the next. A
// refusal takes back what was made. Answers what was wrong, or an empty text.
std::string MakeFolders(const std::string& root, bool empty, HeldFolders& held);

// The home a user names for a run that keeps it (MakeFolders, kept as it
// is), with the jobs' debug log in it, opened for appending into `held.log`.
// Every entry that is there (the folders and the log) is judged before
// anything is made, and only what is missing is made, owner-only: a refused
// run leaves the home as it was. The log must be a regular file of this
// user with no other name and no bits for group or others, never followed
// as a link and judged before it is opened, so that a FIFO or a device
// under its name is refused, not waited on. Answers what was wrong, or an
// empty text.
std::string MakeKeptHome(const std::string& root, HeldFolders& held);

// The private folder of a run that keeps nothing: a new folder of a random
// name in `base`, the owner's alone whatever the umask, its name in `path`.
// `base` must be a folder nobody else could change (as MakeFolders judges
// the way), so that nobody renames what is made in it. The folder is noted in
// `held.made`, so RemoveMade takes it away. Answers what was wrong, or an
// empty text; nothing is left behind on a refusal.
std::string MakePrivateFolder(const std::string& base, std::string& path, HeldFolders& held);

// Takes back what this run made of the home (a run refused after the home
// was set up), the last made first; an entry whose name now reaches another
// file stays, and so does a folder made on the way that still holds what
// this run did not make.
void RemoveMade(HeldFolders& held);

// The stand-ins' folder settings taken back.
void ForgetFolders();

}  // namespace demoagent
