#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jobmgr/EvBkpTask.h"
#include "jobmgr/EvRstTask.h"
#include "sim/SimJobManager.h"
#include "tests/support/SimFixture.h"

namespace {

const uint64_t c_jobId = 4711;

class TaskOptionReadTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        sim::JobManager()
            .SetOption(c_jobId, 0x4cbc8bb3, int64_t(4))
            .SetOption(c_jobId, 0x024e0870, "0x10000000000")
            .SetBoolOption(c_jobId, 0x182f5750, true)
            .SetOption(c_jobId, 0x141ea970, "DUPDB")
            .SetOption(c_jobId, 0x5389e3b7, "not a number")
            .SetListOption(c_jobId, 0x0a0a0a0a, {"t1", "t2"})
            .SetGroupOption(c_jobId, 2, 57, true)
            .SetGroupOption(c_jobId, 5, 36, true);
    }
};

TEST_F(TaskOptionReadTest, ReadsAnswerZeroOrLeaveThePreset)
{
    EvRstTask task(c_jobId, 0, nullptr, false);
    struct Case {
        const char* what;
        int answer;
        std::string value;
    };
    auto readInt = [&](uint32_t id) {
        int32_t v = -7;
        const int a = task.getIntOption(id, v);
        return Case{"int", a, std::to_string(v)};
    };
    auto readInt64 = [&](uint32_t id) {
        uint64_t v = 99;
        const int a = task.getInt64Option(id, v);
        return Case{"int64", a, std::to_string(v)};
    };
    auto readBool = [&](uint32_t id) {
        bool v = false;
        const int a = task.getBoolOption(id, v);
        return Case{"bool", a, v ? "true" : "false"};
    };
    auto readText = [&](uint32_t id) {
        std::string v = "preset";
        const int a = task.getStringOption(id, v);
        return Case{"text", a, v};
    };
    const std::vector<std::pair<Case, Case>> cases = {
        {readInt(0x4cbc8bb3), {"int", 0, "4"}},
        {readInt(0x11111111), {"int", 1, "-7"}},  // absent
        {readInt(0x5389e3b7), {"int", 1, "-7"}},  // not a number
        {readInt64(0x024e0870), {"int64", 0, "1099511627776"}},
        {readInt64(0x11111111), {"int64", 1, "99"}},
        {readBool(0x182f5750), {"bool", 0, "true"}},
        {readBool(0x141ea970), {"bool", 1, "false"}},  // a text is no flag
        {readText(0x141ea970), {"text", 0, "DUPDB"}},
        {readText(0x11111111), {"text", 1, "preset"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.first.answer, c.second.answer) << c.first.what << " " << c.second.value;
        EXPECT_EQ(c.first.value, c.second.value) << c.first.what;
    }
}

TEST_F(TaskOptionReadTest, ArmedFaultLeavesThePresetAndAnswersNonZero)
{
    EvBkpTask task(c_jobId, 0, nullptr);
    sim::JobManager().SetOption(c_jobId, 0x30000001, "text");
    struct Fault {
        sim::CallName call;
        int (*read)(EvBkpTask&);
    };
    const Fault faults[] = {
        {call::EvBkpTask::getIntOption,
         [](EvBkpTask& t) {
             int32_t v = 3;
             return t.getIntOption(0x4cbc8bb3, v) != 0 && v == 3 ? 0 : 1;
         }},
        {call::EvBkpTask::getInt64Option,
         [](EvBkpTask& t) {
             uint64_t v = 3;
             return t.getInt64Option(0x024e0870, v) != 0 && v == 3 ? 0 : 1;
         }},
        {call::EvBkpTask::getBoolOption,
         [](EvBkpTask& t) {
             bool v = false;
             return t.getBoolOption(0x182f5750, v) != 0 && !v ? 0 : 1;
         }},
        {call::EvBkpTask::getStringOption,
         [](EvBkpTask& t) {
             std::string v = "keep";
             return t.getStringOption(0x30000001, v) != 0 && v == "keep" ? 0 : 1;
         }},
        {call::EvBkpTask::getBoolOptionByGroup,
         [](EvBkpTask& t) {
             bool v = false;
             return t.getBoolOptionByGroup(5, 36, v) != 0 && !v ? 0 : 1;
         }},
    };
    for (const Fault& f : faults) {
        Sim().Fail(f.call, 0, 0);  // even an armed answer of 0 must read as a failure
        EXPECT_EQ(f.read(task), 0) << f.call;
        Sim().ClearFaults();
    }
    int32_t streams = 0;
    EXPECT_EQ(task.getIntOption(0x4cbc8bb3, streams), 0);
    EXPECT_EQ(streams, 4);
    ASSERT_FALSE(Sim().CallsTo(call::EvBkpTask::getIntOption).empty());
    EXPECT_EQ(Sim().CallsTo(call::EvBkpTask::getIntOption)[0].args, (std::vector<std::string>{"4711", "0x4cbc8bb3"}));
}

TEST_F(TaskOptionReadTest, NumberTextsReadOnlyWhenWholeAndInRange)
{
    EvRstTask task(c_jobId, 0, nullptr, false);
    struct Case {
        const char* text;
        int intAnswer;
        int32_t intValue;  // -7 is the preset
        int int64Answer;
        uint64_t int64Value;  // 99 is the preset
    };
    const Case cases[] = {
        {"42", 0, 42, 0, 42},
        {"-1", 0, -1, 0, UINT64_MAX},             // stored signed
        {"0xffffffff", 0, -1, 0, 0xffffffffULL},  // a 32-bit value stored unsigned
        {"4294967296", 1, -7, 0, 4294967296ULL},  // past 32 bits
        {"-2147483649", 1, -7, 0, static_cast<uint64_t>(-2147483649LL)},
        {"18446744073709551615", 1, -7, 0, UINT64_MAX},
        {"18446744073709551616", 1, -7, 1, 99},   // past 64 bits
        {"-18446744073709551615", 1, -7, 1, 99},  // no signed 64-bit value
        {"010", 0, 10, 0, 10},                    // a leading zero is no octal marker
        {"12abc", 1, -7, 1, 99},
        {" 12", 1, -7, 1, 99},
        {"", 1, -7, 1, 99},
        {"-", 1, -7, 1, 99},
    };
    for (const Case& c : cases) {
        sim::JobManager().SetOption(c_jobId, 0x30000002, std::string(c.text));
        int32_t asInt = -7;
        uint64_t asInt64 = 99;
        EXPECT_EQ(task.getIntOption(0x30000002, asInt), c.intAnswer) << "[" << c.text << "]";
        EXPECT_EQ(asInt, c.intValue) << "[" << c.text << "]";
        EXPECT_EQ(task.getInt64Option(0x30000002, asInt64), c.int64Answer) << "[" << c.text << "]";
        EXPECT_EQ(asInt64, c.int64Value) << "[" << c.text << "]";
    }
}

TEST_F(TaskOptionReadTest, GroupReadsAndTextLists)
{
    EvRstTask restore(c_jobId, 0, nullptr, false);
    bool flag = false;
    EXPECT_EQ(restore.getBoolOptionByGroup(2, 57, flag), 0);
    EXPECT_TRUE(flag);
    flag = false;
    EXPECT_NE(restore.getBoolOptionByGroup(2, 28, flag), 0);
    EXPECT_FALSE(flag);

    std::vector<std::string> list{"preset"};
    EXPECT_EQ(restore.getStringListOption(0x0a0a0a0a, list), 0);
    EXPECT_EQ(list, (std::vector<std::string>{"t1", "t2"}));
    list = {"preset"};
    EXPECT_NE(restore.getStringListOption(0x0b0b0b0b, list), 0);
    EXPECT_EQ(list, std::vector<std::string>{"preset"});

    EvBkpTask backup(c_jobId, 1, nullptr);
    EXPECT_EQ(backup.getBoolOptionByGroup(5, 36, flag), 0);
    EXPECT_EQ(Sim().CallsTo(call::EvBkpTask::EvBkpTask).at(0).args, (std::vector<std::string>{"4711", "1"}));
}

TEST_F(TaskOptionReadTest, RestoreIdentifiersWithSetters)
{
    sim::JobManager()
        .SetId(c_jobId, "srcInstanceId", 31)
        .SetId(c_jobId, "destInstanceId", 32)
        .SetId(c_jobId, "copyPrecedence", 2)
        .SetId(c_jobId, "taskId", 900);
    EvRstTask task(c_jobId, 0, nullptr, false);

    int64_t instance = 0;
    EXPECT_EQ(task.getSrcInstanceId(instance), 0);
    EXPECT_EQ(instance, 31);
    uint64_t dest = 0;
    EXPECT_EQ(task.getDestInstanceId(dest), 0);
    EXPECT_EQ(dest, 32u);
    uint64_t precedence = 0;
    EXPECT_EQ(task.getCopyPrecedence(precedence), 0);
    EXPECT_EQ(precedence, 2u);
    EXPECT_EQ(task.getTaskId(), 900u);

    int64_t subclient = 5;
    EXPECT_NE(task.getSubclientId(subclient), 0);  // not held: preset stays
    EXPECT_EQ(subclient, 5);
    EXPECT_EQ(task.setSubclientId(-1), 0);
    EXPECT_EQ(task.getSubclientId(subclient), 0);
    EXPECT_EQ(subclient, -1);
    EXPECT_EQ(task.setBackupSetId(77), 0);
    int64_t backupSet = 0;
    EXPECT_EQ(task.getBackupSetId(backupSet), 0);
    EXPECT_EQ(backupSet, 77);

    Sim().Fail(call::EvRstTask::getDestInstanceId);
    dest = 5;
    EXPECT_NE(task.getDestInstanceId(dest), 0);
    EXPECT_EQ(dest, 5u);
}

TEST_F(TaskOptionReadTest, PathIterationByKind)
{
    sim::JobManager()
        .AddPath(c_jobId, RP_SOURCE, "/TS1")
        .AddPath(c_jobId, RP_SOURCE, "/TS2")
        .AddPath(c_jobId, RP_FILTER, "/F1");
    EvRstTask task(c_jobId, 0, nullptr, false);
    std::vector<std::string> sources;
    for (const char* p = task.getFirstPath(RP_SOURCE); p; p = task.getNextPath())
        sources.push_back(p);
    EXPECT_EQ(sources, (std::vector<std::string>{"/TS1", "/TS2"}));
    EXPECT_STREQ(task.getFirstPath(RP_FILTER), "/F1");
    EXPECT_EQ(task.getNextPath(), nullptr);
    EXPECT_EQ(task.getFirstPath(RP_STREAMS), nullptr);

    // A failed first read answers no path and leaves nothing to iterate.
    Sim().Fail(call::EvRstTask::getFirstPath, 5);  // the fifth call since the reset
    EXPECT_STREQ(task.getFirstPath(RP_SOURCE), "/TS1");
    EXPECT_EQ(task.getFirstPath(RP_SOURCE), nullptr);
    EXPECT_EQ(task.getNextPath(), nullptr);
    EXPECT_STREQ(task.getFirstPath(RP_SOURCE), "/TS1");
}

TEST_F(TaskOptionReadTest, ScenarioSectionsLoadTasks)
{
    const std::string error =
        Sim().LoadScenarioText("[task]\njob = 12\nsrcInstanceId = 8\n"
                               "[taskoption]\njob = 12\nid = 0x4cbc8bb3\nvalue = 3\n"
                               "[taskoption]\njob = 12\ngroup = 2\nnumber = 57\nvalue = true\n"
                               "[taskoption]\njob = 12\nid = 0x0c0c0c0c\nlist = true\nvalue = a|b\n"
                               "[taskpath]\njob = 12\nkind = 1\npath = /X\n"
                               "[taskoption]\njob = twelve\nid = 1\nvalue = 1\n");
    // The option with a bad job id is not loaded, and the load says where it is.
    EXPECT_EQ(error, "scenario:23: [taskoption] job: \"twelve\" is not a whole number from 0 to 18446744073709551615");
    EXPECT_EQ(sim::JobManager().FindTask(0), nullptr);
    EvRstTask task(12, 0, nullptr, false);
    int32_t streams = 0;
    EXPECT_EQ(task.getIntOption(0x4cbc8bb3, streams), 0);
    EXPECT_EQ(streams, 3);
    bool flag = false;
    EXPECT_EQ(task.getBoolOptionByGroup(2, 57, flag), 0);
    EXPECT_TRUE(flag);
    std::vector<std::string> list;
    EXPECT_EQ(task.getStringListOption(0x0c0c0c0c, list), 0);
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
    int64_t instance = 0;
    EXPECT_EQ(task.getSrcInstanceId(instance), 0);
    EXPECT_EQ(instance, 8);
    EXPECT_STREQ(task.getFirstPath(RP_SOURCE), "/X");

    Sim().Reset();
    EXPECT_EQ(sim::JobManager().FindTask(12), nullptr);
}

}  // namespace
