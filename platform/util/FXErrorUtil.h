#pragma once

#include "util/CXqError.h"
#include "util/FXCodeLocation.h"

class FXErrorUtil {
public:
    // An error for an operating-system or product error number at a location,
    // with a printf-style message. Pass texts from outside as "%s" arguments.
    static CXqError ErrorErrNo(const FXCodeLocation& location, int errNo, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
};
