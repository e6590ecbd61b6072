#pragma once

#include <mutex>

// A lock of the whole process that a fork takes and gives back in both
// copies: a fork waits until no other thread holds it, so a child finds it
// free and what it guards whole. Made while the library loads, as every
// object kept for the whole process is, and held only to look at or swap
// what it guards. Taken as a std::mutex is (std::lock_guard).
class ProcessWideMutex {
public:
    ProcessWideMutex();
    ~ProcessWideMutex();
    ProcessWideMutex(const ProcessWideMutex&) = delete;
    ProcessWideMutex& operator=(const ProcessWideMutex&) = delete;

    void lock() { m_mutex.lock(); }
    bool try_lock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }

private:
    static void TakeAllForFork();
    static void GiveAllBackAfterFork();

    std::mutex m_mutex;
    ProcessWideMutex* m_older = nullptr;  // the one made before it; not owned
};
