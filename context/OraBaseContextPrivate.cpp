/*
 * Defaulted constructor and destructor; members take their in-class initial values.
 */
#include "context/OraBaseContextPrivate.h"

OraBaseContextPrivate::OraBaseContextPrivate() = default;

OraBaseContextPrivate::~OraBaseContextPrivate() = default;
