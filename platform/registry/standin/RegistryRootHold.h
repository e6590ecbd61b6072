#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

// The registry root of this process, checked once and held open: a real
// folder (not a link), ours or the superuser's, writable by its owner only,
// reached through folders that only root or this user could change.
//
// The way to a root is walked when the root is first asked for, and again
// only when another root is asked for (the setting or the home it comes from
// changed) or when the held folder is gone (removed, or its descriptor closed
// by someone else). Sections are opened relative to the held folder, so a
// folder swapped on the way afterwards redirects nothing. The held folder's
// own owner and mode are judged on every use.
//
// Thread-safe, and usable in a forked child: the descriptor is checked to
// be still the held folder's before each use.
class RegistryRootHold {
public:
    // An open folder, closed when its last user lets it go.
    class Folder {
    public:
        Folder(int fd, dev_t dev, ino_t ino) : m_fd(fd), m_dev(dev), m_ino(ino) {}
        ~Folder();
        Folder(const Folder&) = delete;
        Folder& operator=(const Folder&) = delete;

        int Fd() const { return m_fd; }
        dev_t Dev() const { return m_dev; }
        ino_t Ino() const { return m_ino; }
        // Someone else closed the descriptor and its number went elsewhere:
        // it is not ours to close.
        void Disown() { m_owned = false; }

    private:
        const int m_fd;
        const dev_t m_dev;
        const ino_t m_ino;
        std::atomic<bool> m_owned{true};
    };
    typedef std::shared_ptr<const Folder> Shared;

    enum class Outcome { Held, Missing, Refused };

    // The held root folder `root` (an absolute path without a closing "/"),
    // made with its missing parents for `make`. Missing: there is no root
    // yet (a registry not written). Refused: it is not safe or cannot be
    // opened; the reason is told once, naming the setting.
    static Outcome Open(const std::string& root, bool make, Shared& folder);

    // Runs between the walk that found no root and the making of it. Empty
    // but in tests, which put a link in place of a missing folder there.
    typedef std::function<void(const std::string& root)> BetweenLookAndMake;
    static void SetBetweenLookAndMake(BetweenLookAndMake hook);
};
