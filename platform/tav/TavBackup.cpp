/*
 * Answers the database agents' configuration-value and phase-skip requests from sim::AppMgr()
 * state, filling reply fields of the caller's message in place. Each method first reports its call
 * and arguments to sim::Hit; on a hit it returns the armed code instead. fetchRegKeys records
 * every asked name with the app manager before answering, and an answer set there replaces the
 * looked-up entries wholesale.
 */
#include "tav/TavBackup.h"

#include <string>
#include <utility>
#include <vector>

#include "sim/SimAppManager.h"
#include "sim/Simulation.h"
#include "tav/OraBkpPhaseCheck.h"
#include "tav/RegKey.h"
#include "tav/RegKeyList.h"

using Tav::OraBkpPhaseCheck;
using Tav::RegKey;
using Tav::RegKeyList;

int TavBackup::fetchRegKeys(uint32_t appType, int64_t jobId, Tav::RegKeyList& keys)
{
    // If Hit leaves armed at -1 the result is -1, and an armed 0 is also turned into -1, so a hit
    // never returns 0.
    long long armed = -1;
    if (sim::Hit(sim::call::TavBackup::fetchRegKeys, {std::to_string(appType), std::to_string(jobId)}, &armed))
        return armed != 0 ? static_cast<int>(armed) : -1;
    // A missing list counts as an empty request: no names are recorded and, unless an answer is
    // set, an empty list is written back.
    const CNMessageList* asked = keys.getlistobject(RegKeyList::c_keysField, RegKeyList::c_keysTag,
                                                    RegKeyList::c_classCheck, RegKeyList::c_keysCheck);
    CNMessageList answer;
    std::vector<std::string> namesAsked;
    if (asked) {
        const auto& values = sim::AppMgr().TuningValues();
        for (const CNMessageBase& key : *asked) {
            const std::string name =
                key.getstring(RegKey::c_nameField, RegKey::c_nameTag, RegKey::c_classCheck, RegKey::c_nameCheck);
            // Every name is recorded, duplicates and names later dropped included, before the
            // lookup.
            namesAsked.push_back(name);
            auto it = values.find(name);
            // A name without a value is still answered when TuningNameOnly flags it, as an entry
            // holding only the name; unflagged unknown names are dropped.
            if (it == values.end() && !sim::AppMgr().TuningNameOnly(name))
                continue;  // the server holds nothing under that name
            RegKey entry;
            entry.setstring(RegKey::c_nameField, RegKey::c_nameTag, name, RegKey::c_classCheck, RegKey::c_nameCheck);
            if (it != values.end())
                entry.setstring(RegKey::c_valueField, RegKey::c_valueTag, it->second, RegKey::c_classCheck,
                                RegKey::c_valueCheck);
            answer.push_back(entry);
        }
    }
    sim::AppMgr().SetTuningNamesAsked(std::move(namesAsked));
    // A set answer discards the looked-up entries, so its pairs are the whole reply whatever names
    // were asked.
    if (sim::AppMgr().TuningAnswerSet()) {
        answer.clear();
        for (const auto& given : sim::AppMgr().GetTuningAnswer()) {
            RegKey entry;
            entry.setstring(RegKey::c_nameField, RegKey::c_nameTag, given.first, RegKey::c_classCheck,
                            RegKey::c_nameCheck);
            entry.setstring(RegKey::c_valueField, RegKey::c_valueTag, given.second, RegKey::c_classCheck,
                            RegKey::c_valueCheck);
            answer.push_back(entry);
        }
    }
    // Writing the list replaces the request's entries in field 2; a failed write returns -1 after
    // the names were already recorded.
    if (keys.setlistobject(RegKeyList::c_keysField, RegKeyList::c_keysTag, answer, RegKeyList::c_classCheck,
                           RegKeyList::c_keysCheck) != 0)
        return -1;
    return 0;
}

int TavBackup::checkOraPhaseSkip(uint32_t appType, int64_t jobId, Tav::OraBkpPhaseCheck& check)
{
    typedef OraBkpPhaseCheck M;
    int64_t phase = 0;
    // The phase is read before the Hit so it can be reported; a missing phase reports 0 and fails
    // only once the Hit check has passed.
    const bool hasPhase =
        check.getint64ByRef(M::c_phaseField, M::c_phaseTag, phase, M::c_classCheck, M::c_phaseCheck) == 0;
    long long armed = -1;
    if (sim::Hit(sim::call::TavBackup::checkOraPhaseSkip,
                 {std::to_string(appType), std::to_string(jobId), std::to_string(phase),
                  std::to_string(check.getint64(M::c_subclientTag, M::c_classCheck, M::c_subclientCheck)),
                  std::to_string(check.getint64(M::c_jobTag, M::c_classCheck, M::c_jobCheck)),
                  std::to_string(check.getint64(M::c_instanceTag, M::c_classCheck, M::c_instanceCheck)),
                  std::to_string(check.getint64(M::c_kindTag, M::c_classCheck, M::c_kindCheck))},
                 &armed))
        return armed != 0 ? static_cast<int>(armed) : -1;
    if (!hasPhase)
        return -1;
    // The skip value for the phase comes from PhaseSkip; only a failed write of field 6 gives -1.
    return check.setint64(M::c_skipField, M::c_skipTag, sim::AppMgr().PhaseSkip(static_cast<int>(phase)),
                          M::c_classCheck, M::c_skipCheck) == 0
               ? 0
               : -1;
}
