/*
 * Finds which call of a recorded run to fault, arms the simulation to fail it there, and checks
 * how a run ended against an expected error text.
 */
#include "tests/support/ReadAnswers.h"

#include <algorithm>

namespace readanswer {

int Occurrence(const std::vector<sim::CallRecord>& calls, const sim::CallName& name, const std::string& arg, int which)
{
    int occurrence = 0;
    int matched = 0;
    for (const sim::CallRecord& call : calls) {
        if (call.name != name.str())
            continue;
        // Every call to `name` counts, matching or not, since Fail is given only the name and this
        // position.
        ++occurrence;
        // With calls A(x), A(y), A(x) and `which` 2, the third call is the second match, so 3 is
        // returned.
        if (std::find(call.args.begin(), call.args.end(), arg) != call.args.end() && ++matched == which)
            return occurrence;
    }
    return 0;
}

bool Arm(const std::vector<sim::CallRecord>& calls, const sim::CallName& name, const std::string& arg, long long answer,
         int which)
{
    const int nth = Occurrence(calls, name, arg, which);
    if (nth == 0)
        return false;
    sim::Simulation::Get().Fail(name, nth, answer);
    return true;
}

::testing::AssertionResult EndedAsArmed(const TAVError& err, const char* failure)
{
    if (!failure) {
        if (err.IsError())
            return ::testing::AssertionFailure()
                   << "failed with \"" << err.GetErrorStr() << "\" where it should go through";
        return ::testing::AssertionSuccess();
    }
    if (!err.IsError())
        return ::testing::AssertionFailure() << "went through where it should fail with \"" << failure << "\"";
    // Compares the whole error text, not a part of it.
    if (err.GetErrorStr() != failure)
        return ::testing::AssertionFailure()
               << "failed with \"" << err.GetErrorStr() << "\" where it should fail with \"" << failure << "\"";
    return ::testing::AssertionSuccess();
}

}  // namespace readanswer
