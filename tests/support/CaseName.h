#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

// Readable names for table-driven cases that carry a `name` text.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        std::string out;
        for (const char* p = info.param.name; *p; ++p)
            out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return out;
    }
};
