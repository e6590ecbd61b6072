#pragma once

// Numbers of a command line's words: decimal, leading blanks and a sign
// allowed, digits up to the first other character, 0 without digits (or for
// a null word); out-of-range values saturate.
long long WordNumber64(const char* word);
int WordNumber32(const char* word);
