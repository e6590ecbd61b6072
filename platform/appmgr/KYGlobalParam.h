#pragma once

#include <string>

class CXqError;

// The job manager's global parameters.
class KYGlobalParam {
public:
    // Fills `value` with the parameter; 0 when it exists, non-zero otherwise
    // (the value is then left as it was).
    static int getProperty(const std::string& name, std::string& value, CXqError* err = nullptr);
};
