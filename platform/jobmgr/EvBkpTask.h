#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The job manager's backup task: answers the options of one backup job by
// 32-bit option id. Every read answers 0 when it read the option; otherwise it
// leaves the out-value as the caller preset it.
class EvBkpTask {
public:
    EvBkpTask(uint64_t taskId, int32_t kind, void* errorReceiver);
    virtual ~EvBkpTask();

    virtual int getIntOption(uint32_t optionId, int32_t& value, void* reserved = nullptr);
    virtual int getInt64Option(uint32_t optionId, uint64_t& value, void* reserved = nullptr);
    virtual int getBoolOption(uint32_t optionId, bool& value, void* reserved = nullptr);
    virtual int getStringOption(uint32_t optionId, std::string& value, void* reserved = nullptr);
    // A boolean read by option group and number, such as (5, 36).
    virtual int getBoolOptionByGroup(int32_t group, int32_t number, bool& value, void* reserved = nullptr);

    // The implementation's own state.
    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
