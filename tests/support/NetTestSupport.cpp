#include "support/NetTestSupport.h"

#include <cstdlib>

#include <sys/stat.h>

namespace {
const char* const c_runDirSetting = "ORA_RUN_DIR";
}  // namespace

void NetFixture::SetUp()
{
    SimFixture::SetUp();
    m_runDir = TempDir() + "/run";
    ASSERT_EQ(mkdir(m_runDir.c_str(), 0700), 0);
    setenv(c_runDirSetting, m_runDir.c_str(), 1);
}

void NetFixture::TearDown()
{
    unsetenv(c_runDirSetting);
    SimFixture::TearDown();
}
