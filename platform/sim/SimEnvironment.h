#pragma once

#include <set>
#include <string>

// The process environment as the utility library sets it for the agent: a
// variable a test names here is refused (the set fails with EPERM, nothing
// changes) until the simulation is reset. Refusing records no call, so a
// test that counts calls sees none of the sets.
namespace sim {

class SimEnvironment {
public:
    static SimEnvironment& Get();

    SimEnvironment& Refuse(const std::string& name);
    bool Refuses(const char* name) const;

    void Reset();

private:
    SimEnvironment();
    std::set<std::string> m_refused;
};

inline SimEnvironment& Environment() { return SimEnvironment::Get(); }

}  // namespace sim
