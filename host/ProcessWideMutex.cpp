#include "host/ProcessWideMutex.h"

#include <pthread.h>

namespace {

// Guards the list of every lock made; a fork takes it first, so that no lock
// joins or leaves the list while the fork holds them all. Constant: ready
// before any lock of another file is made.
std::mutex g_listLock;
ProcessWideMutex* g_newest = nullptr;

}  // namespace

ProcessWideMutex::ProcessWideMutex()
{
    // Registered by the first lock, which is made while the library loads,
    // before any thread can fork; parent and child each give back what the
    // fork took.
    [[maybe_unused]] static const int forkRule =
        ::pthread_atfork(TakeAllForFork, GiveAllBackAfterFork, GiveAllBackAfterFork);
    const std::lock_guard<std::mutex> lock(g_listLock);
    m_older = g_newest;
    g_newest = this;
}

ProcessWideMutex::~ProcessWideMutex()
{
    const std::lock_guard<std::mutex> lock(g_listLock);
    for (ProcessWideMutex** link = &g_newest; *link; link = &(*link)->m_older) {
        if (*link == this) {
            *link = m_older;
            break;
        }
    }
}

// The newest first, as a fork rule registered by each lock as it was made
// would take them.
void ProcessWideMutex::TakeAllForFork()
{
    g_listLock.lock();
    for (ProcessWideMutex* held = g_newest; held; held = held->m_older)
        held->m_mutex.lock();
}

void ProcessWideMutex::GiveAllBackAfterFork()
{
    for (ProcessWideMutex* held = g_newest; held; held = held->m_older)
        held->m_mutex.unlock();
    g_listLock.unlock();
}
