#pragma once

#include <string>

#include "common/OraExport.h"

// White-space trimming; the result goes into `out`.
ORA_EXPORT void StringTrimLeft(std::string in, std::string& out);
ORA_EXPORT void StringTrimRight(std::string in, std::string& out);
ORA_EXPORT void StringTrim(std::string in, std::string& out);
