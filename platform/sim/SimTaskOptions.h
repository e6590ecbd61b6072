#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The task options the core reads, by id: the name a scenario may give in
// place of the id, and the kind the core reads each one as. The server keeps
// an option's value in its kind; a scenario value of another kind would read
// as "not set", so the loader refuses it where the file names it.
namespace sim {

enum class OptionKind {
    Text,    // any text
    Flag,    // true, false, 1 or 0
    Int32,   // a 32-bit number, signed or unsigned
    UInt64,  // a 64-bit number; a negative one is taken in two's complement
    Number,  // a whole number carried as text, or empty (not given)
    List,    // a list of texts (list = 1)
};

struct KnownOption {
    const char* name;  // "<block>.<name>", such as "restore.recover"
    uint32_t id;
    OptionKind kind;
};

// Every option the core reads, in the order of the blocks that read them.
const std::vector<KnownOption>& KnownOptions();
const KnownOption* FindKnownOption(uint32_t id);
const KnownOption* FindKnownOption(const std::string& name);
// What a value of the kind is, as an error text says it ("a flag (true,
// false, 1, 0)").
const char* KindText(OptionKind kind);
// Whether `value` is a value of `kind` as the job manager's reads take it.
bool FitsOptionKind(OptionKind kind, const std::string& value);
// A value that fits `kind` as the server keeps it: a number in decimal, a
// 32-bit one as the signed value the typed read answers, so that the core's
// text reads (base 10, an int's range) take the number its typed reads do
// however the scenario spelled it (0x1, +1, 4294967295); anything else as
// given.
std::string StoredOptionValue(OptionKind kind, const std::string& value);

}  // namespace sim
