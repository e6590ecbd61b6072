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
    enum Fill { eFilled, eNoInstallDir, eLibraryPathUnread, eValueRefused };

    // Every variable the tools and the information library are given, in the
    // lists or from the process, holds one kind of value, and each kind has
    // one rule, whichever agent or whoever names the value: a folder is one
    // absolute folder (FolderRefusal), a list holds only folders that can
    // stand in it (PathList), and a name is a plain name (NameRefusal), as the
    // tools build folder and file names of it.
    enum Kind { eFolder, eList, eName };
    // The kind of the tools' variable `name`; false for one they take as no
    // folder, list or name, or do not take (NLS_LANG, a user's own).
    static bool KindOf(const std::string& name, Kind& kind);
    // Why `value` cannot be handed to a tool as the one folder a variable
    // names (ORACLE_HOME, TNS_ADMIN, ORACLE_BASE), in words for a failure
    // text; null when it can: an absolute path with no control byte. Laxer
    // than a list's entry (PathList): a variable of one folder is not split.
    static const char* FolderRefusal(const std::string& value);
    // Why `value` cannot be handed to a tool as a name (ORACLE_SID,
    // ORACLE_UNQNAME, ORACLE_USER), in words for a failure text; null when it
    // can: a plain name (SystemName::IsPlainName).
    static const char* NameRefusal(const std::string& value);
    // `value` as the tools may take it for their variable `name`, by its
    // kind's rule: true, `value` as it was, for a variable of no kind; a
    // folder or a name its rule refuses is false, with `why`; a list keeps
    // the entries PathList accepts, and is false when none stays.
    static bool Admit(const std::string& name, std::string& value, const char*& why);
    // The failure of a value `why` refuses: "<what> [<value>] not given to the
    // Oracle tools: <why>" (raw: its caller shows it).
    static std::string Refused(const char* what, const std::string& value, const char* why);

    // Fills both lists with the entries and the library path. A home, or a
    // TNS_ADMIN, SID or user given, that its rule refuses fills nothing:
    // eValueRefused, with `failure` naming it and why (raw: its caller shows
    // it). Otherwise the folders and names the process was given that its
    // tools inherit are judged first (KeepInherited). The process's
    // LD_LIBRARY_PATH is read into `libraryPathRoom` bytes; one that does not
    // fit is no empty path (the tools would lose its entries):
    // eLibraryPathUnread, with `failure` telling so. A home that names no
    // folder of the library path is said in `event`'s log under `tag`, with
    // why: a tool that then misses the home's libraries fails without a word
    // of its own on the home.
    static Fill FillLists(EvEvent& event, const char* tag, char** names, char** values, const Entries& entries,
                          size_t libraryPathRoom, LibraryPathRule libraryPath, std::string& failure);

    // Whether the home and SID handed to the information library beside the
    // lists (ClOraInfo::Initialize0's own arguments) hold to the rules the
    // fill holds the lists' to: false with `failure` as FillLists says it. A
    // caller whose arguments are not the ones its fill judged asks this
    // before it hands them over.
    static bool LibraryArgumentsAdmitted(const std::string& home, const std::string& sid, std::string& failure);

    // The process's own value of the tools' variable `name`, as it was given
    // to the process, judged by Admit: one refused is removed, and a list
    // keeps what Admit keeps. `line` says what was done (raw, empty when the
    // value stands), and `error` whether the process's environment refused
    // the change.
    static void KeepInherited(const char* name, std::string& line, bool& error);

    // Whether a TNS_ADMIN the server names may be set in the process, whose
    // tools inherit it: one FolderRefusal refuses is not, and `event`'s log
    // says so under `tag`, with why. The TNS_ADMIN the process held is then
    // removed: it is no folder of this instance's, and its tnsnames.ora would
    // decide where this instance's connect, and its password, go.
    static bool TnsAdminSettable(EvEvent& event, const char* tag, const std::string& tnsAdmin);

    // Sets a process variable; false with the failure's text in `failure`.
    static bool Set(const char* name, const char* value, std::string& failure);
    // SQLPATH: the product's home and "/Tavcore" alone. Where that cannot be
    // (no home, one that would not stand in the list as one folder, PathList,
    // or a process that refuses the variable), the SQLPATH the process was
    // given keeps only the entries that PathList accepts, and none is unset.
    // Failures are only logged.
    static void SetSqlPath(EvEvent& event, const char* tag);
};
