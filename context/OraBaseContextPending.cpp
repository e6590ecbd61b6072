#include "context/OraBaseContext.h"

#include "common/MakeString.h"
#include "context/ContextFailure.h"
#include "event/EvEvent.h"

// Steps of the base context that this library does not carry yet: the client
// command line and the cached OSC script. Each answers openly that it is not
// there.
TAVError OraBaseContext::FillCommandLineArgs()
{
    return ctxfail::Text(false, "FillCommandLineArgs", "TAVError OraBaseContext::FillCommandLineArgs()", __LINE__,
                         MakeString("The client command line is not available in this agent library"));
}

int OraBaseContext::PopulateContextFromOSCBackupCache()
{
    Ev().Debug("OraBaseContext::PopulateContextFromOSCBackupCache", "no OSC cache in this agent library");
    return -1;
}

int OraBaseContext::PopulateOSCBackupCacheFromContext(const std::string& rmanScript)
{
    (void)rmanScript;
    Ev().Debug("OraBaseContext::PopulateOSCBackupCacheFromContext", "no OSC cache in this agent library");
    return -1;
}

int OraBaseContext::PopulateOSCSubclient()
{
    Ev().Debug("OraBaseContext::PopulateOSCSubclient", "no OSC cache in this agent library");
    return -1;
}
