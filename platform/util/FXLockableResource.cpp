/*
 * Stores the calling thread's 32-bit id as the lock's owner.
 */
#include "util/FXLockableResource.h"

#include "util/FXString.h"

void FXLockableResource::SetLockOwner() { m_owner = GetCurrentThreadId(); }
