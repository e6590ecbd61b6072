/*
 * Shared set-up for the fuzz targets. TempDir() makes one private temporary folder per process and
 * removes it at exit. The agent's folders and registry are made under it and named through
 * environment variables. Small splitters turn raw input into words, lines, parts and key=value
 * pairs.
 */
#include "FuzzSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "registry/standin/RegistryStore.h"
#include "sim/Simulation.h"
#include "util/standin/KyVirtualClock.h"

namespace fuzz {

namespace {

std::string g_tempDir;

void RemoveTempDir()
{
    std::error_code ignored;
    if (!g_tempDir.empty())
        std::filesystem::remove_all(g_tempDir, ignored);
}

}  // namespace

const std::string& TempDir()
{
    if (g_tempDir.empty()) {
        // mkdtemp replaces the six X's in place, which is why the pattern lives in a writable
        // string.
        std::string pattern = (std::filesystem::temp_directory_path() / "orafuzz.XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        g_tempDir = pattern;
        // Registered only on the first call, so the folder is removed once at exit.
        std::atexit(RemoveTempDir);
    }
    return g_tempDir;
}

void PrepareAgentFolders()
{
    const std::string root = TempDir();
    // mkdir's failure is ignored, so a later call finds the folders already there and goes on.
    for (const char* folder : {"/home", "/temp", "/systmp", "/registry"})
        ::mkdir((root + folder).c_str(), 0700);
    ::setenv("ORA_HOME_DIR", (root + "/home").c_str(), 1);
    ::setenv("ORA_TEMP_DIR", (root + "/temp").c_str(), 1);
    ::setenv("ORA_SYSTEM_TEMP_DIR", (root + "/systmp").c_str(), 1);
    ::setenv("ORA_REGISTRY_ROOT", (root + "/registry").c_str(), 1);
    KyVirtualClock::Enable();
}

bool PrepareAgentClient()
{
    PrepareAgentFolders();
    return RegistryStore::Write("Base", "sClientName", "cl1");
}

void PrepareAgentFoldersOnce()
{
    // The lambda always answers true, so the Check in PrepareOnce never stops a run here.
    PrepareOnce([] {
        PrepareAgentFolders();
        return true;
    });
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

Words::Words(const uint8_t* data, size_t size, size_t maxWords) : m_texts{"agent"}
{
    std::string word;
    // maxWords counts the program name too; each newline ends a word, so an empty line gives an
    // empty word.
    for (size_t i = 0; i < size && m_texts.size() < maxWords; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n') {
            m_texts.push_back(word.c_str());
            word.clear();
        } else {
            word += c;
        }
    }
    // A final word is added only when it is not empty: "a\n" gives {"agent", "a"}, while "a\n\nb"
    // gives {"agent", "a", "", "b"}.
    if (!word.empty() && m_texts.size() < maxWords)
        m_texts.push_back(word.c_str());
    // Pointers are taken only after m_texts stops growing, since a reallocation could move a short
    // string's characters.
    for (auto& text : m_texts)
        m_argv.push_back(&text[0]);
    m_argv.push_back(nullptr);
}

void SplitFirstLine(const uint8_t* data, size_t size, std::string& head, std::string& rest)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t newline = text.find('\n');
    if (newline == std::string::npos) {
        head.clear();
        rest = text;
        return;
    }
    head = text.substr(0, newline);
    rest = text.substr(newline + 1);
}

std::vector<std::string> Lines(const uint8_t* data, size_t size, size_t maxLines)
{
    std::vector<std::string> lines;
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    // A trailing newline adds no empty last line: "a\n" gives {"a"}, while "\n\n" gives {"", ""}.
    while (start < size && lines.size() < maxLines) {
        const void* newline = std::memchr(text + start, '\n', size - start);
        const size_t end = newline ? static_cast<size_t>(static_cast<const char*>(newline) - text) : size;
        lines.emplace_back(text + start, end - start);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        // Each separator closes a part, so "a,,b" gives {"a", "", "b"} and "a," ends with an empty
        // part.
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return out;
        start = at + 1;
    }
}

void UseOwnRegistry()
{
    const std::string root = TempDir() + "/registry";
    ::mkdir(root.c_str(), 0700);
    ::setenv("ORA_REGISTRY_ROOT", root.c_str(), 1);
}

bool UseContextRegistry()
{
    UseOwnRegistry();
    ::setenv("ORA_SYSTEM_TEMP_DIR", TempDir().c_str(), 1);
    return RegistryStore::Write("Base", "sClientName", "cl1") &&
           RegistryStore::Write("Varnhub", "sSyncOracleRegKeysFromVarnhub", "N");
}

std::map<std::string, std::string> KeyValues(const std::vector<std::string>& lines, size_t first)
{
    std::map<std::string, std::string> values;
    for (size_t i = first; i < lines.size(); ++i) {
        const size_t eq = lines[i].find('=');
        // Splits at the first '=', so "k=a=b" maps k to "a=b", and "=x" gives the empty key.
        if (eq != std::string::npos)
            values[lines[i].substr(0, eq)] = lines[i].substr(eq + 1);
    }
    return values;
}

void ResetSimulation()
{
    sim::Simulation& sim = sim::Simulation::Get();
    sim.Reset();
    sim.SetLogLimit(64);
}

size_t DigitsStart(const std::string& text, bool& negative)
{
    size_t at = 0;
    // The cast keeps isspace away from negative char values, which it may not take.
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    negative = false;
    // Only one sign is taken: for "  -+5" this returns 3 with negative set, leaving '+' as the
    // next character.
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    return at;
}

}  // namespace fuzz
