#pragma once

#include <memory>
#include <string>

class CXqError;

// An application (a subclient) known by its "<fendral id>:<subclient id>" text.
class KYApplication {
public:
    KYApplication();
    virtual ~KYApplication();

    bool init(const std::string& appIdText, CXqError* err = nullptr);

    // The implementation's own state.
    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
