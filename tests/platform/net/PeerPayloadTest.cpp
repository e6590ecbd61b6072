/*
 * Pins the in-memory shape of the blocks sent to the peer: their sizes, each field's byte offset,
 * and the all-zero state of a new block. ClearForReply is also checked byte for byte, padding
 * included, because the peer receives these bytes as they lie.
 */
#include <cstddef>
#include <cstring>

#include <gtest/gtest.h>

#include "common/OraBrowseErr_t.h"
#include "common/OraRmanLog_t.h"
#include "net/OraControlAgentCreateJob_t.h"
#include "net/OraControlAgentJobInfo_t.h"

namespace {

// A new job info block is 72 bytes with a null command id.
TEST(PeerPayloadTest, JobInfoBlockAndReplyState)
{
    OraControlAgentJobInfo_t info;
    EXPECT_EQ(sizeof(info), 72u);
    EXPECT_EQ(info.m_commandId, nullptr);
    info.m_commandId = "ORCL_DATA_1";
    info.m_subclientId = 5;
    info.m_instanceId = 6;
    info.m_channelNumber = 7;
    info.m_value11 = 8;
    // Clears the fields set above, including the command id pointer.
    info.ClearForReply();
    EXPECT_EQ(info.m_jobId, -1);
    // Apart from the job id the whole block is zero, padding included.
    unsigned char bytes[sizeof(info)];
    std::memcpy(bytes, &info, sizeof(info));
    // The job id sits at offsets 8 to 15, and -1 in eight bytes of two's complement is all ones.
    const unsigned char minusOne[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(std::memcmp(bytes + 8, minusOne, 8), 0);
    // With the job id blanked, the whole block, padding included, must match an all-zero block.
    std::memset(bytes + 8, 0, 8);
    const unsigned char zero[sizeof(info)] = {};
    EXPECT_EQ(std::memcmp(bytes, zero, sizeof(info)), 0);
}

// The blocks go to the peer as they lie in memory, so every field must sit at
// the byte offset the peer reads it from.
TEST(PeerPayloadTest, FieldsSitAtTheirWireOffsets)
{
    struct Case {
        const char* field;
        size_t offset;
        size_t expected;
    };
    // The fields at 32, 40, 64 and 68 are named by offset only, and channel number at 36 lies
    // between them.
    const Case cases[] = {
        {"job info: command id", offsetof(OraControlAgentJobInfo_t, m_commandId), 0},
        {"job info: job id", offsetof(OraControlAgentJobInfo_t, m_jobId), 8},
        {"job info: subclient id", offsetof(OraControlAgentJobInfo_t, m_subclientId), 16},
        {"job info: instance id", offsetof(OraControlAgentJobInfo_t, m_instanceId), 24},
        {"job info: field at 32", offsetof(OraControlAgentJobInfo_t, m_value5), 32},
        {"job info: channel number", offsetof(OraControlAgentJobInfo_t, m_channelNumber), 36},
        {"job info: field at 40", offsetof(OraControlAgentJobInfo_t, m_value7), 40},
        {"job info: field at 64", offsetof(OraControlAgentJobInfo_t, m_value10), 64},
        {"job info: field at 68", offsetof(OraControlAgentJobInfo_t, m_value11), 68},
        {"create job: kind", offsetof(OraControlAgentCreateJob_t, m_kind), 0},
        {"create job: error text", offsetof(OraControlAgentCreateJob_t, m_errorText), 8},
        {"create job: error code", offsetof(OraControlAgentCreateJob_t, m_errorCode), 16},
        {"browse: error text", offsetof(OraBrowseErr_t, m_errorText), 0},
        {"browse: Oracle error code", offsetof(OraBrowseErr_t, m_oraErrorCode), 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.offset, c.expected) << c.field;
}

// New blocks of 24, 16 and 8 bytes must start with every field zero or null.
TEST(PeerPayloadTest, NewBlocksAreZero)
{
    OraControlAgentCreateJob_t failure;
    EXPECT_EQ(sizeof(failure), 24u);
    EXPECT_EQ(failure.m_kind, 0);
    EXPECT_EQ(failure.m_errorText, nullptr);
    EXPECT_EQ(failure.m_errorCode, 0);

    OraBrowseErr_t browse;
    EXPECT_EQ(sizeof(browse), 16u);
    EXPECT_EQ(browse.m_errorText, nullptr);
    EXPECT_EQ(browse.m_oraErrorCode, 0);

    OraRmanLog_t log;
    EXPECT_EQ(sizeof(log), 8u);
    EXPECT_EQ(log.m_value, 0);
}

}  // namespace
