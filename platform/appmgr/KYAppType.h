#pragma once

// The application manager's application type number (22 Oracle, 61 and 79 SAP
// for Oracle, 80 Oracle RAC, 104 MySQL, 128 Documentum on Oracle, 135 SAP HANA).
typedef int KYAppType;

// What the application manager answers for an integer property nobody set.
const int KY_DEFAULT_INT_PROP_VALUE = -1;
