#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// Holds the first open of a folder, or of an entry in it, until a test has
// changed what a name reaches: the host's own pause (a fanotify permission
// event, which the opener waits on inside its open), so a test stands between
// a program's open and what it does next without a seam in the program.
// The host gives it only to a process that may watch file systems (the
// superuser); Ready says so.
class OpenPause {
public:
    // Watches the folder `path` (it must be there): its own opens and those
    // of what it holds, under whatever name they reach it. The first one
    // waits until `during` has run on the watcher's thread, which must not
    // open what it watches.
    OpenPause(const std::string& path, std::function<void()> during);
    // Stops watching; an open still held goes on.
    ~OpenPause();
    OpenPause(const OpenPause&) = delete;
    OpenPause& operator=(const OpenPause&) = delete;

    // False, with the reason, where the host gives no such pause.
    bool Ready(std::string& why) const;
    // Whether an open waited for `during`.
    bool Paused() const { return m_paused; }

private:
    void Watch();

    int m_watch = -1;
    int m_stop[2] = {-1, -1};
    std::string m_why;
    std::function<void()> m_during;
    std::atomic<bool> m_paused{false};
    std::thread m_thread;
};
