/*
 * Implements the backup task's option reads by handing each one to TaskOptionReader with its own
 * call name and the task id kept in Impl. The constructor only stores the id and kind and records
 * its own creation with sim::Hit; it opens nothing.
 */
#include "jobmgr/EvBkpTask.h"

#include "jobmgr/standin/EvBkpTaskImpl.h"
#include "jobmgr/standin/TaskOptionReader.h"
#include "sim/Simulation.h"

EvBkpTask::EvBkpTask(uint64_t taskId, int32_t kind, void* errorReceiver) : m_impl(new Impl{taskId, kind})
{
    // The answer of sim::Hit is ignored, so construction cannot fail.
    sim::Hit(sim::call::EvBkpTask::EvBkpTask, {std::to_string(taskId), std::to_string(kind)});
}

EvBkpTask::~EvBkpTask() {}

int EvBkpTask::getIntOption(uint32_t optionId, int32_t& value, void*)
{
    return TaskOptionReader::ReadInt(sim::call::EvBkpTask::getIntOption, m_impl->m_taskId, optionId, value);
}

int EvBkpTask::getInt64Option(uint32_t optionId, uint64_t& value, void*)
{
    return TaskOptionReader::ReadInt64(sim::call::EvBkpTask::getInt64Option, m_impl->m_taskId, optionId, value);
}

int EvBkpTask::getBoolOption(uint32_t optionId, bool& value, void*)
{
    return TaskOptionReader::ReadBool(sim::call::EvBkpTask::getBoolOption, m_impl->m_taskId, optionId, value);
}

int EvBkpTask::getStringOption(uint32_t optionId, std::string& value, void*)
{
    return TaskOptionReader::ReadString(sim::call::EvBkpTask::getStringOption, m_impl->m_taskId, optionId, value);
}

int EvBkpTask::getBoolOptionByGroup(int32_t group, int32_t number, bool& value, void*)
{
    return TaskOptionReader::ReadGroupBool(sim::call::EvBkpTask::getBoolOptionByGroup, m_impl->m_taskId, group, number,
                                           value);
}
