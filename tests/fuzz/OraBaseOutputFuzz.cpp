// What the Oracle home's orabase utility prints, as the newer agent takes it
// for ORACLE_BASE. The input is the utility's whole output. The utility is
// the Oracle user's program, so whatever it prints:
// - it names a base exactly when, without the blanks and line ends around
//   it, it is an absolute path shorter than PATH_MAX with no control byte,
//   and the base is then that path byte for byte; otherwise no base, and
//   the reason is said;
// - through the agent, which runs the utility (here one that prints the
//   input), the agent's base and ORACLE_BASE are that path; without one the
//   base is empty, ORACLE_BASE keeps what it held and the refused output is
//   logged only shown; ORACLE_HOME is the home either way. An output longer
//   than one path and its line end is no base at all.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzAgents.h"
#include "FuzzContext.h"
#include "FuzzSupport.h"
#include "agent/OraBaseUtility.h"
#include "common/ShownText.h"
#include "sim/Simulation.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 3 * PATH_MAX;
// The utility's output the agent reads: one path and "\r\n".
const size_t c_mostOutput = PATH_MAX + 1;
const char* const c_blanks = " \t\r\n";
const char* const c_osUser = "nobody";
const char* const c_before = "/before/base";
const char* const c_refusedLine = "Refused the output [";

// The base the output names, by the rule above; empty for none.
std::string Expected(const std::string& output)
{
    const size_t first = output.find_first_not_of(c_blanks);
    if (first == std::string::npos)
        return std::string();
    const std::string path = output.substr(first, output.find_last_not_of(c_blanks) - first + 1);
    if (path[0] != '/' || path.size() >= PATH_MAX)
        return std::string();
    for (const char c : path) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return std::string();
    }
    return path;
}

// Lays out a home whose orabase prints the file `printed`; the Oracle user
// reaches both.
bool LayOutHome(std::string& home, std::string& printed)
{
    const std::string root = fuzz::TempDir();
    home = root + "/oracle";
    printed = root + "/printed";
    const std::string utility = home + "/bin/orabase";
    ::mkdir(home.c_str(), 0755);
    ::mkdir((home + "/bin").c_str(), 0755);
    std::ofstream(utility) << "#!/bin/sh\nexec cat " << printed << "\n";
    std::ofstream(printed) << "";
    return ::chmod(root.c_str(), 0755) == 0 && ::chmod(home.c_str(), 0755) == 0 &&
           ::chmod((home + "/bin").c_str(), 0755) == 0 && ::chmod(utility.c_str(), 0755) == 0 &&
           ::chmod(printed.c_str(), 0644) == 0;
}

void CheckRule(const std::string& output, const std::string& expected)
{
    std::string base = "stale";
    std::string problem;
    const bool taken = OraBaseUtility::BaseOf(output, base, problem);
    Check(taken == !expected.empty());
    Check(base == expected);
    Check(taken == problem.empty());
}

void CheckAgent(const std::string& home, const std::string& output, const std::string& expected)
{
    fuzz::ResetSimulation();
    ::setenv("ORACLE_BASE", c_before, 1);
    fuzz::Agent agent;
    agent.m_context.reset(new fuzz::FuzzContext());
    std::string base = "stale";
    agent.SetOracleBaseEnv(home.c_str(), base, c_osUser);
    const bool read = output.size() <= c_mostOutput;
    const std::string taken = read ? expected : std::string();
    Check(base == taken);
    const char* variable = std::getenv("ORACLE_BASE");
    Check(variable && variable == (taken.empty() ? std::string(c_before) : taken));
    const char* homeVariable = std::getenv("ORACLE_HOME");
    Check(homeVariable && homeVariable == home);
    // A refused output is named, and only in its shown form.
    bool refusedLine = false;
    for (const sim::LogLine& line : sim::Simulation::Get().Logs()) {
        Check(line.text.find('\x1b') == std::string::npos && line.text.find('\0') == std::string::npos);
        // The refusal's own line, not one that quotes an output holding its words.
        refusedLine =
            refusedLine || (line.kind == "Writer" && line.level == -1 && line.text.rfind(c_refusedLine, 0) == 0);
    }
    Check(refusedLine == (read && taken.empty()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string home;
    static std::string printed;
    fuzz::PrepareOnce([] { return fuzz::PrepareAgentClient() && LayOutHome(home, printed); });
    if (size > c_maxInput)
        return 0;
    const std::string output(reinterpret_cast<const char*>(data), size);
    const std::string expected = Expected(output);
    CheckRule(output, expected);

    {
        std::ofstream out(printed, std::ios::binary | std::ios::trunc);
        out.write(output.data(), static_cast<std::streamsize>(output.size()));
        Check(static_cast<bool>(out.flush()));
    }
    CheckAgent(home, output, expected);
    return 0;
}
