#pragma once

#include <cstdint>
#include <string>

// The agent's own data-path record: the thirteen fields of the job manager's
// DataPathOption, then the media-parameters file. The library reads only the
// file's path (a flow reads the data path itself into a fresh DataPathOption);
// the other fields stay because the record is a member of both exported agent
// classes, whose layout the agent executables are built against: a field
// dropped would move every member after it. It is a record of its own, not a
// DataPathOption with one field more, so that a change of the job manager's
// record does not move the agents' members either.
struct DataPathOption_p {
    bool m_valid = false;
    int32_t m_value1 = 0;
    int32_t m_value2 = 0;
    int32_t m_value3 = 0;
    int32_t m_value4 = 0;
    int32_t m_value5 = 0;
    int32_t m_value6 = 0;
    std::string m_storagePolicy;
    std::string m_dataMover;
    std::string m_library;
    std::string m_drivePool;
    std::string m_text1;
    std::string m_text2;
    std::string m_mediaParamFile;
};
