#pragma once

#include <cstdint>
#include <memory>

class CXqError;

// A Fendral (the server's administrative domain) of the application manager.
class KYFendral {
public:
    explicit KYFendral(long long fendralId);
    virtual ~KYFendral();

    // The number the Fendral is known by; 0 when found (the number is then
    // set), otherwise the number is left as the caller preset it.
    int getFendralNumber(uint64_t& number, CXqError* err = nullptr) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
