#pragma once

#include <string>

#include "tests/support/SimFixture.h"

// A fresh simulation and a private registry root per test: the registry lives
// in the test's temporary directory and is gone with it.
class RegistryFixture : public SimFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& RegistryRoot() const { return m_registryRoot; }

private:
    std::string m_registryRoot;
};
