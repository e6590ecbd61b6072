#include "agent/OraBaseUtility.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <vector>

#include "common/PathList.h"
#include "host/HostProcess.h"
#include "host/HostUsers.h"
#include "host/SystemName.h"

namespace {

const char* const c_utilityLeaf = "/bin/orabase";
// It prints one path and a line end: at most PATH_MAX - 1 bytes (PATH_MAX
// counts the NUL) and "\r\n". Anything longer is no ORACLE_BASE.
const size_t c_outputBytes = PATH_MAX + 1;
// It reads a file or two of the home: far less than this, unless it hangs.
const int c_runSeconds = 60;
const HostProcess::Limits c_limits{c_outputBytes, c_runSeconds};

const char* const c_libraryPathVariable = "LD_LIBRARY_PATH=";
const char* const c_libraryLeaves[] = {"/lib64", "/lib"};

const char* const c_relativeHome = "the Oracle home is not an absolute path";
const char* const c_noUtility = "no regular file at the utility's path";
const char* const c_unknownUser = "the Oracle OS user is unknown";

// What is around the path in the utility's output: its line end, and blanks.
const char* const c_outputBlanks = " \t\r\n";
const char* const c_noBase = "it names no path";
const char* const c_relativeBase = "it is not an absolute path";
const char* const c_controlInBase = "it holds a control byte";
const char* const c_longBase = "it is longer than a path can be";

// The utility may need the home's own libraries, and nothing of the path the
// agent was started with: its folders are the runner's, and an empty entry
// would make the loader search the utility's working folder. A home that the
// loader would not read as that one folder (one holding ":", ";", a control
// byte or a name it replaces) names none: the list then is empty, which the
// loader reads as no folder.
HostProcess::Variables UtilityVariables(const std::string& oracleHome)
{
    std::vector<std::string> folders;
    if (PathList::IsEntry(oracleHome))
        for (const char* leaf : c_libraryLeaves)
            folders.push_back(oracleHome + leaf);
    return {c_libraryPathVariable + PathList::Join(folders)};
}

}  // namespace

std::string OraBaseUtility::Path(const std::string& oracleHome) { return oracleHome + c_utilityLeaf; }

const char* OraBaseUtility::LibraryPathRefusal(const std::string& oracleHome) { return PathList::Refusal(oracleHome); }

bool OraBaseUtility::Exists(const std::string& oracleHome, int& errorNumber)
{
    struct stat info;
    errno = 0;
    const bool exists = ::stat(Path(oracleHome).c_str(), &info) == 0 && S_ISREG(info.st_mode);
    errorNumber = exists ? 0 : errno;
    return exists;
}

int OraBaseUtility::Run(const std::string& oracleHome, const std::string& osUser, std::string& output,
                        std::string& error)
{
    output.clear();
    if (oracleHome.empty() || oracleHome[0] != '/') {
        error = c_relativeHome;
        return HostProcess::c_notRun;
    }
    const std::string path = Path(oracleHome);
    int errorNumber = 0;
    if (!Exists(oracleHome, errorNumber)) {
        error = c_noUtility;
        return HostProcess::c_notRun;
    }
    const std::vector<std::string> argv{path};
    const HostProcess::Variables variables = UtilityVariables(oracleHome);
    if (!HostUsers::IsPrivileged())
        return HostProcess::Run(argv, c_limits, output, error, false, variables);
    // A privileged agent hands the Oracle home's code no more than the Oracle user's rights.
    HostUser user;
    if (osUser.empty() || osUser[0] == '-' || !HostUsers::ByName(osUser, user)) {
        error = c_unknownUser;
        return HostProcess::c_notRun;
    }
    return HostProcess::RunAsUser(argv, user, c_limits, output, error, variables);
}

bool OraBaseUtility::BaseOf(const std::string& output, std::string& base, std::string& problem)
{
    base.clear();
    const size_t first = output.find_first_not_of(c_outputBlanks);
    const std::string path = first == std::string::npos
                                 ? std::string()
                                 : output.substr(first, output.find_last_not_of(c_outputBlanks) - first + 1);
    if (path.empty())
        problem = c_noBase;
    else if (SystemName::HoldsControl(path))
        problem = c_controlInBase;
    else if (path[0] != '/')
        problem = c_relativeBase;
    else if (path.size() >= PATH_MAX)
        problem = c_longBase;
    else
        problem.clear();
    if (problem.empty())
        base = path;
    return problem.empty();
}
