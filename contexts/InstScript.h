#pragma once

#include <string>

// One on-demand content line split: the instance to back up and the RMAN
// script to run in it.
struct InstScript {
    std::string m_instanceName;
    std::string m_script;
};
