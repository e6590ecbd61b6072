#pragma once

#include <cstddef>
#include <string>

#include "agentshared/AgentFieldSizes.h"

// Name and path helpers that both agent classes offer as their own members.
class AgentNames {
public:
    // The buffers both agents read a host name, and the install and temporary
    // directories, into (the terminator included).
    static constexpr size_t c_hostNameSize = agentfield::c_hostNameSize;
    static constexpr size_t c_pathBufferSize = 512;

    // The install directory into `buffer`; -1 (and an empty buffer) when it is
    // unknown or does not fit.
    static int TrelvanBasePath(char* buffer, size_t size);
    // The host part of `name` (before the first "."); -1 when it does not fit.
    static int MachineName(char* buffer, size_t size, const char* name);
    // Splits a text of runs name0 value0 name1 value1 ... name<count>; each
    // value buffer holds valueSize bytes, and a value that does not fit fails.
    static int ParseNameList(int count, const char* text, const char* const* names, char** values, size_t valueSize);
    // The mangled network host name of the client whose id `clientIdWord`
    // gives, into `name`: 1 when there is one, 0 when the client has none, -1
    // when the client or its host name could not be read (the job would go to
    // another data mover).
    static int DataMoverHostName(unsigned long long clientId, std::string& name);
};
