// Numbers other programs and stored records hold the system to: application
// types, backup attribute bits, levels and job statuses. Each named constant
// stands next to the literal value that the job manager, the application
// manager and the stored job records use; a slip in a constant's one home
// shows here, whatever the tests of its users expect through the name.
#include <cstdint>
#include <iterator>

#include <gtest/gtest.h>

#include "agentshared/JobReports.h"
#include "appmgr/KYAppType.h"
#include "jobmgr/KYBkpJobClient.h"
#include "msg/JobManager/JobInfo.h"

namespace {

struct Named {
    const char* name;
    long long constant;
    long long literal;
};

void ExpectLiterals(const Named* begin, const Named* end)
{
    for (const Named* n = begin; n != end; ++n)
        EXPECT_EQ(n->constant, n->literal) << n->name;
}

#define NAMED(constant, literal) \
    Named { #constant, static_cast < long long>(constant), literal }

TEST(StoredNumbersTest, ApplicationTypes)
{
    const Named types[] = {
        NAMED(KY_APPTYPE_ORACLE, 22),         NAMED(KY_APPTYPE_ORACLE_OLD, 2),        NAMED(KY_APPTYPE_ORACLE_ALT, 23),
        NAMED(KY_APPTYPE_SAP_ORACLE, 61),     NAMED(KY_APPTYPE_SAP_ORACLE_SAPDB, 79), NAMED(KY_APPTYPE_ORACLE_RAC, 80),
        NAMED(KY_APPTYPE_MYSQL, 104),         NAMED(KY_APPTYPE_DOCUMENTUM, 128),      NAMED(KY_APPTYPE_SAP_HANA, 135),
        NAMED(KY_DEFAULT_INT_PROP_VALUE, -1),
    };
    ExpectLiterals(std::begin(types), std::end(types));
}

TEST(StoredNumbersTest, BackupAttributeBitsAndJobFlags)
{
    const Named bits[] = {
        NAMED(JobReports::c_attribDataBackup, 0x1000),
        NAMED(JobReports::c_attribControlFile, 0x10000),
        NAMED(JobManager::JobInfo::c_flagDataBackup, 0x1000),
        NAMED(JobManager::JobInfo::c_flagControlFileOnly, 0x10000),
    };
    ExpectLiterals(std::begin(bits), std::end(bits));
}

TEST(StoredNumbersTest, BackupLevels)
{
    const Named levels[] = {
        NAMED(KYBKPLEVEL_NONE, 0),
        NAMED(KYBKPLEVEL_FULL, 1),
        NAMED(KYBKPLEVEL_INCR, 2),
        NAMED(KYBKPLEVEL_SEL_OFFLINE_FULL, 0x400),
        NAMED(KYBKPLEVEL_SEL_ONLINE_FULL, 0x8000),
    };
    ExpectLiterals(std::begin(levels), std::end(levels));
}

TEST(StoredNumbersTest, JobStatuses)
{
    const Named statuses[] = {
        NAMED(JMSUCCESS, 1),
        NAMED(JMFAILURE, 2),
        NAMED(JobReports::c_statusLikeSuccess3, 3),
        NAMED(JobReports::c_statusLikeSuccess14, 14),
        NAMED(JMSTATUS_FOR_PHASE, 1),
        NAMED(JMSTATUS_FOR_JOB, 2),
    };
    ExpectLiterals(std::begin(statuses), std::end(statuses));
}

TEST(StoredNumbersTest, JobRecordMessage)
{
    using J = JobManager::JobInfo;
    const Named fields[] = {
        NAMED(J::c_class, 21),        NAMED(J::c_number, 47),       NAMED(J::c_startTimeField, 12),
        NAMED(J::c_startTimeTag, 12), NAMED(J::c_endTimeField, 13), NAMED(J::c_endTimeTag, 13),
        NAMED(J::c_flagsField, 16),   NAMED(J::c_flagsTag, 16),
    };
    ExpectLiterals(std::begin(fields), std::end(fields));
}

#undef NAMED

}  // namespace
