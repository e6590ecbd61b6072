/*
 * Holds the one answer the simulated remote-command service gives to a control-agent start
 * request. It is created on first use and restored to a default-constructed answer whenever the
 * simulation resets.
 */
#include "sim/SimControlAgent.h"

#include "sim/Simulation.h"

namespace sim {

namespace {

ControlAgentStartAnswer& StartAnswer()
{
    static ControlAgentStartAnswer* answer = [] {
        ControlAgentStartAnswer* made = new ControlAgentStartAnswer();  // never destroyed: its hook stays registered
        // The hook assigns a fresh default answer, so type returns to 0 and the text is emptied.
        Simulation::Get().RegisterReset([made] { *made = ControlAgentStartAnswer(); });
        return made;
    }();
    return *answer;
}

}  // namespace

void SetControlAgentStartAnswer(const ControlAgentStartAnswer& answer) { StartAnswer() = answer; }

const ControlAgentStartAnswer& GetControlAgentStartAnswer() { return StartAnswer(); }

}  // namespace sim
