// A process that loads the agent and platform libraries and does nothing: the
// floor against which the benchmark holds the demo agent's job.
#include "agent/OraAgentBase20.h"

int main()
{
    // Referring to the library keeps it among the libraries the process loads.
    return sap_backup_filename[0] == '\0' ? 0 : 1;
}
