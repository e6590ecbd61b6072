/*
 * Holds only the message's destructor, defaulted out of line.
 */
#include "msg/CNSession/kysExecuteRemoteCommandType.h"

namespace CNSession {

kysExecuteRemoteCommandType::~kysExecuteRemoteCommandType() = default;

}  // namespace CNSession
