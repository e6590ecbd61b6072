/*
 * Tests how a TAVError reports a failure when it is built. With the report flag set and a nonempty
 * text or a nonzero message id, it sets a pending reason on the job client registered through the
 * static SetJobObject, or raises a major event when no client is registered. Such a failure also
 * writes four dump lines tagged "operation(line)". The fixture reads the simulation's recorded
 * logs and calls to check this. Copies carry the already-sent state, so a reported failure is not
 * reported a second time by its copies.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/MakeString.h"
#include "common/TAVError.h"
#include "event/EvEvent.h"
#include "jobmgr/KYJobClient.h"
#include "tests/support/SimFixture.h"
#include "util/FXErrorUtil.h"

namespace {

class TAVErrorTest : public SimFixture {
protected:
    void TearDown() override
    {
        // The job object is static state, so a client registered by one test would otherwise reach
        // the next one after the client is destroyed.
        TAVError::SetJobObject(nullptr);
        SimFixture::TearDown();
    }

    static CXqError Cause(const std::string& text)
    {
        // The text goes in through "%s", so percent signs in it are not read as format directives.
        return FXErrorUtil::ErrorErrNo(FXCodeLocation("OraBaseContext", "TAVError OraBaseContext::Op()", 42), 1627,
                                       "%s", text.c_str());
    }
    static TAVError TextFailure(bool setJPR, const std::string& text)
    {
        return TAVError(setJPR, "Op", 42, text, Cause(text));
    }
    static EvMessageContainer Message(int32_t id)
    {
        EvMessageContainer message;
        // The three arguments 4, "data" and 2 appear at the end of the raised calls' arguments.
        message.SetMessageID(id, true);
        message << 4 << "data" << 2;
        return message;
    }

    static std::vector<std::string> LogsTagged(const std::string& tag)
    {
        std::vector<std::string> lines;
        for (const auto& line : sim::Simulation::Get().Logs())
            if (line.tag == tag)
                lines.push_back(line.text);
        return lines;
    }
    std::vector<std::string> DumpLines() const { return LogsTagged("Op(42)"); }
    std::vector<std::string> SendLines() const { return LogsTagged("TAVError::SendMsg"); }
    std::vector<std::string> Raised() const
    {
        std::vector<std::string> calls;
        for (const auto& call : sim::Simulation::Get().Calls())
            if (call.name == call::EvEvent::MajorEvent ||
                call.name.rfind(call::KYJobClient::setPendingCause.c_str(), 0) == 0)
                calls.push_back(call.ToString());
        return calls;
    }
};

TEST_F(TAVErrorTest, TextFailureWithoutJobClientGoesOutAsMajorEventOnce)
{
    const std::string text = MakeString("Failed to read %s", "x");
    TAVError error = TextFailure(true, text);

    EXPECT_TRUE(error.IsError());
    EXPECT_TRUE(error.IsAlreadySent());
    // MakeString added the full stop to "Failed to read %s".
    EXPECT_EQ(error.GetErrorStr(), "Failed to read x.");
    EXPECT_EQ(SendLines(), std::vector<std::string>{"no job object, setting event for jobId 0"});
    ASSERT_EQ(Sim().CallsTo(call::EvEvent::MajorEvent).size(), 1u);
    // The arguments are the event id, job id 0, a 0, and then the failure text.
    EXPECT_EQ(Sim().CallsTo(call::EvEvent::MajorEvent)[0].args,
              (std::vector<std::string>{"0x48000097", "0", "0", "Failed to read x."}));
    const std::vector<std::string> dump = DumpLines();
    ASSERT_EQ(dump.size(), 4u);
    EXPECT_EQ(dump[0], "errMsg=[Failed to read x.]");
    EXPECT_EQ(dump[1], "IsSetJPR = [TRUE]");
    // The dump shows FALSE even though IsAlreadySent is true once construction ends.
    EXPECT_EQ(dump[2], "IsAlreadySent = [FALSE]");
    EXPECT_NE(dump[3].find("Failed to read x."), std::string::npos) << dump[3];
    EXPECT_EQ(dump[3].rfind("Error with Stack[", 0), 0u);
}

TEST_F(TAVErrorTest, TextFailureWithJobClientBecomesPendingReason)
{
    KYJobClient client;
    TAVError::SetJobObject(&client);
    TAVError error = TextFailure(true, "Instance not found.");

    EXPECT_TRUE(error.IsAlreadySent());
    EXPECT_EQ(Sim().Count(call::EvEvent::MajorEvent), 0u);
    EXPECT_EQ(SendLines(), std::vector<std::string>{"setting JPR for jobId 0"});
    ASSERT_EQ(Sim().CallsTo(call::KYJobClient::setPendingCause).size(), 1u);
    EXPECT_EQ(Sim().CallsTo(call::KYJobClient::setPendingCause)[0].args,
              (std::vector<std::string>{"0x48000097", "null", "false", "300", "0", "0", "0", "false", "0", "0", "0",
                                        "0", "Instance not found."}));
    // A text failure adds no arguments to the client's pending arguments.
    EXPECT_EQ(client.PendingArguments().Count(), 0u);
}

TEST_F(TAVErrorTest, MessageFailureWithJobClientAppendsItsArguments)
{
    KYJobClient client;
    TAVError::SetJobObject(&client);
    TAVError error(true, "Op", 42, Message(0x12000065), "plain text", Cause("plain text"));

    EXPECT_TRUE(error.IsAlreadySent());
    ASSERT_EQ(Sim().CallsTo(call::KYJobClient::setPendingCauseAndEvent).size(), 1u);
    // The message's own id replaces the text failure's event id, and its three arguments are
    // appended at the end.
    EXPECT_EQ(Sim().CallsTo(call::KYJobClient::setPendingCauseAndEvent)[0].args,
              (std::vector<std::string>{"0x12000065", "9", "0", "false", "300", "false", "0", "0", "0", "0", "4",
                                        "data", "2"}));
    // A message failure takes the combined call only, never setPendingCause as well.
    EXPECT_EQ(Sim().Count(call::KYJobClient::setPendingCause), 0u);
    EXPECT_EQ(DumpLines().at(0), "errMsg=[plain text]");
}

TEST_F(TAVErrorTest, MessageFailureWithoutJobClientRaisesTheMessage)
{
    TAVError error(true, "Op", 42, Message(0x12000019), "text", Cause("text"));
    ASSERT_EQ(Sim().CallsTo(call::EvEvent::MajorEvent).size(), 1u);
    // With no client, the major event carries the message id and then its arguments.
    EXPECT_EQ(Sim().CallsTo(call::EvEvent::MajorEvent)[0].args,
              (std::vector<std::string>{"0x12000019", "0", "0", "4", "data", "2"}));
}

TEST_F(TAVErrorTest, ReportsUnderTheJobsIdWhereTheyCarryOne)
{
    // The job's id reaches the log line and a raised message; a raised text
    // goes out under job id 0 whatever the job.
    const uint64_t jobId = 4711;
    // Covers every combination of client and no client, and text and message.
    struct Case {
        const char* name;
        bool withClient;
        bool message;
        const char* logLine;
        sim::CallName raised;
        const char* raisedJobId;  // null: the call carries no job id
    };
    const Case cases[] = {
        {"text, no client", false, false, "no job object, setting event for jobId 4711", call::EvEvent::MajorEvent,
         "0"},
        {"message, no client", false, true, "no job object, setting event for jobId 4711", call::EvEvent::MajorEvent,
         "4711"},
        {"text, client", true, false, "setting JPR for jobId 4711", call::KYJobClient::setPendingCause, nullptr},
        {"message, client", true, true, "setting JPR for jobId 4711", call::KYJobClient::setPendingCauseAndEvent,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        // jobEvent carries the job id that reporting reads, and it lives through the TAVError
        // construction below.
        EvEvent jobEvent;
        jobEvent.setJobId(jobId);
        KYJobClient client;
        TAVError::SetJobObject(c.withClient ? &client : nullptr);
        TAVError error = c.message ? TAVError(true, "Op", 42, Message(0x12000065), "text", Cause("text"))
                                   : TextFailure(true, "refused.");
        EXPECT_EQ(SendLines(), std::vector<std::string>{c.logLine});
        const auto raised = Sim().CallsTo(c.raised);
        ASSERT_EQ(raised.size(), 1u);
        if (c.raisedJobId) {
            // The second argument of the major event is the job id: 0 for a text failure and 4711
            // for a message failure.
            EXPECT_EQ(raised[0].args.at(1), c.raisedJobId);
        }
    }
}

TEST_F(TAVErrorTest, ARefusedReportStillCountsAsReported)
{
    struct Case {
        sim::CallName refused;
        bool withClient;
        bool message;
    };
    const Case cases[] = {
        {call::KYJobClient::setPendingCause, true, false},
        {call::KYJobClient::setPendingCauseAndEvent, true, true},
        {call::EvEvent::MajorEvent, false, false},
        {call::EvEvent::MajorEvent, false, true},
    };
    for (const Case& c : cases) {
        Sim().Reset();
        KYJobClient client;
        TAVError::SetJobObject(c.withClient ? &client : nullptr);
        // The chosen call fails. The error must still count as sent, and the full dump must still
        // be written.
        Sim().Fail(c.refused);
        TAVError error = c.message ? TAVError(true, "Op", 42, Message(0x12000065), "text", Cause("text"))
                                   : TextFailure(true, "refused.");
        EXPECT_EQ(Sim().Count(c.refused), 1u) << c.refused;
        EXPECT_TRUE(error.IsAlreadySent()) << c.refused;
        EXPECT_EQ(DumpLines().size(), 4u) << c.refused;
        // A copy made with the report flag false must not try the refused call again, so the count
        // stays at 1.
        TAVError copy(error, false);
        EXPECT_EQ(Sim().Count(c.refused), 1u) << c.refused;
    }
}

TEST_F(TAVErrorTest, NothingToReportRaisesAndLogsNothing)
{
    struct Case {
        const char* name;
        TAVError (*make)();
    };
    const Case cases[] = {
        {"empty text", [] { return TextFailure(true, ""); }},
        {"message id 0 with text",
         [] { return TAVError(true, "Op", 42, EvMessageContainer(), "some text", Cause("some text")); }},
    };
    for (const Case& c : cases) {
        Sim().Reset();
        TAVError error = c.make();
        EXPECT_TRUE(error.IsError()) << c.name;
        EXPECT_FALSE(error.IsAlreadySent()) << c.name;
        EXPECT_TRUE(Raised().empty()) << c.name;
        // Not even the dump lines are written when there is nothing to report.
        EXPECT_TRUE(Sim().Logs().empty()) << c.name;
    }
}

TEST_F(TAVErrorTest, WithoutReportFlagOnlyDumps)
{
    KYJobClient client;
    TAVError::SetJobObject(&client);
    // Even with a client registered, a false flag means no report, only the four dump lines.
    TAVError error = TextFailure(false, "only logged.");
    EXPECT_TRUE(Raised().empty());
    EXPECT_FALSE(error.IsAlreadySent());
    const std::vector<std::string> dump = DumpLines();
    ASSERT_EQ(dump.size(), 4u);
    EXPECT_EQ(dump[1], "IsSetJPR = [FALSE]");
    EXPECT_EQ(dump[2], "IsAlreadySent = [FALSE]");
}

TEST_F(TAVErrorTest, CopyOfAReportedFailureNeverReportsAgain)
{
    TAVError original(true, "Op", 42, Message(0x12000065), "text", Cause("text"));
    // The reset drops the original's own report, so only what the copies do is counted.
    Sim().Reset();

    TAVError copy(original, false);
    TAVError assigned;
    assigned = original;

    EXPECT_TRUE(Raised().empty());
    EXPECT_TRUE(Sim().Logs().empty());
    EXPECT_TRUE(copy.IsError());
    EXPECT_TRUE(copy.IsAlreadySent());
    EXPECT_TRUE(copy.IsSetJPR());
    EXPECT_EQ(copy.GetErrorStr(), "text");
    EXPECT_EQ(copy.GetCauseStr(), original.GetCauseStr());
    EXPECT_EQ(copy.GetMessage().GetMessageID(), 0x12000065);
    EXPECT_EQ(copy.GetMessage().GetArguments()->Count(), 3u);
    // The copy constructor leaves the operation empty and the line at 0, while assignment below
    // carries "Op" and 42.
    EXPECT_EQ(copy.GetOperation(), "");
    EXPECT_EQ(copy.GetLine(), 0);
    EXPECT_EQ(assigned.GetOperation(), "Op");
    EXPECT_EQ(assigned.GetLine(), 42);
}

TEST_F(TAVErrorTest, CopyWithReportFlagRaisesAMessageNotYetRaised)
{
    TAVError quiet(false, "Op", 42, Message(0x12000065), "text", Cause("text"));
    Sim().Reset();
    // The quiet error was never sent, so a copy with the flag set raises its message once.
    TAVError loud(quiet, true);
    EXPECT_EQ(Sim().Count(call::EvEvent::MajorEvent), 1u);
    EXPECT_TRUE(loud.IsAlreadySent());

    // A text-only failure is never raised by a copy.
    TAVError text = TextFailure(false, "text only.");
    Sim().Reset();
    // A copy of a text-only failure raises nothing, even with the flag set.
    TAVError copy(text, true);
    EXPECT_TRUE(Raised().empty());
}

TEST_F(TAVErrorTest, TextWithPercentSignsIsCarriedAsPlainText)
{
    const std::string text = "value 100%s%n%d done.";
    KYJobClient client;
    TAVError::SetJobObject(&client);
    TAVError error = TextFailure(true, text);
    // The text reaches the pending cause, the dump and the cause unchanged, with "%s%n%d" kept as
    // literal characters.
    EXPECT_EQ(Sim().CallsTo(call::KYJobClient::setPendingCause).at(0).args.back(), text);
    EXPECT_EQ(DumpLines().at(0), "errMsg=[" + text + "]");
    EXPECT_NE(error.GetCauseStr().find(text), std::string::npos);
}

// The dump tag is "operation(line)" in a 1024-byte buffer: what does not fit
// is cut, the line number first.
TEST_F(TAVErrorTest, DumpTagIsOperationAndLineCutToItsBuffer)
{
    struct Case {
        std::string operation;
        int32_t line;
        std::string tag;
    } cases[] = {
        {"FetchBackupOptions", 164, "FetchBackupOptions(164)"},
        {"Op", -12, "Op(-12)"},
        {"", 0, "(0)"},
        {std::string(1020, 'n'), 7, std::string(1020, 'n') + "(7)"},
        {std::string(1021, 'n'), 77, std::string(1021, 'n') + "(7"},
        {std::string(5000, 'n'), 7, std::string(1023, 'n')},
    };
    for (const auto& c : cases) {
        Sim().Reset();
        TAVError error(false, c.operation, c.line, "text.", Cause("text."));
        const auto logs = Sim().Logs();
        ASSERT_EQ(logs.size(), 4u);
        for (const auto& line : logs)
            EXPECT_EQ(line.tag, c.tag) << c.operation.size() << " " << c.line;
    }
}

TEST_F(TAVErrorTest, SuccessIsNoError)
{
    // A success is no error, has an empty text, and its Dump writes no log line.
    TAVError ok = TAVError::Success();
    EXPECT_FALSE(ok.IsError());
    EXPECT_EQ(ok.GetErrorStr(), "");
    EXPECT_FALSE(TAVError().IsError());
    ok.Dump();
    EXPECT_TRUE(Sim().Logs().empty());
}

}  // namespace
