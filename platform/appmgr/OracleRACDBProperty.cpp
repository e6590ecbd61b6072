/*
 * Holds a RAC property's three parallel lists behind a private Impl and defines the two property
 * names that Subclient::getProperties gives its data-phase and log-phase entries.
 */
#include "appmgr/OracleRACDBProperty.h"

const char* const KY_ORACLE_RAC_DATA_PROPERTIES = "OracleRacDataProperties";
const char* const KY_ORACLE_RAC_LOG_PROPERTIES = "OracleRacLogProperties";

struct OracleRACDBProperty::Impl {
    std::vector<uint64_t> instanceIds;
    std::vector<uint64_t> streams;
    std::vector<uint64_t> priorities;
};

// The lists are moved in as given; their lengths are not compared here, so they line up only as
// the caller built them.
OracleRACDBProperty::OracleRACDBProperty(std::string name, std::vector<uint64_t> instanceIds,
                                         std::vector<uint64_t> streams, std::vector<uint64_t> priorities)
    : ApplProperty(KY_PROP_TYPE_ORACLE_RAC_DB, std::move(name)),
      m_impl(new Impl{std::move(instanceIds), std::move(streams), std::move(priorities)})
{}

OracleRACDBProperty::~OracleRACDBProperty() = default;

// Copies, so the caller's vectors are replaced and later changes to them do not touch this
// property.
void OracleRACDBProperty::GetValue(std::vector<uint64_t>& instanceIds, std::vector<uint64_t>& streams,
                                   std::vector<uint64_t>& priorities) const
{
    instanceIds = m_impl->instanceIds;
    streams = m_impl->streams;
    priorities = m_impl->priorities;
}
