// The backup-piece settings the agents read from the configuration
// (RmanNaming::ReadPieceSetting: the custom format, the disabling switch) and
// the words both agents hand their own parsing (ParseAgentSpecificArgs). The
// input's first byte picks the view (bit 0: the server's) and whether the
// values are set (bit 1: the custom format, bit 2: the switch); the rest is
// both values' text, and, one word per line, the words. Whatever they hold, a
// value not set reads as none, a set one as its text up to its first NUL and
// never more than the 255 characters the reader holds, the switch is on only
// for a value that starts with 'y' or 'Y', and the words are taken.
#include <sys/stat.h>

#include <string>

#include "FuzzAgents.h"
#include "FuzzSupport.h"
#include "agentshared/AgentWords.h"
#include "agentshared/RmanNaming.h"
#include "registry/standin/RegistryStore.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 4096;
const size_t c_maxWords = 32;
const size_t c_settingRoom = 255;
const char* const c_section = "OracleAgent";
const char* const c_disableName = "sDisableBackupPieceFormat";

// What the reader holds of a stored value: up to its first NUL, at most its room.
std::string Held(const std::string& stored) { return std::string(stored.c_str()).substr(0, c_settingRoom); }

void CheckSetting(const char* name, bool set, const std::string& value, const RegistryView& view)
{
    if (!set)
        RegistryStore::Delete(c_section, name, view);
    else if (!RegistryStore::Write(c_section, name, value, view))
        return;
    std::string stored;
    const bool present = RegistryStore::Read(c_section, name, stored, view);
    std::string read = "untouched";
    const bool found = RmanNaming::ReadPieceSetting(name, view.serverView, read);
    Check(found == present);
    Check(found ? read == Held(stored) : read == "untouched");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareAgentFoldersOnce();
    if (size == 0 || size > c_maxInput)
        return 0;
    RegistryView view;
    view.serverView = (data[0] & 1) != 0;
    const std::string value(reinterpret_cast<const char*>(data) + 1, size - 1);
    CheckSetting(agentword::c_customPieceFormatValue, (data[0] & 2) != 0, value, view);
    CheckSetting(c_disableName, (data[0] & 4) != 0, value, view);
    std::string stored;
    const bool disabled = RegistryStore::Read(c_section, c_disableName, stored, view) && !stored.empty() &&
                          (stored[0] == 'y' || stored[0] == 'Y');
    Check(RmanNaming::PieceFormatDisabled(view.serverView) == disabled);

    fuzz::Words words(data + 1, size - 1, c_maxWords);
    fuzz::Agent agent;
    fuzz::LegacyAgent legacy;
    Check(agent.ParseAgentSpecificArgs(words.argc(), words.argv()) == 0);
    Check(legacy.ParseAgentSpecificArgs(words.argc(), words.argv()) == 0);
    return 0;
}
