#pragma once

#include <string>

class CXqError;

// An application (a subclient) known by its "<fendral id>:<subclient id>" text.
class KYApplication {
public:
    KYApplication() = default;
    virtual ~KYApplication() = default;

    // Finds the application; true when it exists.
    bool init(const std::string& appIdText, CXqError* err = nullptr);
    long long FendralId() const { return m_fendralId; }
    long long SubclientId() const { return m_subclientId; }

private:
    long long m_fendralId = 0;
    long long m_subclientId = 0;
};
