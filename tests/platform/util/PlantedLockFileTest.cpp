// Whatever sits at a lock file's name, a lock answers within its wait: a
// FIFO, a socket or a terminal there is refused, not waited on and never
// made the process's terminal.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "net/CKyNetwork.h"
#include "registry/Registry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/NetTestSupport.h"
#include "tests/support/PrivateMounts.h"
#include "util/KyNamedMutex.h"
#include "util/KyNamedSemaphore.h"
#include "util/standin/KyLockPath.h"

namespace {

const char* const c_plantedLockName = "planted";
const uint32_t c_plantedLockWaitMs = 1000;
// Ample for an answer; a lock that waits on what sits at its name runs into it.
const std::chrono::milliseconds c_plantedLockChildLimit{10000};
const char* const c_plantedRefused = "refused";
const char* const c_plantedSkipped = "skipped: ";

// What sits at a lock file's name, made in two steps: `make` in the test,
// `inChild` (when set) in the child that then takes the lock, as a mount is
// that only the child sees. Either answers false, with the reason, where the
// thing could not be made.
struct PlantedThing {
    const char* what;
    std::function<bool(const std::string& path, std::string& why)> make;
    std::function<bool(const std::string& path, std::string& why)> inChild;
    mode_t leftAtTheName;  // the kind of file found at the name afterwards
};

// Takes the lock as a session leader without a terminal, which would take
// the first terminal it opened without O_NOCTTY as its own: what it tells is
// whether the lock was taken, and how.
std::string TryInOwnSession(const std::function<bool()>& attempt, bool timed)
{
    if (::setsid() < 0)
        return "no session of its own";
    const auto start = std::chrono::steady_clock::now();
    const bool taken = attempt();
    const auto waited = std::chrono::steady_clock::now() - start;
    std::string said = taken ? "taken" : c_plantedRefused;
    if (timed && waited >= std::chrono::milliseconds(c_plantedLockWaitMs))
        said += ", after its wait";
    const int terminal = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0) {
        said += ", with a terminal";
        ::close(terminal);
    }
    return said;
}

bool MakePlantedFifo(const std::string& path, std::string& why)
{
    const bool made = ::mkfifo(path.c_str(), 0600) == 0;
    why = std::strerror(errno);
    return made;
}

bool MakePlantedSocket(const std::string& path, std::string& why)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        why = "path too long for a socket";
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    why = std::strerror(errno);
    if (fd >= 0)
        ::close(fd);
    return bound;
}

class PlantedLockFileTest : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        m_lockDir = UseFolder("ORA_LOCK_DIR", "locks");
    }
    void TearDown() override
    {
        if (m_terminal >= 0)
            ::close(m_terminal);
        NetFixture::TearDown();
    }

    // A live pseudo-terminal's name, for a mount over a lock file: a device
    // node of its number elsewhere would not open at all.
    bool TerminalName(std::string& name, std::string& why)
    {
        if (m_terminal < 0) {
            m_terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (m_terminal < 0 || ::grantpt(m_terminal) != 0 || ::unlockpt(m_terminal) != 0) {
                why = std::string("no pseudo-terminal: ") + std::strerror(errno);
                return false;
            }
        }
        const char* const slave = ::ptsname(m_terminal);
        if (!slave) {
            why = std::string("no pseudo-terminal's name: ") + std::strerror(errno);
            return false;
        }
        name = slave;
        return true;
    }

    std::string m_lockDir;
    int m_terminal = -1;
};

TEST_F(PlantedLockFileTest, EveryLockKindRefusesWhatIsNoRegularFile)
{
    const std::string mutexFile = m_lockDir + "/" + KyLockPath::FileNameFor("mutex", c_plantedLockName);
    const std::string semaphoreFile = m_lockDir + "/" + KyLockPath::FileNameFor("semaphore", c_plantedLockName);
    struct Kind {
        const char* what;
        std::string file;  // where the thing is planted
        bool timed;        // waits at most c_plantedLockWaitMs; else without a limit
        std::function<bool()> attempt;
    } kinds[] = {
        {"named mutex, timed", mutexFile, true,
         [] { return KyNamedMutex(c_plantedLockName).lock(c_plantedLockWaitMs); }},
        {"named mutex", mutexFile, false, [] { return KyNamedMutex(c_plantedLockName).lock(); }},
        {"named semaphore, timed", semaphoreFile, true,
         [] { return KyNamedSemaphore(c_plantedLockName).lock(c_plantedLockWaitMs); }},
        {"named semaphore", semaphoreFile, false, [] { return KyNamedSemaphore(c_plantedLockName).lock(); }},
        {"registry lock", RegistryRoot() + "/.lock", false, [] { return SetRegString("~OracleAgent", "sValue", "1"); }},
        {"listen lock", RunDir() + "/.listen-lock", false,
         [] { return !CKyNetwork().Listen("svc", CSessionPort(), 0).IsError(); }},
    };
    std::string terminal, noTerminal;
    const bool haveTerminal = TerminalName(terminal, noTerminal);
    const PlantedThing planted[] = {
        {"a FIFO", MakePlantedFifo, nullptr, S_IFIFO},
        {"a socket", MakePlantedSocket, nullptr, S_IFSOCK},
        {"a terminal",
         [&](const std::string& path, std::string& why) {
             // The file the terminal is put over.
             const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
             why = haveTerminal ? std::strerror(errno) : noTerminal;
             return haveTerminal && fd >= 0 && ::close(fd) == 0;
         },
         [&terminal](const std::string& path, std::string& why) {
             return PrivateMounts::BindOver(terminal, path, why);
         },
         S_IFREG},
    };
    ASSERT_EQ(::mkdir(RegistryRoot().c_str(), 0700), 0);
    for (const Kind& kind : kinds) {
        for (const PlantedThing& thing : planted) {
            SCOPED_TRACE(std::string(thing.what) + " at the " + kind.what + "'s file");
            std::string why;
            ::unlink(kind.file.c_str());  // the lock file an earlier row made
            if (!thing.make(kind.file, why)) {
                ADD_FAILURE() << "cannot plant it: " << why;
                continue;
            }
            const ChildResult child = RunInChild(
                [&kind, &thing](ChildChannel& out) {
                    std::string cannot;
                    if (thing.inChild && !thing.inChild(kind.file, cannot))
                        out.Say(c_plantedSkipped + cannot);
                    else
                        out.Say(TryInOwnSession(kind.attempt, kind.timed));
                    return 0;
                },
                c_plantedLockChildLimit);
            EXPECT_FALSE(child.timedOut) << "the lock waited on what sits at its name";
            EXPECT_TRUE(child.Succeeded());
            // Only a process that may not mount cannot put a terminal there.
            if (child.output.rfind(c_plantedSkipped, 0) == 0 && ::geteuid() != 0)
                continue;
            EXPECT_EQ(child.output, c_plantedRefused);
            struct stat st {};
            EXPECT_EQ(::lstat(kind.file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & S_IFMT, thing.leftAtTheName) << "what sat at the name was replaced";
            ::unlink(kind.file.c_str());
        }
    }
}

}  // namespace
