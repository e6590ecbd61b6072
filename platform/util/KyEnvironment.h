#pragma once

#include <cstddef>
#include <string>

// Environment, thread, error and user access of the utility library.

// Copies the variable's value into `buffer`. Answers its length when it fits
// (size must leave room for the NUL), 0 when the variable is not set (or empty),
// and the size it would need (length + 1, more than `size`) when it does not
// fit; the buffer then holds an empty text. The buffer is not touched when the
// variable is not set.
size_t GETENVIRONMENTVARIABLE(const char* name, char* buffer, size_t size);

// Sets a variable (replacing it); non-zero on success, 0 on failure (an invalid
// name) with the reason in GETLASTERROR().
int SETENVIRONMENTVARIABLE(const char* name, const char* value);

// Removes a variable; 0 on success (also when it was not set), -1 on failure.
int UnsetEnv(const char* name);

// The calling thread's operating-system id (the process id on its main thread).
int GETCURRENTTHREADID();

// The last operating-system error number of this thread.
int GETLASTERROR();

// The name of the process's effective user from the user database. Non-zero
// when it was found; `user` is left alone otherwise.
int GetCurrentOSUser(std::string& user);
