#pragma once

#include <cstddef>

// Stored passwords of the application manager's records are held enciphered.
// The key is a configuration value ("sPasswordKey" of section "Base"); there is
// no built-in key: without one nothing can be deciphered.

// Deciphers the terminated text in `password` in place (the plain text is never
// longer than the stored form). 0 on success (an empty stored text gives an empty
// password); otherwise the buffer is left unchanged. `widePassword`, when given,
// receives the plain text too (at most wideSize-1 characters).
int DecryptThePassword(char* password, wchar_t* widePassword = nullptr, size_t wideSize = 0);
