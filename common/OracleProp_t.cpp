/*
 * Constructs the Oracle properties record and resets it, with the archive-log flag then false.
 */
#include "common/OracleProp_t.h"

namespace {
const char* const kUnknownMode = "UNKNOWN";
}

OracleProp_t::OracleProp_t() : m_oraMode(kUnknownMode), m_archLogMode(true) {}

void OracleProp_t::Reset()
{
    *this = OracleProp_t();
    m_archLogMode = false;
}
