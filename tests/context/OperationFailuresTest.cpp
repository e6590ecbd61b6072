#include <string>

#include <gtest/gtest.h>

#include "common/EvMessageContainer.h"
#include "common/MakeString.h"
#include "common/ShownFormat.h"
#include "common/TAVError.h"
#include "context/ContextFailure.h"
#include "context/OperationFailures.h"
#include "tests/support/SimFixture.h"

namespace {

const char* const c_probeTag = "Probe::Read";
const char* const c_probeSig = "TAVError Probe::Read()";

// Reads as the contexts write them: the failure each returned, or success
// when it went on past the read. `line` is the line the read's call starts
// on; its arguments go on over the next lines, where a compiler could locate
// it too.
// clang-format off
TAVError OperationFailuresProbe(const OperationFailures& op, int answer, int& line)
{
    line = __LINE__ + 1;
    if (TAVError e = op.Read(answer,
                             "probe value");
        e.IsError())
        return e;
    return TAVError::Success();
}

TAVError OperationFailuresProbeOf(const OperationFailures& op, int answer, const char* record, int& line)
{
    line = __LINE__ + 1;
    if (TAVError e = op.Read(
            answer, record,
            "getOracleSid");
        e.IsError())
        return e;
    return TAVError::Success();
}
// clang-format on

// The cause the utility library gives a context's failure: its code, the
// operation's signature and the unit and line it is located at.
std::string ProbeCause(const char* unit, int line, const std::string& text)
{
    return std::string("error 1627 at ") + c_probeSig + " (" + unit + ":" + std::to_string(line) + "): " + text;
}

using OperationFailuresTest = SimFixture;

// 0 is a value read, a positive answer one the record does not hold (the
// preset stands); only an answer below 0 is a query that failed.
TEST_F(OperationFailuresTest, OnlyAQueryThatFailedEndsTheOperation)
{
    const OperationFailures op(c_probeTag, c_probeSig, ctxfail::c_restoreOption);
    const struct {
        int answer;
        bool fails;
    } cases[] = {{0, false}, {1, false}, {2, false}, {-1, true}, {-1627, true}};
    for (const auto& c : cases) {
        int line = 0;
        EXPECT_EQ(OperationFailuresProbe(op, c.answer, line).IsError(), c.fails) << "answer " << c.answer;
    }
}

// A failed read is reported, names its record and what it read, and is
// located at the line its call starts on, whichever compiler built it.
TEST_F(OperationFailuresTest, AFailedReadIsReportedAtTheLineOfTheRead)
{
    const struct {
        const char* unit;
        const char* record;  // nullptr: the operation's own
        const char* text;
    } cases[] = {
        {ctxfail::c_sourceUnit, nullptr, "Query of restore option [probe value] failed."},
        {ctxfail::c_sourceUnit, ctxfail::c_instanceProperty, "Query of instance property [getOracleSid] failed."},
        {"RacContext", ctxfail::c_subclientOption, "Query of sub-client option [getOracleSid] failed."},
    };
    for (const auto& c : cases) {
        const OperationFailures op(c_probeTag, c_probeSig, ctxfail::c_restoreOption, c.unit);
        int line = 0;
        const TAVError failure =
            c.record ? OperationFailuresProbeOf(op, -1, c.record, line) : OperationFailuresProbe(op, -1, line);
        EXPECT_EQ(failure.GetErrorStr(), c.text);
        EXPECT_EQ(failure.GetLine(), line);
        EXPECT_EQ(failure.GetOperation(), "Read");
        EXPECT_TRUE(failure.IsSetJPR());
        EXPECT_TRUE(failure.IsAlreadySent());
        EXPECT_EQ(failure.GetCauseStr(), ProbeCause(c.unit, line, c.text));
    }
}

// The operation's name in its failures is its tag behind the last "::".
TEST_F(OperationFailuresTest, TheFailuresNameTheOperationByItsTag)
{
    const struct {
        const char* tag;
        const char* operation;
    } cases[] = {
        {"OraBaseContext::FetchBackupOptions", "FetchBackupOptions"},
        {"::GetLastSyncedBkpJob", "GetLastSyncedBkpJob"},
        {"Outer::Inner::Op", "Op"},
        {"Plain", "Plain"},
    };
    for (const auto& c : cases) {
        const OperationFailures op(c.tag, c_probeSig);
        EXPECT_STREQ(op.Tag(), c.tag);
        EXPECT_STREQ(op.Signature(), c_probeSig);
        EXPECT_STREQ(op.Operation(), c.operation);
        EXPECT_EQ(op.Failure(ORA_MAKE_STRING("x")).GetOperation(), c.operation);
    }
}

// Any other failure: reported or only logged, its text shown, located at the
// line its call starts on.
TEST_F(OperationFailuresTest, OtherFailuresAreReportedUnlessBuiltUnreported)
{
    const OperationFailures op(c_probeTag, c_probeSig, ctxfail::c_restoreOption);
    for (const bool report : {true, false}) {
        int line = 0;
        TAVError failure;
        if (report) {
            // clang-format off
            line = __LINE__ + 1;
            failure = op.Failure(ORA_MAKE_STRING("Test Clone SID [%s] is empty",
                                                 "a\nb"));
            // clang-format on
        } else {
            line = __LINE__ + 1;
            failure = op.Unreported(ORA_MAKE_STRING("Test Clone SID [%s] is empty", "a\nb"));
        }
        EXPECT_TRUE(failure.IsError());
        EXPECT_EQ(failure.IsSetJPR(), report);
        EXPECT_EQ(failure.IsAlreadySent(), report);
        EXPECT_EQ(failure.GetErrorStr(), "Test Clone SID [a\\x0Ab] is empty.");
        EXPECT_EQ(failure.GetLine(), line);
        EXPECT_EQ(failure.GetCauseStr(), ProbeCause(ctxfail::c_sourceUnit, line, "Test Clone SID [a\\x0Ab] is empty."));
    }
}

// A failure that raises an event message keeps its literal as its text and
// cause; only a reported one with a message id is raised.
TEST_F(OperationFailuresTest, AMessageFailureRaisesItsMessageUnlessBuiltUnreported)
{
    const OperationFailures op(c_probeTag, c_probeSig, nullptr, "RacContextNodes");
    EvMessageContainer message;
    message.SetMessageID(0x1200002F, true);
    for (const bool report : {true, false}) {
        int line = 0;
        TAVError failure;
        if (report) {
            line = __LINE__ + 1;
            failure = op.Message(message, "DoReservation failed");
        } else {
            line = __LINE__ + 1;
            failure = op.UnreportedMessage(message, "DoReservation failed");
        }
        EXPECT_EQ(failure.GetMessage().GetMessageID(), 0x1200002F);
        EXPECT_EQ(failure.IsAlreadySent(), report);
        EXPECT_EQ(failure.GetErrorStr(), "DoReservation failed");
        EXPECT_EQ(failure.GetLine(), line);
        EXPECT_EQ(failure.GetCauseStr(), ProbeCause("RacContextNodes", line, "DoReservation failed"));
    }
}

}  // namespace
