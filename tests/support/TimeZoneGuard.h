#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

// The host's time zone for one test, put back afterwards: times read as UTC
// and rebuilt as local time depend on it.
class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char* tz)
    {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZoneGuard()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZoneGuard(const TimeZoneGuard&) = delete;
    TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};
