#pragma once

#include <cstdlib>

// The Oracle information library's init record, as far as the agent fills it.
// The record owns m_rmanScript: a text from malloc (or strdup) that whoever
// holds the record releases with free(); a new text replaces and frees the old.
struct OraInit610Data_t {
    OraInit610Data_t() : m_rmanScript(nullptr) {}
    ~OraInit610Data_t() { std::free(m_rmanScript); }
    OraInit610Data_t(const OraInit610Data_t&) = delete;
    OraInit610Data_t& operator=(const OraInit610Data_t&) = delete;

    char* m_rmanScript;
};
