#pragma once

// Where the platform stand-ins keep this installation's identity in the
// configuration registry.
extern const char* const c_platformSection;       // "Base"
extern const char* const c_focusClientNameValue;  // "sClientName"
extern const char* const c_vhHostNameValue;       // "sVarnhubHostName"
extern const char* const c_focusNameValue;        // "sFocusName"

const int c_defaultClientPort = 7010;
const int c_defaultClientSecondPort = 7012;
