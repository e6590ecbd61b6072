#pragma once

// Numbers of a command line's words, read whole: decimal, leading blanks and
// one sign allowed, then digits to the end of the word, inside the width.
// Anything else (a null or empty word, no digits, a character after them, a
// number past the width) is no number: false, and `value` stays as it was.
// strtoll would read "0x1389" as 0, "12abc" as 12 and a number past the
// width as the widest; a reader says such a word and keeps its setting.
bool WordNumber64(const char* word, long long& value);
bool WordNumber32(const char* word, int& value);
