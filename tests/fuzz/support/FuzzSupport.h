#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// Helpers the fuzz targets share.
namespace fuzz {

// A property every input must keep: broken, the run stops here as a finding.
inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Whether a tool may be handed `text` as the one folder a variable names
// (ORACLE_HOME, TNS_ADMIN): an absolute path without a control byte.
inline bool IsOneFolder(const std::string& text)
{
    if (text.empty() || text[0] != '/')
        return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}

// Whether a tool may be handed `text` as a name (ORACLE_SID, ORACLE_UNQNAME,
// ORACLE_USER): not empty, no "/" and no control byte, neither "." nor "..".
inline bool IsPlainName(const std::string& text)
{
    if (text.empty() || text == "." || text == ".." || text.find('/') != std::string::npos)
        return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}

// Another password of the same length that shares no byte with `plain` but
// its NULs, which no stored password deciphers to.
inline std::string OtherPassword(const std::string& plain)
{
    std::string other(plain.size(), 'a');
    for (size_t i = 0; i < plain.size(); ++i)
        if (plain[i] == 'a' || plain[i] == '\0')
            other[i] = plain[i] == 'a' ? 'b' : '\0';
    return other;
}

// A private temporary directory for this process, made on first use and
// removed at exit.
const std::string& TempDir();

// Points the stand-ins' install, temporary, system temporary and registry
// folders at new folders under TempDir(), on the virtual clock: an agent's
// start-up then runs as on a client.
void PrepareAgentFolders();

// Runs `prepare` (true when it worked) before a target's first input only; a
// preparation that failed stops the run as a finding. Each lambda is a type
// of its own, so each call site prepares once.
template <class Prepare>
void PrepareOnce(Prepare prepare)
{
    static const bool prepared = prepare();
    Check(prepared);
}

// PrepareAgentFolders before a target's first input only.
void PrepareAgentFoldersOnce();

// PrepareAgentFolders, with the registry naming the local client "cl1": true
// when the name was written.
bool PrepareAgentClient();

// Replaces a file's content with the given bytes.
void WriteFile(const std::string& path, const uint8_t* data, size_t size);

// Splits an input at its first newline: the head (without the newline) and
// what follows; without a newline the head is empty and the rest is all.
void SplitFirstLine(const uint8_t* data, size_t size, std::string& head, std::string& rest);

// The input's lines, split at '\n' (a last line without one counts too), at
// most `maxLines` of them.
std::vector<std::string> Lines(const uint8_t* data, size_t size, size_t maxLines);

// The text's parts between `separator`s (an empty text is one empty part).
std::vector<std::string> Split(const std::string& text, char separator);

// Points the registry stand-in at a folder of the run's own.
void UseOwnRegistry();

// UseOwnRegistry with the system temporary folder in TempDir(), the local
// client "cl1" and no tuning copy from the server, as a context's tests
// start: true when the values were written.
bool UseContextRegistry();

// The `key=value` lines from `first` on, by key (a later line of a key wins,
// a line without '=' gives none): the option values a target hands the server.
std::map<std::string, std::string> KeyValues(const std::vector<std::string>& lines, size_t first = 0);

// An argument vector from an input: the program name, then one word per
// line (cut at a NUL, as a real argument is), at most `maxWords` in all.
class Words {
public:
    Words(const uint8_t* data, size_t size, size_t maxWords);
    int argc() const { return static_cast<int>(m_texts.size()); }
    char** argv() { return m_argv.data(); }

private:
    std::vector<std::string> m_texts;
    std::vector<char*> m_argv;
};

// Where a C-library number reading starts on its digits: after the blanks
// (isspace's, in the C locale) and one sign, which sets `negative`.
size_t DigitsStart(const std::string& text, bool& negative);

// A fresh simulation for the next input, with a call log too small to grow.
void ResetSimulation();

}  // namespace fuzz
