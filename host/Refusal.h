#pragma once

#include <string>

#include "host/FileDescriptor.h"

// How the host and file helpers say no: a reason for the log in the caller's text and
// errno for the caller to branch on, both from one place so that they agree.
class Refusal {
public:
    // Puts `why` and the text of `error` into `refusal`, leaves errno at
    // `error` and answers false.
    static bool Refuse(std::string& refusal, const std::string& why, int error);
    // The same for a call that answers a descriptor: one that holds nothing.
    static FileDescriptor Refused(std::string& refusal, const std::string& why, int error);
};
