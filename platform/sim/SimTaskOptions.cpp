/*
 * Lists the task options the simulated job manager knows, each with a dotted name, a numeric id
 * and a value kind, and checks and normalizes scenario texts against those kinds. Lookups scan the
 * table linearly, by id or by name. KindText gives the wording used when a value is rejected,
 * FitsOptionKind decides whether a text is accepted for a kind, and StoredOptionValue turns an
 * accepted number into the text that is stored.
 */
#include "sim/SimTaskOptions.h"

#include <climits>
#include <cstdint>
#include <string>

#include "sim/Simulation.h"

namespace sim {

namespace {

using K = OptionKind;

// The table is a namespace-scope constant that never changes after initialization, so the pointers
// returned by FindKnownOption stay valid for the whole process. The comment lines group the rows
// by the kind of task that reads them.
const std::vector<KnownOption> c_knownOptions = {
    // A backup task.
    {"backup.taskScript", 0x405d3654, K::Text},
    {"backup.customScript", 0x7dbbb1a6, K::Int32},
    {"backup.logsToBackup", 0x7738e6af, K::UInt64},
    {"backup.useArchLogDests", 0x69d5934e, K::Flag},
    {"backup.baseLineForSync", 0x52d4a197, K::Flag},
    {"backup.streamsData", 0x321a669a, K::Int32},
    {"backup.streamsLogs", 0x7bc89f14, K::Int32},
    // Any restore task.
    {"restore.restoreData", 0x5389e3b7, K::Int32},
    {"restore.partialRestore", 0x262c290e, K::Int32},
    {"restore.archiveLog", 0x0c584ee3, K::Int32},
    {"restore.recover", 0x08f4d943, K::Int32},
    {"restore.ctrlFile", 0x6da95434, K::Int32},
    {"restore.spFile", 0x4ecbc9da, K::Int32},
    {"restore.restoreOther", 0x0179dc89, K::Int32},
    {"restore.recoverByOracle", 0x152d549e, K::Flag},
    {"restore.extendedOptions", 0x4a493001, K::UInt64},
    {"restore.duplicate", 0x54ad82d6, K::Int32},
    {"restore.dataMasking", 0x31b1d284, K::Int32},
    {"restore.nidForCrossMachine", 0x7399ef9a, K::Flag},
    {"restore.customScript", 0x254ed833, K::Int32},
    {"restore.restoreOption", 0x33d4e9d3, K::Flag},
    {"restore.taskScript", 0x3d166fb5, K::Text},
    {"restore.copyPrecedence", 0x3917d19c, K::Int32},
    {"restore.ctrlFileText", 0x5ecd34e7, K::Int32},
    {"restore.ctrlFileScript", 0x2f8f291d, K::Text},
    {"restore.archiveLogText", 0x274751ec, K::Text},
    {"restore.redirectChosen", 0x6803d6a8, K::Int32},
    {"restore.restoreStreams", 0x4cbc8bb3, K::Int32},
    {"restore.scriptRestoreKeepsNodes", 0x2bdf8bd4, K::Flag},
    {"restore.duplicateName", 0x141ea970, K::Text},
    {"restore.skipTargetConnection", 0x496ced6f, K::Int32},
    {"restore.pdbCloneList", 0x6a4eda1a, K::List},
    {"restore.noCatalog", 0x57ebb0c9, K::Int32},
    {"restore.catalogUser", 0x7ead6361, K::Text},
    {"restore.catalogPassword", 0x5dbf88cf, K::Text},
    {"restore.catalogService", 0x7ead635f, K::Text},
    // A restore from a snapshot backup.
    {"snapshot.snapValidate", 0x0f6f16e9, K::Int32},
    {"snapshot.restoreFromSnap", 0x242b069e, K::Flag},
    {"snapshot.restorePointKind", 0x538b0bb7, K::Int32},
    {"snapshot.restorePointTime", 0x5467c069, K::Number},
    {"snapshot.rmanRestoreTag", 0x3f5e6a13, K::Text},
    {"snapshot.revert", 0x08e66a87, K::Flag},
    {"snapshot.snapCloneEnv", 0x79dbd5af, K::Flag},
    {"snapshot.logRangeKind", 0x57802a9a, K::Number},
    {"snapshot.logRangeStart", 0x2bf090ef, K::Number},
    {"snapshot.logRangeEnd", 0x3a5f4a8e, K::Number},
    {"snapshot.recoverPointKind", 0x64b20b8d, K::Number},
    {"snapshot.recoverPointTime", 0x74ebcead, K::Number},
    // A snap clone.
    {"snapclone.sid", 0x411c43cf, K::Text},
    {"snapclone.reservePeriod", 0x3043f513, K::Int32},
    {"snapclone.oracleHome", 0x1d983602, K::Text},
    {"snapclone.osUser", 0x1d923f16, K::Text},
    {"snapclone.instanceId", 0x4ed2dbcf, K::Int32},
    {"snapclone.stagingPath", 0x0a5233a1, K::Text},
    {"snapclone.pfile", 0x6afe0cad, K::Text},
    {"snapclone.forceCleanup", 0x62c590b8, K::Int32},
    {"snapclone.redoLogGiven", 0x09ddf5db, K::Flag},
    {"snapclone.redoLog", 0x27c12eb6, K::Text},
    {"snapclone.pgaSga", 0x270e2f3d, K::Int32},
    {"snapclone.rebalanceGiven", 0x601eda3d, K::Flag},
    {"snapclone.rebalancePath", 0x734ef1ae, K::Text},
    // A table restore and its browse.
    {"tablerestore.tableRestoreFlags", 0x0001d4c5, K::UInt64},
    {"tablerestore.stagingPath", 0x4165ff5f, K::Text},
    {"tablerestore.auxPfile", 0x196d9628, K::Text},
    {"tablerestore.auxSid", 0x5e6f4dd9, K::Text},
    {"tablerestore.auxClient", 0x11825267, K::Int32},
    {"tablerestore.cleanupAux", 0x43a26e7d, K::Flag},
    {"tablerestore.importTarget", 0x41884c66, K::UInt64},
    {"tablerestore.importClient", 0x4942ca0f, K::Int32},
    {"tablerestore.importSid", 0x4210807f, K::Text},
    {"tablerestore.dataPump", 0x540151f8, K::Flag},
    {"tablerestore.includeTriggers", 0x4dbe3d22, K::Flag},
    {"tablerestore.includeConstraints", 0x29ee4291, K::Flag},
    {"tablerestore.includeIndexes", 0x52bf1b47, K::Flag},
    {"tablerestore.includeGrants", 0x1ea41402, K::Flag},
    {"tablerestore.includeProcedures", 0x6c4f9396, K::Flag},
    {"tablerestore.exportParameters", 0x635e91b5, K::Flag},
    {"tablerestore.exportParametersText", 0x41cef8f3, K::Text},
    {"tablerestore.moverClient", 0x4ac24417, K::Number},
    // A restore into a Mirrorlane replica.
    {"mirrorlane.mirrorlane", 0x182f5750, K::Flag},
    {"mirrorlane.standbySync", 0x0efea5fb, K::Flag},
    {"mirrorlane.baselineJob", 0x024e0870, K::UInt64},
};

}  // namespace

const std::vector<KnownOption>& KnownOptions() { return c_knownOptions; }

const KnownOption* FindKnownOption(uint32_t id)
{
    // This is a linear scan that returns the first row with that id, or null.
    for (const KnownOption& option : c_knownOptions)
        if (option.id == id)
            return &option;
    return nullptr;
}

const KnownOption* FindKnownOption(const std::string& name)
{
    // Names compare exactly, case included: "backup.streamsData" matches but "Backup.streamsData"
    // does not.
    for (const KnownOption& option : c_knownOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

const char* KindText(OptionKind kind)
{
    // The Int32 wording names the same bounds that FitsOptionKind checks, INT32_MIN through
    // UINT32_MAX, so both signed and unsigned 32-bit spellings are described.
    switch (kind) {
    case K::Text:
        return "a text";
    case K::Flag:
        return "a flag (true, false, 1, 0)";
    case K::Int32:
        return "a whole number from -2147483648 to 4294967295";
    case K::UInt64:
        return "a whole number from -9223372036854775808 to 18446744073709551615";
    case K::Number:
        return "a whole number or nothing";
    case K::List:
        return "a list (list = 1)";
    }
    // This is reached only for a value outside the listed enumerators.
    return "";
}

// The job manager's reads (TaskOptionReader) take these texts and no others.
bool FitsOptionKind(OptionKind kind, const std::string& value)
{
    // These locals exist only because the parsers need an output; the parsed numbers are thrown
    // away here.
    long long number = 0;
    unsigned long long unsignedNumber = 0;
    switch (kind) {
    case K::Text:
    case K::List:
        // Any string fits a Text or a List, including an empty one.
        return true;
    case K::Flag:
        // Only these four exact spellings pass, so "TRUE" or "yes" is refused.
        return value == "true" || value == "false" || value == "1" || value == "0";
    case K::Int32:
        // The range spans signed and unsigned 32-bit values, so both "-1" and "4294967295" pass.
        return ParseNumber(value, number, INT32_MIN, UINT32_MAX);
    case K::UInt64:
        return ParseUnsigned(value, unsignedNumber);
    case K::Number:
        // An empty text is a valid Number meaning no value; any other text must parse as a whole
        // number.
        return value.empty() || ParseNumber(value, number);
    }
    return false;
}

std::string StoredOptionValue(OptionKind kind, const std::string& value)
{
    long long number = 0;
    unsigned long long unsignedNumber = 0;
    switch (kind) {
    case K::Int32:
        // The value is narrowed to int32_t before printing, so unsigned spellings come back as
        // their signed value: "4294967295" is stored as "-1", and "2147483648" as "-2147483648".
        if (ParseNumber(value, number, INT32_MIN, UINT32_MAX))
            return std::to_string(static_cast<int32_t>(number));
        break;
    case K::UInt64:
        // The value is re-printed in plain decimal from the parsed number, so the stored text no
        // longer depends on how it was spelled.
        if (ParseUnsigned(value, unsignedNumber))
            return std::to_string(unsignedNumber);
        break;
    case K::Number:
        // An empty Number is not re-printed; it falls through and is stored as the empty text.
        if (!value.empty() && ParseNumber(value, number))
            return std::to_string(number);
        break;
    case K::Text:
    case K::Flag:
    case K::List:
        break;
    }
    // Texts, flags, lists, an empty Number and any number that fails to parse all come back
    // unchanged.
    return value;
}

}  // namespace sim
