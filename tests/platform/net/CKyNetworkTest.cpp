#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include "msg/CNSession/kysExecuteRemoteCommandType.h"
#include "net/CKyNetwork.h"
#include "net/CKyNetworkServer.h"
#include "net/KysOraMessages.h"
#include "net/kysDatabuf_v2.h"
#include "net/standin/CKyNetworkServerImpl.h"
#include "net/standin/KyRunDirectory.h"
#include "net/standin/kysDatabuf_v2Impl.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/NetTestSupport.h"
#include "tests/support/WaitUntil.h"
#include "util/KyTime.h"
#include "util/standin/KyVirtualClock.h"

namespace {

// One receive into a scratch record; `textsKept` tells how many texts the
// buffer holds afterwards, `timedOut` whether the receive ran out of time.
CXqError ReceiveOne(CKyNetwork& session, int timeoutSec, size_t* textsKept = nullptr, bool* timedOut = nullptr)
{
    unsigned char record[64] = {};
    kysDatabuf_v2 in;
    in.setExternalBuffer(record, sizeof(record));
    uint64_t type = 0;
    kysHostProtocolHeader header;
    const CXqError error = session.ReceiveXDRMessage(type, in, header, 0, timeoutSec, timedOut);
    if (textsKept)
        *textsKept = kysDatabuf_v2::Impl::TextCount(in);
    return error;
}

// The descriptors of this process whose socket is connected to a socket bound
// inside `folder`. Each is told by what it is, not by how many there are, so
// another thread opening or closing its own descriptors changes nothing.
std::vector<int> SocketsConnectedInto(const std::string& folder)
{
    std::vector<int> found;
    DIR* dir = opendir("/proc/self/fd");
    while (dir) {
        const dirent* entry = readdir(dir);
        if (!entry)
            break;
        const int fd = atoi(entry->d_name);
        sockaddr_un peer{};
        socklen_t length = sizeof(peer);
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9' ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sun_family != AF_UNIX ||
            length <= offsetof(sockaddr_un, sun_path))
            continue;
        const std::string path(peer.sun_path, strnlen(peer.sun_path, length - offsetof(sockaddr_un, sun_path)));
        if (path.rfind(folder + "/", 0) == 0)
            found.push_back(fd);
    }
    if (dir)
        closedir(dir);
    return found;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void Send(int fd, const std::vector<unsigned char>& bytes) { ASSERT_TRUE(nettest::RawSend(fd, bytes)); }

}  // namespace

using nettest::RawConnect;
using nettest::RawFrame;

class CKyNetworkTest : public NetFixture {
protected:
    // Connects `client` to a fresh service through `listener` into `server`.
    void Connect(CKyNetwork& listener, CKyNetwork& server, CKyNetwork& client, const char* service = "svc")
    {
        ASSERT_FALSE(listener.Listen(service, CSessionPort(), 0).IsError());
        CXqError attach;
        std::thread peer([&] { attach = client.Attach_RemoteService("host1", service, nullptr, 5); });
        ASSERT_FALSE(listener.Accept(&server, 5).IsError());
        ASSERT_FALSE(server.ReplyAttach(5).IsError());
        peer.join();
        ASSERT_FALSE(attach.IsError()) << attach.AsString();
        listener.Reset();
    }
};

