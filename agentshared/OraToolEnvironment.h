#pragma once

#include <string>

class EvEvent;

// The environment the agents' Oracle tools run with: the name and value lists
// handed to the Oracle information library, and the variables the agent puts
// into its own process. Both agent classes fill them; what goes in differs.
class OraToolEnvironment {
public:
    // The lists' places.
    enum Index { eHome, eSid, eLibraryPath, eUser, eNlsLang, eTnsAdmin };

    // The name of the place into `names`, or a copy of `value` into `values`;
    // the caller releases each entry with free().
    static void Name(char** names, Index index);
    static void Value(char** values, Index index, const std::string& value);

    // Sets a process variable; false with the failure's text in `failure`.
    static bool Set(const char* name, const char* value, std::string& failure);
    // SQLPATH: the product's home and "/Tavcore"; a failure is only logged.
    static void SetSqlPath(EvEvent& event, const char* tag);
};
