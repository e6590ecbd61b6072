#pragma once

#include <string>

class EvEvent;
class KYClient;

// Host-name helpers. A mangled host name names a client and its host in one
// text: "<client name>*<host name>*<port>*<second port>".

// The network host name of the client `clientName`; 0 on success.
int GetHostName(const std::string& clientName, std::string& hostName);
// Splits a mangled host name; 0 when it had the mangled form.
int DemangleHostName(const std::string& mangled, std::string& hostName, std::string& clientName, int& port,
                     int& secondPort);
// This machine's client as a mangled host name; empty when it has no client name.
std::string GetLocalHostMangledName();
// The mangled host name of a client given by client name or host name; an empty
// name means this machine. Empty when no such client is known.
std::string ConvertCtrlClientToMangledName(const std::string& name, EvEvent* event);
// The mangled host name of the client `clientName` (of `client` when given);
// 0 on success.
int OraGetMangledHostName(const std::string& clientName, std::string& mangled, KYClient* client = nullptr);
