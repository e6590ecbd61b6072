#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "appmgr/ApplProperty.h"

// Names of the RAC properties of a subclient, one per backup phase.
extern const char* const KY_ORACLE_RAC_DATA_PROPERTIES;
extern const char* const KY_ORACLE_RAC_LOG_PROPERTIES;

// A subclient's RAC property (type 117): per node instance, the streams it
// runs and its priority, as three parallel lists.
class OracleRACDBProperty : public ApplProperty {
public:
    OracleRACDBProperty(std::string name, std::vector<uint64_t> instanceIds, std::vector<uint64_t> streams,
                        std::vector<uint64_t> priorities);
    ~OracleRACDBProperty() override;

    // Fills the three lists, entry i of each belonging to the same node.
    void GetValue(std::vector<uint64_t>& instanceIds, std::vector<uint64_t>& streams,
                  std::vector<uint64_t>& priorities) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
