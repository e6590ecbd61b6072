#pragma once

#include <string>

class CXqError;

// Fills an application-manager caller's error receiver, when it passed one.
void AppMgrSetError(CXqError* err, const char* signature, const std::string& text);
