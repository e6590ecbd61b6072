/*
 * Checks that each case of a parameterized test table prints as readable text.
 */
#include "tests/support/ParameterNames.h"

TEST(ParameterNames, EveryCaseOfATablePrintsAsText) { ExpectEveryParameterPrintsAsText(); }
