#pragma once

// Splits a line into words.
//
// `separators` lists the characters that end a word. Blank and tab separators
// collapse (runs of them, and leading or trailing ones, produce no empty words);
// any other separator delimits exactly, so "a,,b" with "," gives "a", "", "b".
// A double quote opens a quoted part in which separators are ordinary
// characters; the quotes are dropped and "" gives an empty word. Inside quotes
// \" stands for a quote and \\ for a backslash; elsewhere a backslash is an
// ordinary character. An unclosed quote runs to the end of the line.
//
// Answers a NULL-terminated array of words and sets *count to their number (0
// words give a valid array holding only NULL). The array and its words are one
// block from malloc, which the caller releases with free(). A null line or
// separator set answers null with *count 0.
char** CommandLineToArgv(const char* line, int* count, const char* separators);
