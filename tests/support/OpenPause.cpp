/*
 * Holds the first open under a folder by answering fanotify permission events on a thread of its
 * own, running the test's callback before that open may go on. The constructor sets up the
 * fanotify group, the mark and a stop pipe. It starts the thread only if all three succeeded;
 * otherwise m_why holds the reason that Ready reports. The destructor stops the thread through the
 * pipe before closing the descriptors.
 */
#include "tests/support/OpenPause.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

const size_t c_eventBuffer = 4096;

}  // namespace

OpenPause::OpenPause(const std::string& path, std::function<void()> during) : m_during(std::move(during))
{
    // A permission event makes the opener wait inside its open until it is answered.
    m_watch = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
    if (m_watch < 0) {
        m_why = std::string("cannot watch file systems: ") + std::strerror(errno);
        return;
    }
    // The folder's inode, not its name: the mark goes with it when it is renamed.
    if (::fanotify_mark(m_watch, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ONDIR | FAN_EVENT_ON_CHILD, AT_FDCWD,
                        path.c_str()) != 0 ||
        ::pipe2(m_stop, O_CLOEXEC) != 0) {
        m_why = "cannot watch " + path + ": " + std::strerror(errno);
        return;
    }
    m_thread = std::thread([this] { Watch(); });
}

OpenPause::~OpenPause()
{
    if (m_thread.joinable()) {
        const char stop = 0;
        // Retried on EINTR so the thread is always woken and the join cannot hang.
        while (::write(m_stop[1], &stop, 1) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    // Closing the watch lets every open that still waits go on.
    for (const int fd : {m_watch, m_stop[0], m_stop[1]})
        if (fd >= 0)
            ::close(fd);
}

bool OpenPause::Ready(std::string& why) const
{
    why = m_why;
    return m_why.empty();
}

void OpenPause::Watch()
{
    // Aligned so that the cast to the event struct below is valid.
    alignas(fanotify_event_metadata) char buffer[c_eventBuffer];
    for (;;) {
        pollfd wait[2] = {{m_watch, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (::poll(wait, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A stop byte ends the loop even when events are also pending.
        if (wait[1].revents != 0)
            return;
        const ssize_t got = ::read(m_watch, buffer, sizeof buffer);
        if (got <= 0)
            continue;
        ssize_t left = got;
        for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer); FAN_EVENT_OK(event, left);
             event = FAN_EVENT_NEXT(event, left)) {
            // The exchange lets only the first event run `during`; every event, that one included,
            // is then allowed.
            if (!m_paused.exchange(true) && m_during)
                m_during();
            const fanotify_response allow{event->fd, FAN_ALLOW};
            while (::write(m_watch, &allow, sizeof allow) < 0 && errno == EINTR) {
            }
            // Each event carries an open descriptor for the file, which would stay open if not
            // closed here.
            if (event->fd >= 0)
                ::close(event->fd);
        }
    }
}
