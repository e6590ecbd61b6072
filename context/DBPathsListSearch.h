#pragma once

class CNMessageBase;

// Gathers, over the entries of a redirected-paths answer, the union of their
// path flags, whether any destination lies on ASM and whether any entry has no
// flags at all, into an accumulator the caller zeroes.
class DBPathsListSearch {
public:
    static const unsigned long long c_pathFlag2 = 0x2;
    static const unsigned long long c_pathFlag4 = 0x4;
    static const unsigned long long c_asmDestination = 0x10000;
    static const unsigned long long c_noPathFlags = 0x20000;

    explicit DBPathsListSearch(unsigned long long& flags) : m_flags(flags) {}

    // One Tav::OracleDB2DatafilePath entry.
    void operator()(const CNMessageBase& entry);

private:
    unsigned long long& m_flags;
};
