#pragma once

#include "msg/CNMessageBase.h"

namespace JobManager {

// The job details a backup hands to the job manager (21/117): the agent's
// part (for Oracle a JobManager::OracleTAVJob) and the size backed up.
class BkpJobDetailsXml : public CNMessageBase {
public:
    static constexpr uint32_t c_class = 21;
    static constexpr uint32_t c_number = 117;
    static constexpr uint32_t c_classCheck = 352321726;
    static constexpr uint32_t c_oracleJobField = 8, c_oracleJobTag = 8, c_oracleJobCheck = 4148575;
    static constexpr uint32_t c_sizeField = 20, c_sizeTag = 20, c_sizeCheck = 14664618;

    BkpJobDetailsXml() : CNMessageBase(c_class, c_number) {}
    ~BkpJobDetailsXml() override = default;
};

}  // namespace JobManager
