#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Path kinds of a restore's path iteration.
enum : int32_t { RP_SOURCE = 1, RP_FILTER = 3, RP_STREAMS = 7 };

// The job manager's restore task: answers the options and identifiers of one
// restore job. Every read answers 0 when it read the value; otherwise it leaves
// the out-value as the caller preset it.
class EvRstTask {
public:
    EvRstTask(uint64_t jobId, int32_t value2, void* errorReceiver, bool flag);
    virtual ~EvRstTask();

    virtual int getIntOption(uint32_t optionId, int32_t& value, void* reserved = nullptr);
    virtual int getInt64Option(uint32_t optionId, uint64_t& value, void* reserved = nullptr);
    virtual int getBoolOption(uint32_t optionId, bool& value, void* reserved = nullptr);
    virtual int getStringOption(uint32_t optionId, std::string& value, void* reserved = nullptr);
    virtual int getStringListOption(uint32_t optionId, std::vector<std::string>& value, void* reserved = nullptr);
    // A boolean read by option group and number, such as (2, 57).
    virtual int getBoolOptionByGroup(int32_t group, int32_t number, bool& value, void* reserved = nullptr);

    // Identifiers of the restore.
    virtual int getSrcFendralId(int64_t& value, void* reserved = nullptr);
    virtual int getSrcAppType(int64_t& value, void* reserved = nullptr);
    virtual int getSubclientId(int64_t& value, void* reserved = nullptr);
    virtual int setSubclientId(int64_t value, void* reserved = nullptr);
    virtual int getSrcClientId(int64_t& value, void* reserved = nullptr);
    virtual int getSrcInstanceId(int64_t& value, void* reserved = nullptr);
    virtual int getDestClientId(int64_t& value, void* reserved = nullptr);
    virtual int getDestInstanceId(uint64_t& value, void* reserved = nullptr);
    virtual int getCopyPrecedence(uint64_t& value, void* reserved = nullptr);
    virtual int getBrowseFromTime(int64_t& value, void* reserved = nullptr);
    virtual int getBrowseToTime(int64_t& value, void* reserved = nullptr);
    virtual int getBackupSetId(int64_t& value, void* reserved = nullptr);
    virtual int setBackupSetId(int64_t value, void* reserved = nullptr);
    virtual uint32_t getTaskId();

    // Path iteration: the first path of a kind, then the following ones; null
    // after the last. The text stays valid until the next call.
    virtual const char* getFirstPath(int32_t pathKind);
    virtual const char* getNextPath();

    // The implementation's own state.
    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
