// What the application manager answers the Documentum context: the
// subclient's data and log stream counts, its backup mode and control-file
// and SP-file switches, and the instance's backup setting. The input is
// "key=value" lines, one per property (a key not given is not set):
// dataBkpStream, logBkpStream, backupMode, controlFileBackup, spFileBackup
// for the subclient, backupSetting for the instance. The context must make of
// each answer what its rule says, taking the answers as the records' own
// readers give them: a stream count is the answer (or the count it was given
// when none is set), and 1 when that is not above 0; the options fail when a
// read fails, otherwise take each answer that is set (the instance's setting
// cut to its 32 bits) and keep the rest, and the mode adds its job-mode bits
// (offline; offline with light-out; mode 3).
#include <map>
#include <string>

#include "FuzzSupport.h"
#include "appmgr/ApplProperties.h"
#include "appmgr/DocumentumInstance.h"
#include "appmgr/DocumentumSubclient.h"
#include "appmgr/KYAppType.h"
#include "contexts/DctmContext.h"
#include "event/EvEvent.h"
#include "sim/SimAppManager.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 2048;
const size_t c_maxLines = 8;
const uint64_t c_clientId = 2;
const long long c_instanceId = 40;
const long long c_subclientId = 41;
const int c_presetStreams = 3;

typedef OraBaseContext C;

class Context : public DctmContext {
public:
    Context()
    {
        SetEvent(&m_event);
        AllocateContextPrivate();
        AllocateOracleProp();
        SetAppType(KY_APPTYPE_DOCUMENTUM);
        m_subclient.reset(new DocumentumSubclient(c_subclientId));
        delete m_instance;
        m_instance = new DocumentumInstance(c_instanceId);
    }

private:
    EvEvent m_event;
};

// The stream count the rule gives for a read's answer and value.
int Streams(int answer, int value, int given)
{
    const int streams = answer == c_propertyRead ? value : given;
    return streams > 0 ? streams : 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareOnce([] {
        fuzz::UseOwnRegistry();
        return true;
    });
    if (size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    const std::map<std::string, std::string> values = fuzz::KeyValues(fuzz::Lines(data, size, c_maxLines));
    sim::AppMgr().AddClient(c_clientId, "cl1", "cl1.example.com");
    sim::SimInstance& instance = sim::AppMgr().AddInstance(c_instanceId, c_clientId, KY_APPTYPE_DOCUMENTUM, "DCTM");
    sim::SimSubclient& subclient = sim::AppMgr().AddSubclient(c_subclientId, c_instanceId);
    for (const auto& value : values) {
        if (value.first == "backupSetting")
            instance.Set(value.first, value.second);
        else
            subclient.Set(value.first, value.second);
    }

    // The answers as the records' readers give them.
    const DocumentumSubclient answers(c_subclientId);
    int dataStreams = 0;
    int logStreams = 0;
    const int dataAnswer = answers.getDataBkpStream(dataStreams);
    const int logAnswer = answers.getLogBkpStream(logStreams);
    uint64_t setting = 0;
    const int settingAnswer = DocumentumInstance(c_instanceId).getBackupSetting(setting);
    bool controlFile = false;
    bool spFile = false;
    int mode = 0;
    const int controlFileAnswer = answers.getControlFileBackup(controlFile);
    const int spFileAnswer = answers.getSpFileBackup(spFile);
    const int modeAnswer = answers.getBackupMode(mode);

    Context context;
    int streams = c_presetStreams;
    Check(!context.GetTotalDataStreams(streams).IsError());
    Check(streams == Streams(dataAnswer, dataStreams, c_presetStreams));
    streams = c_presetStreams;
    Check(!context.GetTotalLogStreams(streams).IsError());
    Check(streams == Streams(logAnswer, logStreams, c_presetStreams));

    const int presetValue = context.GetInstanceBackupValue();
    const bool presetControlFile = context.IsBackupCtrlFiles();
    const bool presetSpFile = context.IsBackupSPFile();
    const int presetMode = context.GetOraBkpMode();
    const bool failed = PropertyQueryFailed(settingAnswer) || PropertyQueryFailed(controlFileAnswer) ||
                        PropertyQueryFailed(spFileAnswer) || PropertyQueryFailed(modeAnswer);
    Check(context.FetchBackupOptions().IsError() == failed);
    if (failed)
        return 0;
    const auto taken = [](int answer, auto read, auto preset) { return answer == c_propertyRead ? read : preset; };
    Check(context.GetInstanceBackupValue() ==
          taken(settingAnswer, static_cast<int>(static_cast<uint32_t>(setting)), presetValue));
    Check(context.IsBackupCtrlFiles() == taken(controlFileAnswer, controlFile, presetControlFile));
    Check(context.IsBackupSPFile() == taken(spFileAnswer, spFile, presetSpFile));
    const int modeTaken = taken(modeAnswer, mode, presetMode);
    Check(context.GetOraBkpMode() == modeTaken);
    const unsigned long long bits = context.GetJobMode() & (C::eJmOffline | C::eJmLightOut | C::eJmBackupMode3);
    unsigned long long expected = 0;
    if (modeTaken == C::c_bkpModeOffline)
        expected = C::eJmOffline;
    else if (modeTaken == C::c_bkpMode3)
        expected = C::eJmBackupMode3;
    else if (modeTaken == C::c_bkpModeOfflineLightOut)
        expected = C::eJmOffline | C::eJmLightOut;
    Check(bits == expected);
    return 0;
}
