/*
 * Folds one redirected-path entry into the caller's accumulator: the entry's flag bits, whether
 * its destination lies on ASM, and whether it has no flags at all.
 */
#include "context/DBPathsListSearch.h"

#include <cstdint>
#include <string>

#include "tav/OracleDB2DatafilePath.h"

void DBPathsListSearch::operator()(const CNMessageBase& entry)
{
    typedef Tav::OracleDB2DatafilePath P;
    const int32_t flags = static_cast<int32_t>(entry.getint64(P::c_flagsTag, P::c_classCheck, P::c_flagsCheck));
    m_flags |= static_cast<unsigned long long>(static_cast<long long>(flags));
    std::string destination;
    entry.getstringByRef(P::c_destPathField, P::c_destPathTag, destination, P::c_classCheck, P::c_destPathCheck);
    // A destination beginning with '+', such as "+DATA/x.dbf", is taken as lying on ASM.
    if (!destination.empty() && destination[0] == '+')
        m_flags |= c_asmDestination;
    // Tested on the narrowed 32-bit value, so a zero flag field marks the entry even when other
    // entries set bits.
    if (flags == 0)
        m_flags |= c_noPathFlags;
}
