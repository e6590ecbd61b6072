#pragma once

#include <string>

// A device node of the test's own (the null device under another name), so
// that nothing but the code a test runs could open it, and a watch that
// tells whether it was opened: a device acts on its open alone.
class WatchedDevice {
public:
    explicit WatchedDevice(const std::string& path);
    ~WatchedDevice();
    WatchedDevice(const WatchedDevice&) = delete;
    WatchedDevice& operator=(const WatchedDevice&) = delete;

    // The node exists and is watched.
    bool Ready() const { return m_watch >= 0; }
    // Whether anything opened it since it was made.
    bool Opened() const;

private:
    int m_watch = -1;
};
