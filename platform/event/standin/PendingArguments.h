#pragma once

#include <string>
#include <vector>

class ArgumentInfo;

namespace evstandin {

// Appends an event object's pending arguments to a recorded call's texts and
// clears them: they go with one event or pending reason only.
void TakeArguments(ArgumentInfo& pending, std::vector<std::string>& into);

}  // namespace evstandin
