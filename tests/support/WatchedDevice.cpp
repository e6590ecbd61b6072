/*
 * Makes a character device node with the null device's numbers and watches that node for opens
 * through a nonblocking inotify descriptor. When the node or the watch cannot be made, m_watch
 * stays -1, so Ready and Opened answer false.
 */
#include "tests/support/WatchedDevice.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>

namespace {

const unsigned c_nullMajor = 1;
const unsigned c_nullMinor = 3;
const mode_t c_deviceMode = 0600;

}  // namespace

WatchedDevice::WatchedDevice(const std::string& path)
{
    if (::mknod(path.c_str(), S_IFCHR | c_deviceMode, makedev(c_nullMajor, c_nullMinor)) != 0)
        return;
    m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch >= 0 && ::inotify_add_watch(m_watch, path.c_str(), IN_OPEN) < 0) {
        ::close(m_watch);
        m_watch = -1;
    }
}

WatchedDevice::~WatchedDevice()
{
    if (m_watch >= 0)
        ::close(m_watch);
}

bool WatchedDevice::Opened() const
{
    // Room for one event plus the longest name the kernel may append. The read takes the queued
    // events away, so a later call reports only opens made since.
    char event[sizeof(struct inotify_event) + NAME_MAX + 1];
    return m_watch >= 0 && ::read(m_watch, event, sizeof event) > 0;
}
