#pragma once

#include <cstddef>
#include <string>

class EvEvent;

// The environment the agents' Oracle tools run with: the name and value lists
// handed to the Oracle information library, and the variables the agent puts
// into its own process. Both agent classes fill them; what goes in differs.
class OraToolEnvironment {
public:
    // The buffers the product's install and home directories are read into
    // (the terminator included).
    static constexpr size_t c_dirSize = 2048;

    // The lists' places.
    enum Index { eHome, eSid, eLibraryPath, eUser, eNlsLang, eTnsAdmin };

    // The name of the place into `names`, or a copy of `value` into `values`;
    // the caller releases each entry with free().
    static void Name(char** names, Index index);
    static void Value(char** values, Index index, const std::string& value);

    // What the lists hold for one run.
    struct Entries {
        std::string home;
        std::string sid;
        std::string nlsLang;
        std::string user;
        std::string tnsAdmin;  // empty: no entry
    };
    // An agent's LD_LIBRARY_PATH for its tools, from the path its process was
    // started with (empty when none), the product's install directory and the
    // Oracle home.
    typedef std::string (*LibraryPathRule)(const std::string& current, const std::string& installDir,
                                           const std::string& home);
    enum Fill { eFilled, eNoInstallDir, eLibraryPathUnread, eFolderRefused };
    // Why `value` cannot be handed to a tool as the one folder a variable
    // names (ORACLE_HOME, TNS_ADMIN), in words for a failure text; null when
    // it can: an absolute path with no control byte. Laxer than a list's entry
    // (PathList): a variable of one folder is not split.
    static const char* FolderRefusal(const std::string& value);
    // Fills both lists with the entries and the library path. A home, or a
    // TNS_ADMIN given, that FolderRefusal refuses fills nothing:
    // eFolderRefused, with `failure` naming it and why (raw: its caller shows
    // it). The process's LD_LIBRARY_PATH is read into `libraryPathRoom`
    // bytes; one that does not fit is no empty path (the tools would lose its
    // entries): eLibraryPathUnread, with `failure` telling so. A home that
    // names no folder of the library path is said in `event`'s log under
    // `tag`, with why: a tool that then misses the home's libraries fails
    // without a word of its own on the home.
    static Fill FillLists(EvEvent& event, const char* tag, char** names, char** values, const Entries& entries,
                          size_t libraryPathRoom, LibraryPathRule libraryPath, std::string& failure);

    // Whether a TNS_ADMIN the server names may be set in the process, whose
    // tools inherit it: one FolderRefusal refuses is not, and `event`'s log
    // says so under `tag`, with why.
    static bool TnsAdminSettable(EvEvent& event, const char* tag, const std::string& tnsAdmin);

    // Sets a process variable; false with the failure's text in `failure`.
    static bool Set(const char* name, const char* value, std::string& failure);
    // SQLPATH: the product's home and "/Tavcore" alone. Where that cannot be
    // (no home, or one that would not stand in the list as one folder,
    // PathList), the SQLPATH the process was given keeps only the entries
    // that PathList accepts, and none is unset. Failures are only logged.
    static void SetSqlPath(EvEvent& event, const char* tag);
};
