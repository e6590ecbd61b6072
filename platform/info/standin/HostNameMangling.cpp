/*
 * Builds the mangled name by concatenation with the ports in decimal; client "c", host "h" and
 * ports 7010 and 7012 give "c*h*7010*7012".
 */
#include "info/standin/HostNameMangling.h"

std::string MangleHostName(const std::string& clientName, const std::string& hostName, int port, int secondPort)
{
    return clientName + c_mangledNameSeparator + hostName + c_mangledNameSeparator + std::to_string(port) +
           c_mangledNameSeparator + std::to_string(secondPort);
}
