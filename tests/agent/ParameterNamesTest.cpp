#include "support/ParameterNames.h"

TEST(ParameterNames, EveryCaseOfATablePrintsAsText) { ExpectEveryParameterPrintsAsText(); }
