#pragma once

#include <cstdint>
#include <string>

// The data path of a backup or restore request; taken only when valid.
struct DataPathOption {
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
};
