#pragma once

#include <string>

// What separates the parts of a mangled host name.
const char c_mangledNameSeparator = '*';

// The mangled form of a client's host name: "<client name>*<host name>*<port>*<second port>".
std::string MangleHostName(const std::string& clientName, const std::string& hostName, int port, int secondPort);
