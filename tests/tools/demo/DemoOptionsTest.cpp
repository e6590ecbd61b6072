#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tools/demo/DemoOptions.h"

namespace {

// The folder --home names is taken as the system reaches it: a ".." part,
// which the system takes through whatever link comes before it, is refused
// rather than tidied away as text; what tidying leaves the same ("." and a
// doubled or closing "/") is tidied.
TEST(DemoOptionsTest, AHomeIsTakenAsTheSystemReachesIt)
{
    const std::string cwd = std::filesystem::current_path().string();
    const std::string climbs = "climbs out of a folder";
    struct Case {
        const char* home;
        std::string refusal;  // a part of it; empty: taken as `taken`
        std::string taken;
    } cases[] = {
        {"w/far/../home", climbs, ""},
        {"/w/far/../home", climbs, ""},
        {"../home", climbs, ""},
        {"w/..", climbs, ""},
        {"w/../", climbs, ""},
        {"w/./home", "", cwd + "/w/home"},
        {"/w//home/.", "", "/w/home"},
        {"w..x/home", "", cwd + "/w..x/home"},
        {"h/", "", cwd + "/h"},
        {"/w/home//", "", "/w/home"},
        {"/", "", "/"},
        {"//.", "", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        std::vector<std::string> words = {"ora_demo_agent", "demo.scenario", "backup", demoagent::c_homeOption, c.home};
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(&word[0]);
        demoagent::Options options;
        const std::string wrong = demoagent::ParseOptions(static_cast<int>(argv.size()), argv.data(), options);
        if (c.refusal.empty()) {
            EXPECT_EQ(wrong, "");
            EXPECT_EQ(options.home, c.taken);
        } else {
            EXPECT_THAT(wrong, ::testing::HasSubstr(c.refusal));
            EXPECT_THAT(wrong, ::testing::HasSubstr(c.home));
        }
    }
}

}  // namespace
