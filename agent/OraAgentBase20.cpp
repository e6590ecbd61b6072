#include "agent/OraAgentBase20.h"

#include <cstring>

#include "common/LogWriter.h"
#include "common/RawEventArguments.h"
#include "event/EvEvent.h"
#include "job/OraJobObject.h"
#include "net/CKyNetwork.h"

char sap_backup_filename[1024] = {0};

OraAgentBase20::OraAgentBase20()
    : m_initType(eContextInitFull), m_debug(false), m_event(nullptr), m_kysVH(nullptr), m_kysOA(nullptr), m_argc(0),
      m_argv(nullptr), m_oraError(nullptr), m_spareId1(0), m_spareId2(0), m_jobObject(nullptr), m_bytesDone(0),
      m_bytesReported(0), m_filesDone(0), m_filesReported(0), m_totalBytesDiff(0), m_secondsToWait(0),
      m_dfOption(false), m_backupAttrib(0), m_lastUpdateTime(0), m_spareValue1(0), m_commandId(nullptr), m_spareId3(0),
      m_kysOASBT2(nullptr), m_channelNumber(0), m_spareId4(0), m_spareId5(0), m_spareValue2(0)
{
    m_fendralAppId[0] = '\0';
    std::memset(m_firstErr, 0, sizeof(m_firstErr));
    m_lastErr[0] = '\0';
}

OraAgentBase20::~OraAgentBase20()
{
    OraAgentBase20::Finalize(false);
    // What the agent owns goes with it: the Varnhub session, a requester session
    // that was never connected, and the buffers of the Oracle-information and
    // command-id requests. The control-agent session belongs to the SBT channel
    // coordinator once a command-id job started.
    delete m_kysOA;
    m_kysOA = nullptr;
    delete m_kysVH;
    m_kysVH = nullptr;
    delete[] m_oraError;
    m_oraError = nullptr;
    delete[] m_commandId;
    m_commandId = nullptr;
    // A context held elsewhere outlives the agent; it must not keep the agent's
    // own event object.
    if (m_ownedEvent && m_context && m_context->GetEvent() == m_ownedEvent.get())
        m_context->SetEvent(nullptr);
    m_context.reset();
    m_event = nullptr;
}

void OraAgentBase20::Finalize(bool unused)
{
    if (m_context && m_context->GetNwConn())
        DisconnectFromRequester();
    ReleaseJobObject();
}

void OraAgentBase20::ReleaseJobObject()
{
    // Deleted through its own type, as the job object's owners do: its
    // destructor is not virtual.
    std::default_delete<OraJobObject>()(m_jobObject);
    m_jobObject = nullptr;
}

EvEvent& OraAgentBase20::Ev()
{
    if (m_event)
        return *m_event;
    if (!m_fallbackEvent)
        m_fallbackEvent.reset(new EvEvent());
    return *m_fallbackEvent;
}

int OraAgentBase20::Close() { return 0; }

TAVError OraAgentBase20::InitializeBrowser() { return TAVError::Success(); }

bool OraAgentBase20::isMultiSnapMode() { return false; }

int OraAgentBase20::RecvOraParams() { return 0; }

int OraAgentBase20::ParseAgentSpecificArgs(int argc, char** argv) { return 0; }

CXqError OraAgentBase20::InitializeContext() { return CXqError::Success(); }
