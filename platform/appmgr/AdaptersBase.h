#pragma once

#include <string>

class CXqError;

// Base of the application manager's adapters (lookups that are not one record).
class AdaptersBase {
public:
    AdaptersBase() = default;
    virtual ~AdaptersBase() = default;
    const std::string& getErrorText() const { return m_errorText; }

protected:
    // Keeps the text and, when the caller passed an error receiver, fills it.
    void setError(CXqError* err, const std::string& text);

    std::string m_errorText;
};
