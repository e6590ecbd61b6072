#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/OraBrowseErr_t.h"
#include "common/OraControlAgentCreateJob_t.h"
#include "common/OraControlAgentJobInfo_t.h"
#include "common/OraRmanLog_t.h"

namespace {

TEST(PeerPayloadTest, JobInfoBlockAndReplyState)
{
    OraControlAgentJobInfo_t info;
    EXPECT_EQ(sizeof(info), 72u);
    EXPECT_EQ(info.m_commandId, nullptr);
    info.m_subclientId = 5;
    info.ClearForReply();
    EXPECT_EQ(info.m_jobId, -1);
    EXPECT_EQ(info.m_subclientId, 0);
    EXPECT_EQ(info.m_instanceId, 0);
    EXPECT_EQ(info.m_channelNumber, 0);
    EXPECT_EQ(info.m_commandId, nullptr);
}

TEST(PeerPayloadTest, JobInfoRoundTripCarriesTheTextNotThePointer)
{
    const std::string id = "ORCL_DATA_1234";
    OraControlAgentJobInfo_t request;
    request.m_commandId = id.c_str();
    request.m_subclientId = 12;
    request.m_instanceId = 34;
    request.m_jobId = 56;
    request.m_channelNumber = 3;

    const std::vector<char> wire = request.Encode();
    ASSERT_EQ(wire.size(), 72u + id.size());
    uint64_t slot = 0;
    std::memcpy(&slot, wire.data(), sizeof(slot));
    EXPECT_EQ(slot, id.size());  // the length, never the address

    OraControlAgentJobInfo_t reply;
    std::string text;
    ASSERT_TRUE(reply.Decode(wire.data(), wire.size(), text));
    EXPECT_EQ(std::string(reply.m_commandId), id);
    EXPECT_EQ(reply.m_commandId, text.c_str());
    EXPECT_EQ(reply.m_subclientId, 12);
    EXPECT_EQ(reply.m_instanceId, 34);
    EXPECT_EQ(reply.m_jobId, 56);
    EXPECT_EQ(reply.m_channelNumber, 3);
}

TEST(PeerPayloadTest, MalformedBytesAreRefused)
{
    OraControlAgentJobInfo_t request;
    request.m_commandId = "ID";
    std::vector<char> good = request.Encode();

    struct Case {
        const char* name;
        std::vector<char> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"short block", std::vector<char>(good.begin(), good.begin() + 40)});
    cases.push_back({"text cut short", std::vector<char>(good.begin(), good.end() - 1)});
    std::vector<char> trailing = good;
    trailing.push_back('x');
    cases.push_back({"bytes beyond the text", trailing});
    std::vector<char> huge = good;
    const uint64_t big = 1ULL << 40;
    std::memcpy(huge.data(), &big, sizeof(big));
    cases.push_back({"length beyond the bound", huge});
    std::vector<char> zero = good;
    zero[72] = '\0';
    cases.push_back({"zero inside the text", zero});

    for (const Case& c : cases) {
        OraControlAgentJobInfo_t info;
        std::string text = "old";
        EXPECT_FALSE(info.Decode(c.bytes.data(), c.bytes.size(), text)) << c.name;
        EXPECT_EQ(std::string(info.m_commandId), "") << c.name;
        EXPECT_EQ(info.m_jobId, 0) << c.name;
    }
}

TEST(PeerPayloadTest, AbsentTextReadsAsEmpty)
{
    OraBrowseErr_t failure;
    failure.m_oraErrorCode = 1017;
    const std::vector<char> wire = failure.Encode();
    EXPECT_EQ(wire.size(), 16u);
    OraBrowseErr_t read;
    std::string text = "old";
    ASSERT_TRUE(read.Decode(wire.data(), wire.size(), text));
    EXPECT_STREQ(read.m_errorText, "");
    EXPECT_EQ(read.m_oraErrorCode, 1017u);
}

TEST(PeerPayloadTest, CreateJobAndRmanLogRoundTrip)
{
    OraControlAgentCreateJob_t failure;
    EXPECT_EQ(sizeof(failure), 24u);
    EXPECT_EQ(failure.m_kind, 0);
    EXPECT_EQ(failure.m_errorText, nullptr);
    failure.m_kind = 1;
    failure.m_errorText = "bad media parameters";
    failure.m_errorCode = 22;
    const std::vector<char> wire = failure.Encode();
    OraControlAgentCreateJob_t read;
    std::string text;
    ASSERT_TRUE(read.Decode(wire.data(), wire.size(), text));
    EXPECT_EQ(read.m_kind, 1);
    EXPECT_STREQ(read.m_errorText, "bad media parameters");
    EXPECT_EQ(read.m_errorCode, 22);

    // A text longer than the bound goes out cut at the bound.
    const std::string longText(OraControlAgentCreateJob_t::kMaxErrorText + 100, 'e');
    failure.m_errorText = longText.c_str();
    const std::vector<char> cut = failure.Encode();
    EXPECT_EQ(cut.size(), 24u + OraControlAgentCreateJob_t::kMaxErrorText);
    ASSERT_TRUE(read.Decode(cut.data(), cut.size(), text));
    EXPECT_EQ(text.size(), OraControlAgentCreateJob_t::kMaxErrorText);

    OraRmanLog_t log;
    const std::vector<char> eight = log.Encode();
    EXPECT_EQ(eight, std::vector<char>(8, 0));
    EXPECT_TRUE(log.Decode(eight.data(), eight.size()));
    EXPECT_FALSE(log.Decode(eight.data(), 4));
}

}  // namespace
