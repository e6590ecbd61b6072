#pragma once

#include <string>

// Where the network stand-in keeps its services: each service name is a
// Unix-domain socket in the run directory (the setting ORA_RUN_DIR, default
// "kynet" in a place no other user can make it first:
// StandinSettings::PrivateDefault), an owner-only folder of the current user
// (StandinSettings::OwnerOnlyFolder).
namespace kynet {

// The run directory, created owner-only when missing; empty, with why,
// when it is not safe to use (not a directory, another owner, open to others):
// the paths in why as they are, for an error text that whoever prints it shows.
std::string RunDirectory(std::string* why = nullptr);
// The socket path of a service name, mapped to a safe file name.
std::string ServicePath(const std::string& service);

}  // namespace kynet
