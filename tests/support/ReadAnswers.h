#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/TAVError.h"
#include "sim/Simulation.h"

// Reads made to answer as a failed query or as a value that is not set. The
// stand-ins tell the two apart: a property getter or a task option read
// armed with c_failed fails, one armed with c_notSet answers that the record
// or the task does not hold the value, and the caller's preset stands.
namespace readanswer {

const long long c_failed = -1;
const long long c_notSet = 1;

// The 1-based occurrence, among `calls`, of the `which`th call to `name` that
// was made with `arg` among its arguments (an owner id, an option id as
// sim::Hex gives it); 0 when there is none.
int Occurrence(const std::vector<sim::CallRecord>& calls, const sim::CallName& name, const std::string& arg,
               int which = 1);

// Arms that occurrence, as a run like the one that made `calls` will reach it,
// to answer `answer`; false when the clean run made no such call.
bool Arm(const std::vector<sim::CallRecord>& calls, const sim::CallName& name, const std::string& arg, long long answer,
         int which = 1);

// How a run made with one read armed ended, as the tables of "each read failed
// or not set" check it: with `failure` the run failed with that text, without
// it the run went through. Only then does the row check what the run left.
::testing::AssertionResult EndedAsArmed(const TAVError& err, const char* failure);

}  // namespace readanswer
