#pragma once

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

// The utility library's detail behind an error value.
struct FXErrorPrivate {
    std::string file;
    std::string signature;
    int line = 0;
    int errNo = 0;
    std::string message;
};

// The utility library's error value: a code (negative: error, 0: success) and
// a shared detail record. Copies share the detail.
class CXqError {
public:
    CXqError() : m_code(0) {}
    CXqError(int32_t code, boost::shared_ptr<FXErrorPrivate> detail) : m_code(code), m_detail(detail) {}
    CXqError(const CXqError& other) : m_code(other.m_code), m_detail(other.m_detail) {}
    CXqError& operator=(const CXqError& other)
    {
        m_code = other.m_code;
        m_detail = other.m_detail;
        return *this;
    }

    static CXqError Success() { return CXqError(); }
    bool IsError() const { return m_code < 0; }
    int32_t GetErrorCode() const { return m_code; }

    // The error as text: empty for success.
    std::string AsString() const;
    const FXErrorPrivate* Detail() const { return m_detail.get(); }

private:
    int32_t m_code;
    boost::shared_ptr<FXErrorPrivate> m_detail;
};
