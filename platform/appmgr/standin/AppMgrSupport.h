#pragma once

#include <string>

class CXqError;

// Fills an application-manager caller's error receiver, when it passed one.
void AppMgrSetError(CXqError* err, const char* signature, const std::string& text);
// An adapter's failure: keeps the text as the adapter's error text and fills
// the caller's error receiver, when it passed one.
void AppMgrSetAdapterError(std::string& errorText, CXqError* err, const std::string& text);
// What an adapter armed to fail answers: the armed answer when it is a
// failure the adapter can answer (below 0), otherwise -1.
int AppMgrFailedAnswer(long long armed);
