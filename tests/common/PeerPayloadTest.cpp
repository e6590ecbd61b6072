/*
 * Pins the sizes and starting values of the blocks exchanged with the peer, and which fields
 * ClearForReply resets in the job info block.
 */
#include <gtest/gtest.h>

#include "common/OraBrowseErr_t.h"
#include "common/OraControlAgentCreateJob_t.h"
#include "common/OraControlAgentJobInfo_t.h"
#include "common/OraRmanLog_t.h"

namespace {

TEST(PeerPayloadTest, JobInfoBlockAndReplyState)
{
    OraControlAgentJobInfo_t info;
    // The size is fixed here so that any added or widened field shows up as a changed layout.
    EXPECT_EQ(sizeof(info), 72u);
    EXPECT_EQ(info.m_commandId, nullptr);
    info.m_commandId = "ORCL_DATA_1";
    info.m_subclientId = 5;
    info.m_instanceId = 6;
    info.m_channelNumber = 7;
    info.m_value11 = 8;
    // ClearForReply sets the job id to -1, zeroes the subclient, instance, channel and m_value11,
    // and drops the command pointer set above.
    info.ClearForReply();
    EXPECT_EQ(info.m_jobId, -1);
    EXPECT_EQ(info.m_subclientId, 0);
    EXPECT_EQ(info.m_instanceId, 0);
    EXPECT_EQ(info.m_channelNumber, 0);
    EXPECT_EQ(info.m_value11, 0);
    EXPECT_EQ(info.m_commandId, nullptr);
}

TEST(PeerPayloadTest, NewBlocksAreZero)
{
    OraControlAgentCreateJob_t failure;
    // A new block starts with kind 0, no error text and error code 0.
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
