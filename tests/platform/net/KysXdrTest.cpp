/*
 * Tests how kysxdr encodes peer records to bytes and decodes them back. Each record is wrapped in
 * a kysDatabuf_v2 over its own memory with setExternalBuffer. Decode copies texts into storage
 * owned by the decoding buffer, and TextCount reports how many it holds. BigEndian32 and WithText
 * forge and tamper wire payloads, so the tests can check the layout, the refusal of malformed or
 * over-long input without touching the record, empty text for a null pointer, and other message
 * types.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/OraBrowseErr_t.h"
#include "common/OraRmanLog_t.h"
#include "net/KysOraMessages.h"
#include "net/OraControlAgentCreateJob_t.h"
#include "net/OraControlAgentJobInfo_t.h"
#include "net/kysDatabuf_v2.h"
#include "net/standin/KysXdr.h"
#include "net/standin/kysDatabuf_v2Impl.h"

namespace {

// Encodes the record's raw bytes for msgType. A failed encode fails the test with the encoder's
// reason, but whatever `wire` holds is still returned.
template <typename Record>
std::vector<unsigned char> EncodeRecord(uint32_t msgType, Record& record)
{
    kysDatabuf_v2 buffer;
    buffer.setExternalBuffer(&record, sizeof(record));
    std::vector<unsigned char> wire;
    std::string why;
    EXPECT_TRUE(kysxdr::Encode(msgType, buffer, wire, why)) << why;
    return wire;
}

// The caller owns `buffer` because the decoded texts live in it and the record points into them,
// so it must outlive the record's use. Success must come exactly when `why` stays empty.
template <typename Record>
bool DecodeRecord(uint32_t msgType, const std::vector<unsigned char>& wire, Record& record, kysDatabuf_v2& buffer)
{
    buffer.setExternalBuffer(&record, sizeof(record));
    std::string why;
    const bool done = kysxdr::Decode(msgType, wire.data(), wire.size(), buffer, why);
    EXPECT_EQ(done, why.empty()) << why;
    return done;
}

// Most significant byte first, e.g. 14 gives {0, 0, 0, 14}, the form the wire's length words take.
std::vector<unsigned char> BigEndian32(uint32_t v)
{
    return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

// `wire` with the text that starts at `textAt` (its length word first)
// replaced by `text`.
std::vector<unsigned char> WithText(const std::vector<unsigned char>& wire, size_t textAt, const std::string& text)
{
    // Reads the old length word big-endian, e.g. bytes 00 00 00 02 for "ID" give 2.
    uint32_t oldLength = 0;
    for (size_t i = 0; i < 4; ++i)
        oldLength = (oldLength << 8) | wire[textAt + i];
    std::vector<unsigned char> out(wire.begin(), wire.begin() + textAt);
    const std::vector<unsigned char> length = BigEndian32(static_cast<uint32_t>(text.size()));
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), text.begin(), text.end());
    // Skips the old length word and its text bytes. This relies on texts carrying no padding,
    // which the exact size check in the first test confirms: 4 + 14 + 60.
    out.insert(out.end(), wire.begin() + textAt + 4 + oldLength, wire.end());
    return out;
}

TEST(KysXdrTest, JobInfoTravelsWithItsTextNotItsReference)
{
    const std::string id = "ORCL_DATA_1234";
    OraControlAgentJobInfo_t request;
    request.m_commandId = id.c_str();
    request.m_subclientId = 12;
    request.m_instanceId = 34;
    request.m_jobId = 56;
    request.m_channelNumber = 3;
    request.m_value11 = -9;

    const std::vector<unsigned char> wire = EncodeRecord(ORA_MSG_CONTROL_JOB_INFO, request);
    // The text's length and bytes, then the ten number fields (60 bytes).
    ASSERT_EQ(wire.size(), 4 + id.size() + 60);
    // The length word comes first: 14 bytes of id gives 00 00 00 0E.
    EXPECT_EQ(std::vector<unsigned char>(wire.begin(), wire.begin() + 4), BigEndian32(id.size()));
    EXPECT_EQ(std::string(wire.begin() + 4, wire.begin() + 4 + id.size()), id);
    // The pointer's own bytes must not appear anywhere on the wire, so the text is sent by value
    // and not as an address.
    unsigned char address[sizeof(const char*)];
    std::memcpy(address, &request.m_commandId, sizeof(address));
    EXPECT_EQ(std::search(wire.begin(), wire.end(), address, address + sizeof(address)), wire.end());

    OraControlAgentJobInfo_t reply;
    // Puts the reply in its cleared state (job id -1, all else zero) so every field checked below
    // must have come from the wire.
    reply.ClearForReply();
    kysDatabuf_v2 buffer;
    ASSERT_TRUE(DecodeRecord(ORA_MSG_CONTROL_JOB_INFO, wire, reply, buffer));
    ASSERT_NE(reply.m_commandId, nullptr);
    // A different pointer with equal text shows the text was copied into the buffer's storage,
    // which TextCount then counts as one.
    EXPECT_NE(reply.m_commandId, request.m_commandId);
    EXPECT_EQ(std::string(reply.m_commandId), id);
    EXPECT_EQ(kysDatabuf_v2::Impl::TextCount(buffer), 1u);
    EXPECT_EQ(reply.m_subclientId, 12);
    EXPECT_EQ(reply.m_instanceId, 34);
    EXPECT_EQ(reply.m_jobId, 56);
    EXPECT_EQ(reply.m_channelNumber, 3);
    EXPECT_EQ(reply.m_value11, -9);
}

TEST(KysXdrTest, MalformedPayloadsAreRefusedAndLeaveTheRecord)
{
    OraControlAgentJobInfo_t request;
    request.m_commandId = "ID";
    request.m_jobId = 7;
    const std::vector<unsigned char> good = EncodeRecord(ORA_MSG_CONTROL_JOB_INFO, request);

    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"no record at all", std::vector<unsigned char>()});
    // Keeps the length word, the two text bytes and only four bytes of the number fields.
    cases.push_back({"short payload", std::vector<unsigned char>(good.begin(), good.begin() + 10)});
    cases.push_back({"last byte missing", std::vector<unsigned char>(good.begin(), good.end() - 1)});
    std::vector<unsigned char> trailing = good;
    trailing.push_back('x');
    cases.push_back({"bytes beyond the record", trailing});
    std::vector<unsigned char> huge = good;
    // A high byte of 0x7F makes the length word at least 0x7F000000, far past the payload's end.
    huge[0] = 0x7F;
    cases.push_back({"text length beyond the payload", huge});
    // A three-byte text whose middle byte is zero, with its length word set to 3.
    cases.push_back({"zero inside the text", WithText(good, 0, std::string("I\0D", 3))});
    // One byte over the command id's bound.
    cases.push_back({"text beyond its bound", WithText(good, 0, std::string(kysxdr::c_maxCommandId + 1, 'c'))});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OraControlAgentJobInfo_t info;
        // Starts each case from the cleared state, so the checks below prove a refused decode
        // changed neither the pointer nor the job id and kept no text.
        info.ClearForReply();
        kysDatabuf_v2 buffer;
        buffer.setExternalBuffer(&info, sizeof(info));
        std::string why;
        EXPECT_FALSE(kysxdr::Decode(ORA_MSG_CONTROL_JOB_INFO, c.bytes.data(), c.bytes.size(), buffer, why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(info.m_commandId, nullptr);
        EXPECT_EQ(info.m_jobId, -1);
        EXPECT_EQ(kysDatabuf_v2::Impl::TextCount(buffer), 0u);
    }
}

// A refused payload must not free the texts that the record, as it was,
// still points at: neither one refused at once nor one refused after its
// own text was read.
TEST(KysXdrTest, RefusedPayloadKeepsTheTextsOfTheRecordAsItWas)
{
    OraControlAgentJobInfo_t first;
    first.m_commandId = "FIRST_COMMAND";
    first.m_jobId = 11;
    const std::vector<unsigned char> good = EncodeRecord(ORA_MSG_CONTROL_JOB_INFO, first);
    OraControlAgentJobInfo_t second;
    second.m_commandId = "SECOND";
    // A second payload whose text is six bytes, used as the base for the refused cases.
    const std::vector<unsigned char> other = EncodeRecord(ORA_MSG_CONTROL_JOB_INFO, second);

    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"no record", {}},
        {"text too long", WithText(other, 0, std::string(kysxdr::c_maxCommandId + 1, 'c'))},
        {"cut after its text", std::vector<unsigned char>(other.begin(), other.begin() + 4 + 6 + 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OraControlAgentJobInfo_t info;
        kysDatabuf_v2 buffer;
        // Fills the record and the buffer with one decoded text, which the refused decode below
        // must not free.
        ASSERT_TRUE(DecodeRecord(ORA_MSG_CONTROL_JOB_INFO, good, info, buffer));
        // Kept to prove the record still points at the same storage afterwards, not just at equal
        // text.
        const char* const kept = info.m_commandId;
        std::string why;
        EXPECT_FALSE(kysxdr::Decode(ORA_MSG_CONTROL_JOB_INFO, c.bytes.data(), c.bytes.size(), buffer, why));
        EXPECT_EQ(info.m_commandId, kept);
        EXPECT_EQ(kysDatabuf_v2::Impl::TextCount(buffer), 1u);
        EXPECT_STREQ(info.m_commandId, "FIRST_COMMAND");
        EXPECT_EQ(info.m_jobId, 11);

        // The next good payload replaces the record and its texts.
        ASSERT_TRUE(DecodeRecord(ORA_MSG_CONTROL_JOB_INFO, other, info, buffer));
        // TextCount stays 1, so the good decode frees the old text instead of piling texts up.
        EXPECT_STREQ(info.m_commandId, "SECOND");
        EXPECT_EQ(kysDatabuf_v2::Impl::TextCount(buffer), 1u);
    }
}

// A text longer than its field's bound goes out cut at the bound; from a
// peer, one byte beyond the bound is refused. `textAt` is where the text
// starts on the wire.
template <typename Record>
void CheckTextBound(uint32_t msgType, const char* Record::*text, size_t textAt, uint32_t bound)
{
    // Default constructed, so the refused decode below can be judged by the pointer staying null.
    Record record;
    // One hundred bytes over the bound, so encoding must cut it to exactly `bound`.
    const std::string longText(bound + 100, 'e');
    record.*text = longText.c_str();
    const std::vector<unsigned char> cut = EncodeRecord(msgType, record);
    Record read;
    kysDatabuf_v2 buffer;
    ASSERT_TRUE(DecodeRecord(msgType, cut, read, buffer));
    EXPECT_EQ(std::string(read.*text), std::string(bound, 'e'));

    Record refused;
    kysDatabuf_v2 refusedBuffer;
    // Replaces the cut text of `bound` bytes with one of `bound + 1`, the smallest length a peer
    // may not send.
    EXPECT_FALSE(DecodeRecord(msgType, WithText(cut, textAt, std::string(bound + 1, 'e')), refused, refusedBuffer));
    EXPECT_EQ(refused.*text, nullptr);
    EXPECT_EQ(kysDatabuf_v2::Impl::TextCount(refusedBuffer), 0u);
}

TEST(KysXdrTest, TextsAreBoundPerField)
{
    {
        SCOPED_TRACE("command id");
        CheckTextBound(ORA_MSG_CONTROL_JOB_INFO, &OraControlAgentJobInfo_t::m_commandId, 0, kysxdr::c_maxCommandId);
    }
    {
        SCOPED_TRACE("browse error");
        CheckTextBound(ORA_MSG_BROWSE_FAILED_ERR, &OraBrowseErr_t::m_errorText, 0, kysxdr::c_maxErrorText);
    }
    {
        SCOPED_TRACE("create-job error");
        // The create-job wire has four bytes before its text, so the text starts at 4.
        CheckTextBound(KELBRANT_CREAT_FAILED, &OraControlAgentCreateJob_t::m_errorText, 4, kysxdr::c_maxErrorText);
    }
}

TEST(KysXdrTest, AbsentTextReadsAsEmpty)
{
    OraBrowseErr_t failure;
    failure.m_oraErrorCode = 1017;
    const std::vector<unsigned char> wire = EncodeRecord(ORA_MSG_BROWSE_FAILED_ERR, failure);
    // A null text costs no text bytes, and the whole record takes 12.
    EXPECT_EQ(wire.size(), 12u);
    OraBrowseErr_t read;
    kysDatabuf_v2 buffer;
    ASSERT_TRUE(DecodeRecord(ORA_MSG_BROWSE_FAILED_ERR, wire, read, buffer));
    // Decoding gives a real empty string, not null, so readers may use the text without a null
    // check.
    ASSERT_NE(read.m_errorText, nullptr);
    EXPECT_STREQ(read.m_errorText, "");
    EXPECT_EQ(read.m_oraErrorCode, 1017);
}

TEST(KysXdrTest, CreateJobFailureAndRmanLogRoundTrip)
{
    OraControlAgentCreateJob_t failure;
    failure.m_kind = 1;
    failure.m_errorText = "bad media parameters";
    failure.m_errorCode = 22;
    OraControlAgentCreateJob_t read;
    kysDatabuf_v2 buffer;
    ASSERT_TRUE(DecodeRecord(KELBRANT_CREAT_FAILED, EncodeRecord(KELBRANT_CREAT_FAILED, failure), read, buffer));
    EXPECT_EQ(read.m_kind, 1);
    EXPECT_STREQ(read.m_errorText, "bad media parameters");
    EXPECT_EQ(read.m_errorCode, 22);

    OraRmanLog_t log;
    // A default log record encodes to eight zero bytes.
    const std::vector<unsigned char> eight = EncodeRecord(ORA_MSG_RMAN_LOG_1, log);
    EXPECT_EQ(eight, std::vector<unsigned char>(8, 0));
    OraRmanLog_t back;
    back.m_value = 5;
    kysDatabuf_v2 logBuffer;
    // Encoded under one RMAN log type and decoded under the other, so the two types share one
    // layout.
    EXPECT_TRUE(DecodeRecord(ORA_MSG_RMAN_LOG_2, eight, back, logBuffer));
    EXPECT_EQ(back.m_value, 0);
    back.m_value = 5;
    // Half the record's size is refused, and the value set beforehand stays 5.
    EXPECT_FALSE(DecodeRecord(ORA_MSG_RMAN_LOG_2, std::vector<unsigned char>(4, 0), back, logBuffer));
    EXPECT_EQ(back.m_value, 5);
}

}  // namespace
