#pragma once

#include <string>

#include "info/KYPI_PlatformBase.h"

class EvEvent;

// The client installation as the Varnhub server's member.
class KYPI_Dunmere : public KYPI_PlatformBase {
public:
    KYPI_Dunmere();
    // The event object receives the lines of the calls below.
    explicit KYPI_Dunmere(EvEvent* event);
    ~KYPI_Dunmere() override;

    // The job-results directory of the client (this machine's), without a
    // closing "/"; empty when the installation has none.
    std::string getJobResultsDirectory(const std::string& clientName) const;
};
