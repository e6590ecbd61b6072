#pragma once

#include <chrono>
#include <functional>
#include <string>

// How long a test waits for what another thread or process is about to do:
// ample on a loaded machine, well inside a test's time limit, so that a
// regression fails naming the wait instead of hanging the run.
constexpr std::chrono::milliseconds c_testWaitLimit{30000};

// Looks at `done` until it holds or `limit` has passed, yielding the CPU
// between looks; true when it held. Reports nothing: for helpers that answer
// for themselves.
bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// As PollUntil; a wait that runs out fails the test, saying what it waited for.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit, const std::string& what);
