#include "context/TableRestoreOptions.h"

#include <cstring>

TableRestoreOptions::TableRestoreOptions()
    : m_dropTable(false), m_flag(false), m_oraVersion(0), m_importTarget(eNoImport), m_auxSpecified(0),
      m_remoteTarget(0), m_value(0), m_AdvImportOptions(0), m_auxClientId(0), m_importClientId(0), m_srcClientId(0),
      m_auxInstanceId(0), m_mode("I "), m_flag2(true), m_flag3(false), m_flag4(false)
{
    std::memset(m_stagingPath, 0, sizeof(m_stagingPath));
    // Emptied again by the auxiliary-instance loader; cleared here so that a
    // reader never meets an unterminated buffer.
    std::memset(m_AdvImportOptionsString, 0, sizeof(m_AdvImportOptionsString));
    std::memset(m_buffers, 0, sizeof(m_buffers));
    std::memset(m_largeBuffer, 0, sizeof(m_largeBuffer));
}

TableRestoreOptions::~TableRestoreOptions() = default;
