#pragma once

// The application manager's application type number (22 Oracle, with 2 and 23
// served as Oracle too, 61 and 79 SAP for Oracle, 80 Oracle RAC, 104 MySQL,
// 128 Documentum on Oracle, 135 SAP HANA).
typedef int KYAppType;

// What the application manager answers for an integer property nobody set.
const int KY_DEFAULT_INT_PROP_VALUE = -1;
// What stands in a text property that has no value.
const char* const KY_DEFAULT_STR_PROP_VALUE = "";

const KYAppType KY_APPTYPE_ORACLE = 22;
const KYAppType KY_APPTYPE_ORACLE_OLD = 2;
const KYAppType KY_APPTYPE_ORACLE_ALT = 23;
const KYAppType KY_APPTYPE_SAP_ORACLE = 61;
const KYAppType KY_APPTYPE_SAP_ORACLE_SAPDB = 79;
const KYAppType KY_APPTYPE_ORACLE_RAC = 80;
const KYAppType KY_APPTYPE_MYSQL = 104;
const KYAppType KY_APPTYPE_DOCUMENTUM = 128;
const KYAppType KY_APPTYPE_SAP_HANA = 135;
