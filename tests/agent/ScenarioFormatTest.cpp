#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include <gmock/gmock.h>

#include "sim/Simulation.h"
#include "tests/support/SimFixture.h"
#include "tests/support/WholeJob.h"

namespace {

const char* const c_formatReadme = ORA_TEST_SOURCE_DIR "/../tools/demo/README.md";

// What the format's README describes: each section ("### `[name]`", or
// several on one heading) with the keys of its table rows ("| `key` |"), and
// whether a row stands for names of the scenario's own choosing ("| *name*").
struct Described {
    std::set<std::string> keys;
    bool ownNames = false;
};

std::map<std::string, Described> ReadReadme(const std::string& path)
{
    std::ifstream in(path);
    std::map<std::string, Described> described;
    std::vector<std::string> current;
    const std::regex heading(R"(^#+ )");
    const std::regex section(R"(`\[([a-z]+)\]`)");
    const std::regex keyRow(R"(^\| `([^`]+)` \|)");
    const std::regex ownRow(R"(^\| \*)");
    std::string line;
    while (std::getline(in, line)) {
        if (std::regex_search(line, heading)) {
            current.clear();
            for (std::sregex_iterator it(line.begin(), line.end(), section), end; it != end; ++it) {
                current.push_back((*it)[1]);
                described[current.back()];
            }
            continue;
        }
        std::smatch match;
        for (const std::string& name : current) {
            if (std::regex_search(line, match, keyRow))
                described[name].keys.insert(match[1]);
            else if (std::regex_search(line, ownRow))
                described[name].ownNames = true;
        }
    }
    return described;
}

class ScenarioFormatTest : public SimFixture {};

// Every section and key the loaders know (their own tables) is described in
// the format's README, and the README describes nothing they do not know.
TEST_F(ScenarioFormatTest, TheReadmeDescribesEveryKeyTheLoadersKnow)
{
    // The demo's own section, [localconfig], is registered as the demo does.
    ASSERT_EQ(wholejob::Load({}), "");
    const std::map<std::string, sim::SectionFormat> known = Sim().Formats();
    const std::map<std::string, Described> described = ReadReadme(c_formatReadme);
    ASSERT_FALSE(described.empty()) << c_formatReadme;
    ASSERT_TRUE(known.count("localconfig"));
    for (const auto& section : known) {
        SCOPED_TRACE("[" + section.first + "]");
        const auto found = described.find(section.first);
        ASSERT_NE(found, described.end()) << "not described";
        EXPECT_EQ(found->second.ownNames, section.second.ownNames);
        const std::set<std::string> keys(section.second.keys.begin(), section.second.keys.end());
        for (const std::string& key : keys)
            EXPECT_TRUE(found->second.keys.count(key)) << key << ": not described";
        for (const std::string& key : found->second.keys)
            EXPECT_TRUE(keys.count(key)) << key << ": described, but its loader does not know it";
    }
    for (const auto& section : described)
        EXPECT_TRUE(known.count(section.first)) << "[" << section.first << "]: described, but no loader knows it";
}

// A loader that reads a key outside its table is told at once: the table
// the README is checked against cannot fall behind the loader.
TEST_F(ScenarioFormatTest, AKeyOutsideTheTableIsTheLoadersFault)
{
    const sim::SectionFormat format = {"known"};
    sim::Section section("probe", "formatprobe", 1);
    section.Add("known", "1", 2);
    section.SetFormat(&format);
    section.Text("known");
    section.Text("other");
    EXPECT_THAT(
        section.Errors(true),
        ::testing::ElementsAre("probe:1: [formatprobe] the loader reads other, which its table of keys does not hold"));
}

}  // namespace
