/*
 * Records a small call flow through sim::Hit and checks it with sim::CallSequenceIs and the
 * fixture's NextCallsAre. Expected calls use typed values, texts, sim::Hex or sim::anyArg, and are
 * compared with the recorded argument texts after a name filter and a start position. A refusal
 * must report the first differing position, both sequences and the filter. The fixture's look
 * keeps a mark that moves on after each look and restarts after a reset.
 */
#include <string>
#include <vector>

#include "tests/support/SimFixture.h"

// The call-sequence assertion itself, on a toy record: what it accepts, what
// it refuses and what its refusal says.
namespace {

const sim::CallName& c_start = call::KYBkpJobClient::setReferenceTime;
const sim::CallName& c_update = call::KYBkpJobClient::updateInfo;
const sim::CallName& c_done = call::KYBkpJobClient::complete;
const sim::CallName& c_other = call::EvEvent::MajorEvent;
// Keeps only the job client's calls, so the EvEvent call in Flow drops out of every comparison
// made through it.
const sim::CallFilter c_jobClient("KYBkpJobClient::");

class CallSequenceTest : public SimFixture {
protected:
    // A small flow: the reference time, an update, an event, the completion.
    void Flow()
    {
        sim::Hit(c_start, {"1700000000"});
        sim::Hit(c_update, {"false"});
        sim::Hit(c_other, {"0x48000012"});
        sim::Hit(c_done, {"1", "2", "0", "0"});
    }
    static std::string Message(const ::testing::AssertionResult& result) { return result.message(); }
};

TEST_F(CallSequenceTest, AcceptsExactlyTheRecordedSequence)
{
    Flow();
    EXPECT_TRUE(sim::CallSequenceIs(0, c_jobClient, {{c_start, 1700000000}, {c_update, false}, {c_done, 1, 2, 0, 0}}));
    // With an empty filter all four calls count, and values may be given as the recorded texts or
    // through sim::Hex.
    EXPECT_TRUE(sim::CallSequenceIs(
        0, {}, {{c_start, "1700000000"}, {c_update, "false"}, {c_other, sim::Hex(0x48000012)}, {c_done, 1, 2, 0, 0}}));
    // Several filters keep what any of them admits: here the event and the completion only.
    EXPECT_TRUE(sim::CallSequenceIs(0, {"EvEvent::", "KYBkpJobClient::complete"},
                                    {{c_other, "0x48000012"}, {c_done, 1, 2, 0, 0}}));
    // Starting from 2 leaves only the completion among the job client's calls.
    EXPECT_TRUE(sim::CallSequenceIs(2, c_jobClient, {{c_done, 1, 2, 0, 0}}));
    // An argument left open matches any value, the others still count.
    EXPECT_TRUE(sim::CallSequenceIs(0, c_jobClient,
                                    {{c_start, sim::anyArg}, {c_update, false}, {c_done, 1, sim::anyArg, 0, 0}}));
    // A filter nothing matches yields an empty sequence, which an empty expectation accepts.
    EXPECT_TRUE(sim::CallSequenceIs(0, "KYRstJobClient::", {}));
}

TEST_F(CallSequenceTest, RefusesEveryOtherSequenceNamingTheFirstDifference)
{
    Flow();
    // Each case changes the recorded sequence in one way. difference is the part of the message
    // that names where it first breaks, counted from #1 among the filtered calls.
    const struct {
        const char* name;
        std::vector<sim::ExpectedCall> expected;
        const char* difference;
    } cases[] = {
        {"another argument",
         {{c_start, 1700000000}, {c_update, true}, {c_done, 1, 2, 0, 0}},
         "differ at #2:\n  expected: KYBkpJobClient::updateInfo(true)\n"
         "  actual:   KYBkpJobClient::updateInfo(false)\n"},
        {"another order",
         {{c_update, false}, {c_start, 1700000000}, {c_done, 1, 2, 0, 0}},
         "differ at #1:\n  expected: KYBkpJobClient::updateInfo(false)\n"},
        {"a call missing from the record",
         {{c_start, 1700000000}, {c_update, false}, {c_done, 1, 2, 0, 0}, {c_update, false}},
         "differ at #4:\n  expected: KYBkpJobClient::updateInfo(false)\n  actual:   (no more calls)\n"},
        {"a call the test did not expect",
         {{c_start, 1700000000}, {c_update, false}},
         "differ at #3:\n  expected: (no more calls)\n  actual:   KYBkpJobClient::complete(1, 2, 0, 0)\n"},
        {"an argument too few", {{c_start}, {c_update, false}, {c_done, 1, 2, 0, 0}}, "differ at #1:"},
        {"an open argument too few",
         {{c_start, 1700000000}, {c_update, false}, {c_done, sim::anyArg, 2, 0}},
         "differ at #3:\n  expected: KYBkpJobClient::complete(*, 2, 0)\n"},
        {"another argument beside an open one",
         {{c_start, 1700000000}, {c_update, false}, {c_done, sim::anyArg, 3, 0, 0}},
         "differ at #3:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ::testing::AssertionResult result = sim::CallSequenceIs(0, c_jobClient, c.expected);
        ASSERT_FALSE(result);
        EXPECT_NE(Message(result).find(c.difference), std::string::npos) << Message(result);
        // Both sequences are shown whole.
        EXPECT_NE(Message(result).find("actual (3):\n  #1 KYBkpJobClient::setReferenceTime(1700000000)\n"
                                       "  #2 KYBkpJobClient::updateInfo(false)\n"
                                       "  #3 KYBkpJobClient::complete(1, 2, 0, 0)\n"),
                  std::string::npos)
            << Message(result);
        // The refusal also names the filter it applied.
        EXPECT_NE(Message(result).find("(KYBkpJobClient::*)"), std::string::npos) << Message(result);
    }
}

TEST_F(CallSequenceTest, EachLookReadsWhatCameSinceTheLastOne)
{
    sim::Hit(c_start, {"1"});
    // SkipCalls moves the mark past the call already recorded, so the look that follows sees
    // nothing new.
    SkipCalls();
    EXPECT_TRUE(NextCallsAre(c_jobClient, {}));
    Flow();
    // The look covers all of Flow's job client calls, so expecting only the completion fails.
    EXPECT_FALSE(NextCallsAre(c_jobClient, {{c_done, 1, 2, 0, 0}}));
    // The failed look moved on all the same.
    EXPECT_TRUE(NextCallsAre({}));
    sim::Hit(c_update, {"false"});
    EXPECT_TRUE(NextCallsAre({{c_update, false}}));

    // After a reset the next look starts from the beginning of the new record.
    sim::Hit(c_update, {"false"});
    sim::Hit(c_update, {"false"});
    // The two updates before the reset are gone with the record, not left for a later look.
    Sim().Reset();
    sim::Hit(c_done, {"2", "1", "0", "0"});
    EXPECT_TRUE(NextCallsAre({{c_done, 2, 1, 0, 0}}));
}

TEST_F(CallSequenceTest, DroppedRecordsAreNoSequence)
{
    // Four hits against a limit of two drop records, and a log with dropped records refuses even
    // an empty expectation over all calls.
    Sim().SetLogLimit(2);
    Flow();
    const ::testing::AssertionResult result = sim::CallSequenceIs(0, {}, {});
    ASSERT_FALSE(result);
    EXPECT_NE(Message(result).find("dropped records"), std::string::npos) << Message(result);
}

}  // namespace
