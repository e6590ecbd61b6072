#include <string>

#include <gtest/gtest.h>

#include "common/MakeString.h"
#include "common/TAVError.h"
#include "context/ContextFailure.h"
#include "context/ValueReads.h"
#include "tests/support/SimFixture.h"

namespace {

const char* const c_valueReadsSig = "TAVError Probe::Read()";

// A read through the macro: the failure it returned, or success when it went
// on past the read. `line` is the line of the read.
TAVError ValueReadsProbe(const ValueReads& reads, int answer, int& line)
{
    line = __LINE__ + 1;
    ORA_READ_OR_RETURN(reads, answer, "probe value");
    return TAVError::Success();
}

TAVError ValueReadsProbeOf(const ValueReads& reads, int answer, const char* record, int& line)
{
    line = __LINE__ + 1;
    ORA_READ_OR_RETURN(reads, answer, record, "getOracleSid");
    return TAVError::Success();
}

using ValueReadsTest = SimFixture;

// 0 is a value read, a positive answer one the record does not hold (the
// preset stands); only an answer below 0 is a query that failed.
TEST_F(ValueReadsTest, OnlyAQueryThatFailedEndsTheOperation)
{
    const ValueReads reads("Probe", c_valueReadsSig, ctxfail::c_restoreOption);
    const struct {
        int answer;
        bool fails;
    } cases[] = {{0, false}, {1, false}, {2, false}, {-1, true}, {-1627, true}};
    for (const auto& c : cases) {
        int line = 0;
        EXPECT_EQ(ValueReadsProbe(reads, c.answer, line).IsError(), c.fails) << "answer " << c.answer;
    }
}

// The failure is the one the context always built for a failed read, located
// at the line of the read rather than in the reader.
TEST_F(ValueReadsTest, FailureIsTheReadFailureAtTheLineOfTheRead)
{
    const struct {
        const char* unit;
        const char* record;  // nullptr: the reader's own
        const char* text;
    } cases[] = {
        {ctxfail::c_sourceUnit, nullptr, "Query of restore option [probe value] failed."},
        {ctxfail::c_sourceUnit, ctxfail::c_instanceProperty, "Query of instance property [getOracleSid] failed."},
        {"RacContext", ctxfail::c_subclientOption, "Query of sub-client option [getOracleSid] failed."},
    };
    for (const auto& c : cases) {
        const ValueReads reads("Probe", c_valueReadsSig, ctxfail::c_restoreOption, c.unit);
        int line = 0;
        const TAVError failure =
            c.record ? ValueReadsProbeOf(reads, -1, c.record, line) : ValueReadsProbe(reads, -1, line);
        const TAVError expected = ctxfail::ReadFailedAt(c.unit, "Probe", c_valueReadsSig, line,
                                                        c.record ? c.record : ctxfail::c_restoreOption,
                                                        c.record ? "getOracleSid" : "probe value");
        EXPECT_EQ(failure.GetErrorStr(), c.text);
        EXPECT_EQ(failure.GetLine(), line);
        EXPECT_EQ(failure.GetOperation(), "Probe");
        EXPECT_TRUE(failure.IsSetJPR());
        EXPECT_EQ(failure.GetCauseStr(), expected.GetCauseStr());
        EXPECT_NE(failure.GetCauseStr().find(std::string("(") + c.unit + ":" + std::to_string(line) + ")"),
                  std::string::npos)
            << failure.GetCauseStr();
    }
}

TEST_F(ValueReadsTest, OtherFailuresOfTheOperationAreReportedUnlessAskedNotTo)
{
    const ValueReads reads("Probe", c_valueReadsSig, ctxfail::c_restoreOption);
    for (const bool report : {true, false}) {
        const TAVError failure = reads.Failure(7, ORA_MAKE_STRING("Test Clone SID [%s] is empty", "a\nb"), report);
        const TAVError expected =
            ctxfail::Text(report, "Probe", c_valueReadsSig, 7, ORA_MAKE_STRING("Test Clone SID [%s] is empty", "a\nb"));
        EXPECT_TRUE(failure.IsError());
        EXPECT_EQ(failure.IsSetJPR(), report);
        EXPECT_EQ(failure.GetErrorStr(), "Test Clone SID [a\\x0Ab] is empty.");
        EXPECT_EQ(failure.GetCauseStr(), expected.GetCauseStr());
    }
}

}  // namespace
