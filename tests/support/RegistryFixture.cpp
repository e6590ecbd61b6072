/*
 * For each test, points ORA_REGISTRY_ROOT at a path in the temporary directory (the folder is not
 * made here) and clears the setting afterwards.
 */
#include "tests/support/RegistryFixture.h"

#include <cstdlib>

namespace {
const char* const c_rootSetting = "ORA_REGISTRY_ROOT";
}  // namespace

void RegistryFixture::SetUp()
{
    SimFixture::SetUp();
    m_registryRoot = TempDir() + "/registry";
    setenv(c_rootSetting, m_registryRoot.c_str(), 1);
}

void RegistryFixture::TearDown()
{
    unsetenv(c_rootSetting);
    SimFixture::TearDown();
}
