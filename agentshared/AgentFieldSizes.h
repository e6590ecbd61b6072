#pragma once

#include <cstddef>

// The sizes of the text fields the agent classes hold, which their installed
// headers need without the helpers that fill the fields.
namespace agentfield {

// A host name and its terminator.
constexpr size_t c_hostNameSize = 257;
// The job manager's token and its terminator.
constexpr size_t c_jobTokenSize = 64;
// A command id and its terminator.
constexpr size_t c_commandIdSize = 513;

}  // namespace agentfield
