#pragma once

#include <string>

#include "support/SimFixture.h"

// A fresh simulation and a private run directory for the network library's
// service sockets, inside the test's temporary directory.
class NetFixture : public SimFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& RunDir() const { return m_runDir; }

private:
    std::string m_runDir;
};
