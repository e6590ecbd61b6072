#pragma once

#include "msg/CNMessageBase.h"

namespace CNSession {

// The network library's remote-command start message (9/45).
class kysExecuteRemoteCommandType : public CNMessageBase {
public:
    static const uint32_t c_class = 9;
    static const uint32_t c_number = 45;

    kysExecuteRemoteCommandType() : CNMessageBase(c_class, c_number) {}
    ~kysExecuteRemoteCommandType() override;
};

}  // namespace CNSession