TEST_F(CKyNetworkTest, RunDirectoryMustBePrivate)
{
    EXPECT_EQ(kynet::RunDirectory(), RunDir());
    chmod(RunDir().c_str(), 0755);
    std::string why;
    EXPECT_EQ(kynet::RunDirectory(&why), "");
    EXPECT_EQ(why, "ORA_RUN_DIR: folder " + RunDir() +
                       " is open to others (mode 0755); a folder this program did not make keeps its mode: use one of "
                       "mode 0700");
    EXPECT_TRUE(Sim().HasLog(why));
    CKyNetwork session;
    EXPECT_TRUE(session.Listen("svc", CSessionPort(), 0).IsError());
    EXPECT_TRUE(session.Attach_RemoteService("h", "svc", nullptr, 1).IsError());

    const std::string link = TempDir() + "/link";
    ASSERT_EQ(symlink(TempDir().c_str(), link.c_str()), 0);
    setenv("ORA_RUN_DIR", link.c_str(), 1);
    EXPECT_EQ(kynet::RunDirectory(), "");

    // A missing directory is made, for the owner only.
    const std::string fresh = TempDir() + "/fresh";
    setenv("ORA_RUN_DIR", fresh.c_str(), 1);
    EXPECT_EQ(kynet::RunDirectory(), fresh);
    struct stat st {};
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The network's error names a run directory it will not use as the
// directory is named, a line break and all, for whoever prints the error to
// show it once; the stand-ins' own line shows it.
TEST_F(CKyNetworkTest, ARefusedRunDirectoryIsNamedAsItIsInTheError)
{
    const std::string dir = TempDir() + "/run\ndir";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    setenv("ORA_RUN_DIR", dir.c_str(), 1);
    CKyNetwork listener;
    CKyNetwork client;
    for (const CXqError& error :
         {listener.Listen("svc", CSessionPort(), 0), client.Attach_RemoteService("h", "svc", nullptr, 1)}) {
        const std::string text = error.AsString();
        EXPECT_NE(text.find("ORA_RUN_DIR: " + dir + " holds a control character"), std::string::npos) << text;
        EXPECT_EQ(text.find("\\x"), std::string::npos) << "shown before it is printed: " << text;
    }
    EXPECT_TRUE(Sim().HasLog("ORA_RUN_DIR: " + TempDir() + "/run\\x0Adir holds a control character"));
}

// Unset, the run directory is in a place no other user can make it first:
// the user's runtime folder, not the shared temporary folder.
TEST_F(CKyNetworkTest, DefaultRunDirectoryIsTheUsersOwn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only the superuser can act as another user";
    const uid_t user = 4242;
    const std::string runtime = TempDir() + "/runtime";
    ASSERT_EQ(chmod(TempDir().c_str(), 0711), 0);
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(chown(runtime.c_str(), user, user), 0);
    unsetenv("ORA_RUN_DIR");
    setenv("TMPDIR", TempDir().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const ChildResult result = RunInChild([](ChildChannel& out) {
        if (setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0)
            return 2;
        out.Say(kynet::RunDirectory());
        return 0;
    });
    ASSERT_TRUE(result.Succeeded()) << result.output;
    EXPECT_EQ(result.output, runtime + "/kynet");
}

TEST_F(CKyNetworkTest, ServiceNamesMapToFilesInsideTheRunDirectory)
{
    struct Case {
        const char* service;
        const char* file;
    } cases[] = {
        {"OraSbtSrvcX900_1", "svc-OraSbtSrvcX900_1"},
        {"../../etc/passwd", "svc-..%2f..%2fetc%2fpasswd"},
        {"a b*c", "svc-a%20b%2ac"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kynet::ServicePath(c.service), RunDir() + "/" + c.file);
    // A name too long for a socket path is refused, not cut into another name.
    CKyNetwork session;
    EXPECT_TRUE(session.Listen(std::string(200, 'x').c_str(), CSessionPort(), 0).IsError());
}

TEST_F(CKyNetworkTest, RecordsTravelWithTheirTexts)
{
    CKyNetwork listener, server, client;
    Connect(listener, server, client);
    EXPECT_TRUE(server.IsConnected());
    EXPECT_TRUE(client.IsConnected());

    char text[] = "GetChannelNumber=3";
    OraThreadInfo sent{};
    sent.JobId = -5;
    sent.ThreadId = 1LL << 40;
    sent.BackupFileName = text;
    sent.Bytes = 77;
    kysDatabuf_v2 out;
    out.setExternalBuffer(&sent, sizeof(sent));
    ASSERT_FALSE(server.SendXDRMessage(ORA_MSG_THREAD_CONTINUE, out, 0, 5).IsError());

    OraThreadInfo got{};
    kysDatabuf_v2 in;
    in.setExternalBuffer(&got, sizeof(got));
    uint64_t type = 0;
    kysHostProtocolHeader header;
    ASSERT_FALSE(client.ReceiveXDRMessage(type, in, header, 0, 5).IsError());
    EXPECT_EQ(type, ORA_MSG_THREAD_CONTINUE);
    EXPECT_EQ(header.msgType, ORA_MSG_THREAD_CONTINUE);
    EXPECT_EQ(got.JobId, -5);
    EXPECT_EQ(got.ThreadId, 1LL << 40);
    EXPECT_EQ(got.Bytes, 77);
    ASSERT_NE(got.BackupFileName, nullptr);
    EXPECT_NE(got.BackupFileName, text);
    EXPECT_STREQ(got.BackupFileName, "GetChannelNumber=3");
    ASSERT_FALSE(client.FreeReceivedMessage(type, in).IsError());
    EXPECT_EQ(got.BackupFileName, nullptr);  // no reference outlives its text

    // The control agent's job-info record, field by field at its offsets.
    unsigned char info[72] = {};
    const char* commandId = "ORCL_DATA_4711";
    std::memcpy(info, &commandId, sizeof(commandId));
    const int64_t jobId = 123456789012LL;
    const int32_t subclient = -7, channel = 9;
    std::memcpy(info + 8, &jobId, 8);
    std::memcpy(info + 16, &subclient, 4);
    std::memcpy(info + 36, &channel, 4);
    kysDatabuf_v2 infoOut;
    infoOut.setExternalBuffer(info, sizeof(info));
    ASSERT_FALSE(client.SendXDRMessage(ORA_MSG_CONTROL_JOB_INFO, infoOut, 0, 5).IsError());
    unsigned char back[72];
    std::memset(back, 0xEE, sizeof(back));
    kysDatabuf_v2 infoIn;
    infoIn.setExternalBuffer(back, sizeof(back));
    ASSERT_FALSE(server.ReceiveXDRMessage(type, infoIn, header, 0, 5).IsError());
    const char* backId = nullptr;
    std::memcpy(&backId, back, sizeof(backId));
    int64_t backJob = 0;
    int32_t backSubclient = 0, backChannel = 0, zero = -1;
    std::memcpy(&backJob, back + 8, 8);
    std::memcpy(&backSubclient, back + 16, 4);
    std::memcpy(&backChannel, back + 36, 4);
    std::memcpy(&zero, back + 64, 4);
    EXPECT_STREQ(backId, "ORCL_DATA_4711");
    EXPECT_EQ(backJob, jobId);
    EXPECT_EQ(backSubclient, -7);
    EXPECT_EQ(backChannel, 9);
    EXPECT_EQ(zero, 0);
}

TEST_F(CKyNetworkTest, MessagesAreCheckedForTypeAndSize)
{
    CKyNetwork listener, server, client;
    Connect(listener, server, client);
    unsigned char block[16] = {1, 2, 3};
    kysDatabuf_v2 out;
    out.setExternalBuffer(block, sizeof(block));
    // No encoding for the type: nothing goes out.
    EXPECT_TRUE(server.SendXDRMessage(0x7700AA01, out, 0, 5).IsError());
    // A record shorter than its type's.
    EXPECT_TRUE(server.SendXDRMessage(ORA_MSG_THREAD_CONTINUE, out, 0, 5).IsError());
    // A message without data is fine for a type that carries no record, and
    // refused for one that does.
    kysDatabuf_v2 empty;
    EXPECT_FALSE(server.SendXDRMessage(KELBRANT_CREAT_SUCCESS, empty, 0, 5).IsError());
    EXPECT_TRUE(server.SendXDRMessage(ORA_MSG_STOP_THREAD, empty, 0, 5).IsError());

    OraStopThreadInfo stop{1, 2};
    kysDatabuf_v2 stopOut;
    stopOut.setExternalBuffer(&stop, sizeof(stop));
    ASSERT_FALSE(server.SendXDRMessage(ORA_MSG_STOP_THREAD, stopOut, 0, 5).IsError());

    uint64_t type = 0;
    kysHostProtocolHeader header;
    unsigned char small[8];
    std::memset(small, 0x5A, sizeof(small));
    kysDatabuf_v2 smallIn;
    smallIn.setExternalBuffer(small, sizeof(small));
    ASSERT_FALSE(client.ReceiveXDRMessage(type, smallIn, header, 0, 5).IsError());
    EXPECT_EQ(type, static_cast<uint64_t>(KELBRANT_CREAT_SUCCESS));
    // The stop record does not fit into 8 bytes: refused, the memory untouched.
    bool timedOut = true;
    const CXqError refused = client.ReceiveXDRMessage(type, smallIn, header, 0, 5, &timedOut);
    EXPECT_TRUE(refused.IsError());
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(small[0], 0x5A);
    EXPECT_EQ(small[7], 0x5A);
    EXPECT_TRUE(client.IsConnected());  // a refused message does not end the session
}

TEST_F(CKyNetworkTest, MalformedFramesEndTheSessionWithoutReadingOn)
{
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"bad magic", RawFrame(nettest::eMessageFrame, ORA_MSG_STOP_THREAD, std::string(16, '\0'), 0x12345678)},
        {"huge length", RawFrame(nettest::eMessageFrame, ORA_MSG_STOP_THREAD, "", nettest::c_frameMagic, 0x7FFFFFFF)},
        {"text beyond payload",
         RawFrame(nettest::eMessageFrame, ORA_MSG_BROWSE_FAILED_ERR, std::string("\x00\x00\x10\x00", 4) + "abc")},
        {"unknown type with data", RawFrame(nettest::eMessageFrame, 0x7700AA01, "abcd")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKyNetwork listener, server;
        ASSERT_FALSE(listener.Listen("raw", CSessionPort(), 0).IsError());
        const int fd = RawConnect("raw");
        ASSERT_GE(fd, 0);
        Send(fd, RawFrame(nettest::eAttachFrame, 0, "raw"));
        ASSERT_FALSE(listener.Accept(&server, 5).IsError());
        ASSERT_FALSE(server.ReplyAttach(5).IsError());
        Send(fd, c.bytes);
        size_t texts = 1;
        bool timedOut = true;
        const CXqError error = ReceiveOne(server, 5, &texts, &timedOut);
        EXPECT_TRUE(error.IsError());
        EXPECT_FALSE(timedOut);
        EXPECT_EQ(texts, 0u);
        close(fd);
    }
}

TEST_F(CKyNetworkTest, AcceptIgnoresPeersThatDoNotAttachProperlyAndTimesOut)
{
    KyVirtualClock::Enable();
    CKyNetwork listener, server;
    ASSERT_FALSE(listener.Listen("svc", CSessionPort(), 0).IsError());
    const int fd = RawConnect("svc");
    Send(fd, RawFrame(nettest::eAttachFrame, 0, "other-service"));
    const int64_t before = KyGetTimeMs();
    bool timedOut = false;
    const CXqError error = listener.Accept(&server, 100, &timedOut);
    EXPECT_TRUE(error.IsError());
    EXPECT_TRUE(timedOut);
    EXPECT_GE(KyGetTimeMs() - before, 100000);
    EXPECT_FALSE(server.IsConnected());
    close(fd);

    // A receive with nothing to read times out on the clock as well.
    CKyNetwork listener2, a, b;
    KyVirtualClock::Disable();
    Connect(listener2, a, b, "svc2");
    KyVirtualClock::Enable();
    for (const int timeoutSec : {600, 0}) {
        timedOut = false;
        EXPECT_TRUE(ReceiveOne(b, timeoutSec, nullptr, &timedOut).IsError());
        EXPECT_TRUE(timedOut);
    }
}

TEST_F(CKyNetworkTest, ServicesAreOwnedByOneListener)
{
    CKyNetwork first, second;
    ASSERT_FALSE(first.Listen("svc", CSessionPort(), 0).IsError());
    EXPECT_TRUE(second.Listen("svc", CSessionPort(), 0).IsError());
    first.Reset();
    EXPECT_NE(access(kynet::ServicePath("svc").c_str(), F_OK), 0);

    // A socket file left by a listener that died is taken over.
    const std::string path = kynet::ServicePath("stale");
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
    EXPECT_FALSE(second.Listen("stale", CSessionPort(), 0).IsError());
    // A file that is no socket is never removed.
    second.Reset();
    const std::string plain = kynet::ServicePath("plain");
    ASSERT_EQ(close(creat(plain.c_str(), 0600)), 0);
    EXPECT_TRUE(second.Listen("plain", CSessionPort(), 0).IsError());
    EXPECT_EQ(access(plain.c_str(), F_OK), 0);
}

TEST_F(CKyNetworkTest, EndingASessionIsSeenByThePeer)
{
    struct Case {
        const char* name;
        std::function<void(CKyNetwork&)> end;
    } cases[] = {
        {"Disconnect", [](CKyNetwork& s) { s.Disconnect(0); }},
        {"ReplyDisconnect", [](CKyNetwork& s) { s.ReplyDisconnect(0); }},
        {"AbortConnection",
         [](CKyNetwork& s) {
             s.AbortConnection(KysAbortStatus{2, -5, 2, ""}, 5);
         }},
        {"Reset", [](CKyNetwork& s) { s.Reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKyNetwork listener, server, client;
        Connect(listener, server, client, "end");
        c.end(server);
        EXPECT_FALSE(server.IsConnected());
        bool timedOut = true;
        const CXqError error = ReceiveOne(client, 5, nullptr, &timedOut);
        EXPECT_TRUE(error.IsError());
        EXPECT_FALSE(timedOut);
        EXPECT_FALSE(client.IsConnected());
    }
}

TEST_F(CKyNetworkTest, AbortedAttachIsARefusal)
{
    CKyNetwork listener, server, client;
    ASSERT_FALSE(listener.Listen("svc", CSessionPort(), 0).IsError());
    CXqError attach;
    std::thread peer([&] { attach = client.Attach_RemoteService("h", "svc", nullptr, 5); });
    ASSERT_FALSE(listener.Accept(&server, 5).IsError());
    server.AbortConnection(KysAbortStatus{2, -1, 2, ""}, 5);
    peer.join();
    EXPECT_TRUE(attach.IsError());
    EXPECT_FALSE(client.IsConnected());
}

// A peer may come before its listener: the attach waits for the service within
// its time-out, and gives up at the time-out when nobody comes.
TEST_F(CKyNetworkTest, AttachWaitsForItsServiceWithinItsTimeOut)
{
    CKyNetwork client;
    CXqError attach;
    std::atomic<pid_t> attacher{0};
    std::thread early([&] {
        attacher = static_cast<pid_t>(::syscall(SYS_gettid));
        attach = client.Attach_RemoteService("h", "late", nullptr, 30);
    });
    WaitUntil([&] { return attacher != 0; }, c_testWaitLimit, "the attaching thread to start");
    // It found no service and waits for one.
    EXPECT_TRUE(nettest::WaitUntilThreadWaits(attacher));
    CKyNetwork listener, server;
    ASSERT_FALSE(listener.Listen("late", CSessionPort(), 0).IsError());
    ASSERT_FALSE(listener.Accept(&server, 10).IsError());
    ASSERT_FALSE(server.ReplyAttach(5).IsError());
    early.join();
    EXPECT_FALSE(attach.IsError()) << attach.AsString();
    EXPECT_TRUE(client.IsConnected());

    KyVirtualClock::Enable();
    struct Case {
        int timeoutSec;
    } cases[] = {{0}, {7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeoutSec);
        const int64_t before = KyGetTimeMs();
        CKyNetwork lonely;
        const CXqError error = lonely.Attach_RemoteService("h", "nobody-listens", nullptr, c.timeoutSec);
        EXPECT_TRUE(error.IsError());
        EXPECT_EQ(KyGetTimeMs() - before, c.timeoutSec * 1000);
        EXPECT_FALSE(lonely.IsConnected());
    }
}

// A connection that never sends its attach holds up no other peer: the good
// peer's attach is answered well before the silent one would be given up.
TEST_F(CKyNetworkTest, SilentPeerDoesNotStallTheAcceptOfOthers)
{
    CKyNetwork listener, server, client;
    ASSERT_FALSE(listener.Listen("svc", CSessionPort(), 0).IsError());
    const int silent = RawConnect("svc");
    ASSERT_GE(silent, 0);
    CXqError accepted, replied;
    std::thread acceptor([&] {
        accepted = listener.Accept(&server, 20);
        if (!accepted.IsError())
            replied = server.ReplyAttach(5);
    });
    const CXqError attach = client.Attach_RemoteService("h", "svc", nullptr, 2);
    acceptor.join();
    EXPECT_FALSE(attach.IsError()) << attach.AsString();
    EXPECT_FALSE(accepted.IsError()) << accepted.AsString();
    EXPECT_FALSE(replied.IsError());
    close(silent);
}

// Listeners racing for one service, over a socket file left by a listener that
// died: exactly one wins each round, and nobody removes the winner's socket.
TEST_F(CKyNetworkTest, OneOfRacingListenersWinsAndKeepsItsSocket)
{
    const std::string path = kynet::ServicePath("raced");
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        close(stale);

        CKyNetwork first, second;
        std::atomic<int> ready{0};
        bool won[2] = {false, false};
        auto race = [&](CKyNetwork& session, bool& win) {
            ++ready;
            WaitUntil([&] { return ready >= 2; }, c_testWaitLimit, "both listeners to be ready");
            win = !session.Listen("raced", CSessionPort(), 0).IsError();
        };
        std::thread a([&] { race(first, won[0]); });
        std::thread b([&] { race(second, won[1]); });
        a.join();
        b.join();
        ASSERT_EQ(won[0] + won[1], 1);
        // The published socket is the winner's: a peer reaches it.
        const int fd = RawConnect("raced");
        EXPECT_GE(fd, 0);
        if (fd >= 0)
            close(fd);
        first.Reset();
        second.Reset();
        ASSERT_NE(access(path.c_str(), F_OK), 0);
    }
}

// A receive that fails on one thread leaves the descriptor to the session's
// owner, so a send on another thread can never reach a file that reused its
// number; only the owner's Reset closes it.
TEST_F(CKyNetworkTest, FailedReceiveLeavesTheDescriptorToTheOwner)
{
    CKyNetwork listener, server, client;
    Connect(listener, server, client);
    // The client's is the one socket connected into this test's run directory.
    const std::vector<int> clients = SocketsConnectedInto(RunDir());
    ASSERT_EQ(clients.size(), 1u);
    const int clientFd = clients[0];
    struct stat clientSocket {};
    ASSERT_EQ(fstat(clientFd, &clientSocket), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread sender([&] {
        OraStopThreadInfo stopInfo{1, 2};
        kysDatabuf_v2 out;
        out.setExternalBuffer(&stopInfo, sizeof(stopInfo));
        while (!stop) {
            if (!client.SendXDRMessage(ORA_MSG_STOP_THREAD, out, 0, 1).IsError())
                ++sent;
        }
    });
    WaitUntil([&] { return sent >= 10; }, c_testWaitLimit, "ten messages sent");
    server.AbortConnection(KysAbortStatus{2, -1, 2, ""}, 5);
    CXqError error;
    bool timedOut = true;
    WaitUntil(
        [&] {
            error = ReceiveOne(client, 5, nullptr, &timedOut);
            return error.IsError();
        },
        c_testWaitLimit, "a receive that fails once the connection is aborted");
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(client.IsConnected());
    // The failed receive shut the connection down; it did not free the number,
    // so a file opened now, while the sender still sends, gets another one.
    const std::string probe = TempDir() + "/probe";
    const int file = open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    struct stat held {};
    EXPECT_EQ(fstat(clientFd, &held), 0) << "the failed receive closed descriptor " << clientFd;
    EXPECT_TRUE(SameFile(held, clientSocket)) << "descriptor " << clientFd << " names another file";
    stop = true;
    sender.join();
    struct stat st {};
    ASSERT_EQ(fstat(file, &st), 0);
    EXPECT_EQ(st.st_size, 0);
    close(file);
    // Every thread of the test is done: nothing can take the number once Reset frees it.
    client.Reset();
    const int afterReset = fstat(clientFd, &held);
    const int why = errno;
    EXPECT_TRUE(afterReset != 0 && why == EBADF) << "Reset left descriptor " << clientFd << " open";
}

// A child forked while the parent listens and holds a connection gets
// copies of its sessions, and sooner or later ends them (any return or
// unwinding there): however its copies end, the parent's listener keeps its
// socket file and serves the next peer, and the parent's connection still
// carries messages both ways.
TEST_F(CKyNetworkTest, AForkedChildsCopiesLeaveTheParentsSessionsAlone)
{
    typedef std::unique_ptr<CKyNetwork> Session;
    const struct {
        const char* what;
        std::function<void(Session& copy)> end;
    } cases[] = {
        {"destroyed", [](Session& copy) { copy.reset(); }},
        {"reset", [](Session& copy) { copy->Reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const char* service = "forked";
        Session listener(new CKyNetwork), server(new CKyNetwork), client(new CKyNetwork);
        ASSERT_FALSE(listener->Listen(service, CSessionPort(), 0).IsError());
        CXqError attach;
        std::thread peer([&] { attach = client->Attach_RemoteService("host1", service, nullptr, 5); });
        ASSERT_FALSE(listener->Accept(server.get(), 5).IsError());
        ASSERT_FALSE(server->ReplyAttach(5).IsError());
        peer.join();
        ASSERT_FALSE(attach.IsError()) << attach.AsString();
        struct stat published {};
        ASSERT_EQ(::lstat(kynet::ServicePath(service).c_str(), &published), 0);

        const ChildResult child = RunInChild([&](ChildChannel&) {
            for (Session* copy : {&listener, &server, &client})
                c.end(*copy);
            return 0;
        });
        EXPECT_TRUE(child.Succeeded()) << child.output;

        struct stat now {};
        const bool kept = ::lstat(kynet::ServicePath(service).c_str(), &now) == 0;
        EXPECT_TRUE(kept) << "the listener's socket file is gone";
        EXPECT_TRUE(kept && SameFile(now, published));
        OraStopThreadInfo stopInfo{1, 2};
        kysDatabuf_v2 out;
        out.setExternalBuffer(&stopInfo, sizeof(stopInfo));
        for (CKyNetwork* from : {client.get(), server.get()}) {
            CKyNetwork* to = from == client.get() ? server.get() : client.get();
            EXPECT_FALSE(from->SendXDRMessage(ORA_MSG_STOP_THREAD, out, 0, 5).IsError());
            const CXqError received = ReceiveOne(*to, 5);
            EXPECT_FALSE(received.IsError()) << received.AsString();
        }
        CKyNetwork next, nextServer;
        std::thread nextPeer([&] { attach = next.Attach_RemoteService("host1", service, nullptr, 5); });
        EXPECT_FALSE(listener->Accept(&nextServer, 5).IsError());
        EXPECT_FALSE(nextServer.ReplyAttach(5).IsError());
        nextPeer.join();
        EXPECT_FALSE(attach.IsError()) << attach.AsString();
    }
}

// The umask is the host's, for every thread of it: a listener leaves it as it
// is, even for the moment of its bind, and its socket is its owner's alone
// whatever the umask would give it. A thread reads the umask all the while.
TEST_F(CKyNetworkTest, AListenerLeavesTheProcesssUmaskAlone)
{
    const ChildResult child = RunInChild([&](ChildChannel& out) {
        ::umask(0);
        std::atomic<bool> stop{false};
        std::atomic<long> reads{0};
        std::atomic<bool> changed{false};
        std::string seen;  // the watcher's until it is joined
        std::thread watcher([&] {
            while (!stop) {
                std::FILE* status = std::fopen("/proc/self/status", "r");
                char line[256];
                while (status && std::fgets(line, sizeof(line), status)) {
                    if (std::strncmp(line, "Umask:", 6) == 0 && std::strcmp(line, "Umask:\t0000\n") != 0 &&
                        !changed.exchange(true))
                        seen = line;
                }
                if (status)
                    std::fclose(status);
                ++reads;
            }
        });
        std::string mode;
        for (int i = 0; i < 300 && !changed; ++i) {
            CKyNetwork listener;
            if (listener.Listen("umask", CSessionPort(), 0).IsError()) {
                mode = "not listening";
                break;
            }
            struct stat st {};
            if (::lstat(kynet::ServicePath("umask").c_str(), &st) != 0 || (st.st_mode & 0777) != 0600)
                mode = "socket mode " + std::to_string(st.st_mode & 0777);
        }
        WaitUntil([&] { return reads > 0; }, c_testWaitLimit, "the umask to be read");
        stop = true;
        watcher.join();
        out.Say(seen.empty() ? mode : "umask changed: " + seen);
        return 0;
    });
    EXPECT_TRUE(child.Succeeded());
    EXPECT_EQ(child.output, "");
}

TEST_F(CKyNetworkTest, PostMessageSessionsGoToTheSimulatedServer)
{
    CKyNetwork vh;
    ASSERT_FALSE(vh.Attach_RemotePostMessage("vh01", "VhEvents", 30).IsError());
    EXPECT_TRUE(vh.IsConnected());
    unsigned char rman[8] = {};
    kysDatabuf_v2 out;
    out.setExternalBuffer(rman, sizeof(rman));
    EXPECT_FALSE(vh.SendXDRMessage(ORA_MSG_RMAN_LOG_1, out, 0, 10).IsError());
    EXPECT_EQ(Sim().CallsTo(sim::call::CKyNetwork::SendXDRMessage).at(0).args.at(0), "0x12000009");
    Sim().Fail(sim::call::CKyNetwork::Attach_RemotePostMessage);
    CKyNetwork refused;
    EXPECT_TRUE(refused.Attach_RemotePostMessage("vh01", "VhEvents", 30).IsError());
}

TEST_F(CKyNetworkTest, RemoteCommandStartsTheExecutableOnTheSimulatedHost)
{
    CNSession::kysExecuteRemoteCommandType command;
    command.setstring(2, 2, "Kelbrant");
    command.setstring(3, 6, "-backup -cmid \"ORCL_DATA_1\"");
    CKyNetwork session;
    ASSERT_FALSE(session.Attach_RemoteCommand("ctl*host*1*2", command, nullptr, nullptr, 120).IsError());
    EXPECT_EQ(Sim().CallsTo(sim::call::CKyNetwork::Attach_RemoteCommand).at(0).args,
              (std::vector<std::string>{"ctl*host*1*2", "Kelbrant", "-backup -cmid \"ORCL_DATA_1\""}));
    kysDatabuf_v2 in;
    uint64_t type = 0;
    kysHostProtocolHeader header;
    ASSERT_FALSE(session.ReceiveXDRMessage(type, in, header, 0, 120).IsError());
    EXPECT_EQ(type, static_cast<uint64_t>(KELBRANT_CREAT_SUCCESS));
    KyVirtualClock::Enable();
    bool timedOut = false;
    EXPECT_TRUE(session.ReceiveXDRMessage(type, in, header, 0, 120, &timedOut).IsError());
    EXPECT_TRUE(timedOut);
    Sim().Fail(sim::call::CKyNetwork::Attach_RemoteCommand);
    EXPECT_TRUE(session.Attach_RemoteCommand("ctl*host*1*2", command, nullptr, nullptr, 120).IsError());
    EXPECT_FALSE(session.IsConnected());
}

TEST_F(CKyNetworkTest, ServerLendsEachSessionOnce)
{
    CKyNetworkServer server;
    CKyNetwork* session = new CKyNetwork();
    ASSERT_TRUE(CKyNetworkServer::Impl::Of(server).AddSession(5, session));
    CKyNetwork other;
    EXPECT_FALSE(CKyNetworkServer::Impl::Of(server).AddSession(5, &other));  // the id is taken; `other` stays ours
    EXPECT_EQ(server.AcquireSession(5), session);
    EXPECT_EQ(server.AcquireSession(5), nullptr);
    server.ReleaseSession(5);
    EXPECT_EQ(server.AcquireSession(5), session);
    EXPECT_EQ(server.AcquireSession(6), nullptr);
}

TEST_F(CKyNetworkTest, BuffersFreeOnlyWhatTheyOwn)
{
    CAutoMemory<char> memory;
    memory.Allocate(32);
    EXPECT_EQ(memory.Count(), 32u);
    memory.Release();
    EXPECT_EQ(memory.Get(), nullptr);
    EXPECT_EQ(memory.Count(), 0u);
    memory.Release();  // nothing left: unchanged
    EXPECT_EQ(memory.Count(), 0u);

    char caller[16] = "caller's";
    {
        kysDatabuf_v2 buffer;
        kysDatabuf_v2::Impl::Allocate(buffer, 64);
        EXPECT_EQ(buffer.getSize(), 64u);
        buffer.setExternalBuffer(caller, sizeof(caller));
        EXPECT_EQ(buffer.getData(), caller);
        EXPECT_EQ(buffer.getSize(), sizeof(caller));
    }
    EXPECT_STREQ(caller, "caller's");

    kysHostProtocolHeader header;
    EXPECT_EQ(header.msgType + header.payloadLength + header.senderPid + header.senderUid + header.sequence +
                  header.reserved,
              0u);
}

TEST_F(CKyNetworkTest, MessageTypesHavePrintableNames)
{
    struct Case {
        uint64_t type;
        const char* name;
    } cases[] = {
        {0x1200000E, "ORA_MSG_THREAD_CONTINUE"},
        {0x12000012, "ORA_MSG_STOP_THREAD"},
        {0x12000014, "ORA_MSG_STOP_JOB"},
        {0x12000016, "ORA_MSG_BROWSE_FAILED_ERR"},
        {0x1200002C, "KELBRANT_CREAT_FAILED"},
        {0x512000029ULL, "KELBRANT_CREAT_SUCCESS"},
        {0x12000028, "0x12000028"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(KYS_OraBackupRestore_PM_STRING(c.type), c.name);
}
