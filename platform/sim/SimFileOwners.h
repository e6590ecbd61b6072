#pragma once

#include <map>
#include <string>

// The owner names that the file-owner lookup answers for given paths, in
// place of that of the file's owner: a path that led elsewhere while the
// platform read it. Forgotten on every Reset.
namespace sim {

class SimFileOwners {
public:
    static SimFileOwners& Get();

    void Answer(const std::string& path, const std::string& owner) { m_owners[path] = owner; }
    // The name set for `path`, or null.
    const std::string* Find(const std::string& path) const;

    void Reset() { m_owners.clear(); }

private:
    SimFileOwners();
    std::map<std::string, std::string> m_owners;
};

inline SimFileOwners& FileOwners() { return SimFileOwners::Get(); }

}  // namespace sim
