#include "appmgr/OracleRACDBProperty.h"

const char* const KY_ORACLE_RAC_DATA_PROPERTIES = "OracleRacDataProperties";
const char* const KY_ORACLE_RAC_LOG_PROPERTIES = "OracleRacLogProperties";

OracleRACDBProperty::OracleRACDBProperty(std::string name, std::vector<uint64_t> instanceIds,
                                         std::vector<uint64_t> streams, std::vector<uint64_t> priorities)
    : ApplProperty(KY_PROP_TYPE_ORACLE_RAC_DB, std::move(name)), m_instanceIds(std::move(instanceIds)),
      m_streams(std::move(streams)), m_priorities(std::move(priorities))
{}

void OracleRACDBProperty::GetValue(std::vector<uint64_t>& instanceIds, std::vector<uint64_t>& streams,
                                   std::vector<uint64_t>& priorities) const
{
    instanceIds = m_instanceIds;
    streams = m_streams;
    priorities = m_priorities;
}
