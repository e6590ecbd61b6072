#pragma once

#include <cstdint>

#include "common/RawEventArguments.h"
#include "jobmgr/KYJobClient.h"

// The values a pending reason goes out with on the job client
// (setPendingCause, setPendingCauseAndEvent), wherever the library raises one.
namespace pendingreason {

// The message type of every pending reason.
const EvMessageType c_messageType = 300;
// The severity value the library's pending reasons carry; an error value's
// report passes its own.
const int32_t c_severity = 6;
// The event of a free-text pending reason: the text is its one argument.
const int32_t c_textEvent = 0x48000097;

}  // namespace pendingreason
