/*
 * Finds the physical machine's name, then asks for that machine's job-results directory; either
 * one empty answers false.
 */
#include "agent/JobResultsPath.h"

#include "info/KYPI_Dunmere.h"
#include "info/KYPlatformInfo.h"

bool JobResultsPath::Directory(std::string& directory)
{
    const std::string client = KYPlatformInfo().getPhysicalMachine();
    if (client.empty())
        return false;
    // `directory` is overwritten even when the answer is empty.
    directory = KYPI_Dunmere().getJobResultsDirectory(client);
    return !directory.empty();
}
