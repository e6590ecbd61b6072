/*
 * Both helpers build the caller's reason and errno from the same error number, so the logged text
 * and errno always agree.
 */
#include "host/Refusal.h"

#include <cerrno>
#include <cstring>

bool Refusal::Refuse(std::string& refusal, const std::string& why, int error)
{
    refusal = why + ": " + std::strerror(error);
    // errno is set only after the text is built, so building the text cannot leave another value
    // behind.
    errno = error;
    return false;
}

FileDescriptor Refusal::Refused(std::string& refusal, const std::string& why, int error)
{
    Refuse(refusal, why, error);
    return FileDescriptor();
}
