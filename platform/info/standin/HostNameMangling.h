#pragma once

#include <string>

// The mangled form of a client's host name: "<client name>*<host name>*<port>*<second port>".
std::string MangleHostName(const std::string& clientName, const std::string& hostName, int port, int secondPort);
