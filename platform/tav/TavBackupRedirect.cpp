/*
 * Answers a restore job's redirected-datafile request from the job's record in
 * sim::RedirectPaths(), writing an optional error code and one OracleDB2DatafilePath entry per
 * recorded path into the caller's message.
 */
#include "tav/TavBackup.h"

#include "sim/CallNames.h"
#include "sim/SimRedirectPaths.h"
#include "sim/Simulation.h"
#include "tav/OracleDB2DatabasePaths.h"
#include "tav/OracleDB2DatafilePath.h"

int TavBackup::getOracleDB2RedirectRestorePaths(uint32_t appType, int64_t jobId, Tav::OracleDB2DatabasePaths& paths,
                                                int64_t reserved)
{
    long long armed = -1;
    if (sim::Hit(sim::call::TavBackup::getOracleDB2RedirectRestorePaths,
                 {std::to_string(appType), std::to_string(jobId)}, &armed))
        return armed != 0 ? static_cast<int>(armed) : -1;
    typedef Tav::OracleDB2DatabasePaths M;
    typedef Tav::OracleDB2DatafilePath P;
    const sim::SimRedirectJob* job = sim::RedirectPaths().FindJob(jobId);
    // The error code is written independently of the list, so one answer can carry both an error
    // and paths.
    if (job && job->hasError)
        paths.setint64(M::c_errorField, M::c_errorTag, job->error, M::c_classCheck, M::c_errorCheck);
    // A noList job returns success without writing field 4, giving an error-only answer.
    if (job && job->noList)
        return 0;
    CNMessageList entries;
    // An unknown job writes an empty list and still returns 0.
    if (job) {
        for (const sim::SimRedirectPath& p : job->paths) {
            P entry;
            entry.setint64(P::c_flagsField, P::c_flagsTag, p.flags, P::c_classCheck, P::c_flagsCheck);
            entry.setstring(P::c_destPathField, P::c_destPathTag, p.path, P::c_classCheck, P::c_destPathCheck);
            entries.push_back(entry);
        }
    }
    return paths.setlistobject(M::c_pathsField, M::c_pathsTag, entries, M::c_classCheck, M::c_pathsCheck) == 0 ? 0 : -1;
}
