#pragma once

// The stand-in event library's debug level: a DebugLvl line whose level is
// above it is neither formatted nor kept. It starts from the setting
// ORA_DEBUG_LEVEL (StandinSettings::DebugLevel) and returns to it whenever the
// simulation is reset.
namespace evstandin {

int DebugLevel();
void SetDebugLevel(int level);

}  // namespace evstandin
