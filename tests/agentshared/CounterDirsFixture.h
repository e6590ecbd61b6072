#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>

// `Base` with the lock and temporary directories a job's channel counter
// lives in, in the test's own folder.
template <class Base>
class CounterDirsFixture : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        setenv("ORA_LOCK_DIR", (this->TempDir() + "/locks").c_str(), 1);
        ::mkdir((this->TempDir() + "/temp").c_str(), 0700);
    }
    void TearDown() override
    {
        unsetenv("ORA_LOCK_DIR");
        Base::TearDown();
    }
};
