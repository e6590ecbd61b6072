#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The local platform's configuration and identity: configuration registry
// values by section and name, this machine's names and the Varnhub server's.
class KYPlatformInfo {
public:
    KYPlatformInfo() = default;
    virtual ~KYPlatformInfo() = default;

    // Non-zero when the value was read into *value; otherwise *value is unchanged.
    int getString(const std::string& section, const std::string& name, std::string* value) const;
    // The value without the blanks, tabs and line ends around it; non-zero when
    // read, otherwise `value` is unchanged.
    int getStringTrim(const std::string& section, const std::string& name, std::string& value) const;
    // The value cut into elements at every occurrence of any delimiter (empty
    // elements included); non-zero when read, otherwise `list` is unchanged.
    int getStringList(const std::string& section, const std::string& name, std::vector<std::string>& list,
                      const std::vector<std::string>& delimiters) const;
    // Writes `length` characters of `value`; non-zero when written.
    int setString(const std::string& section, const std::string& name, const char* value, size_t length) const;
    // Non-zero when a decimal value was read into `value`; otherwise `value` is unchanged.
    int getNumber(const std::string& section, const std::string& name, uint64_t& value) const;
    // Writes the value as a decimal number; non-zero when written.
    int setNumber(const std::string& section, const std::string& name, uint64_t value) const;

    // This machine's host name.
    std::string getPhysicalMachine() const;
    // The mangled form of a host name of this machine's client.
    void getClientHostNameMangled(const std::string& hostName, std::string& mangled) const;
    // The Varnhub server's host name this client is configured with, at most
    // size-1 characters and terminated; 0 on success, -1 when there is none.
    int getDunmereVHHostName(char* buffer, size_t size) const;
    // The same name as the server-side agent sees it, in the registry's server view.
    int getVarnhubHostName(char* buffer, size_t size) const;
};
