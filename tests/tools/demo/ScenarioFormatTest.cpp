#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include <gmock/gmock.h>

#include "sim/SimTaskOptions.h"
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

// The options a scenario may name are those the agent reads: every id of
// the agent's table of task options has its name and kind in the simulated
// server's table, under the block that reads it, and the format's README
// lists that table row for row.
TEST_F(ScenarioFormatTest, TheTaskOptionsByNameAreThoseTheAgentReads)
{
    std::ifstream ids(ORA_TEST_SOURCE_DIR "/../common/TaskOptionIds.h");
    ASSERT_TRUE(ids) << "common/TaskOptionIds.h";
    const std::regex block(R"(^namespace ([a-z]+) \{)");
    const std::regex option(R"(^const uint32_t c_opt([A-Za-z]+) = (0x[0-9a-f]+);)");
    std::string current;
    size_t read = 0;
    std::string line;
    while (std::getline(ids, line)) {
        std::smatch match;
        if (std::regex_search(line, match, block)) {
            current = match[1];
        } else if (std::regex_search(line, match, option)) {
            std::string name = match[1];
            name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
            name = current + "." + name;
            const uint32_t id = static_cast<uint32_t>(std::stoul(match[2], nullptr, 16));
            const sim::KnownOption* known = sim::FindKnownOption(id);
            ASSERT_NE(known, nullptr) << name << " (" << match[2] << ") is not in the simulated server's table";
            EXPECT_EQ(known->name, name);
            ++read;
        }
    }
    EXPECT_EQ(read, sim::KnownOptions().size()) << "the simulated server's table holds options the agent does not read";

    const std::map<sim::OptionKind, std::string> kindWords = {
        {sim::OptionKind::Text, "text"},
        {sim::OptionKind::Flag, "flag"},
        {sim::OptionKind::Int32, "number32"},
        {sim::OptionKind::UInt64, "number64"},
        {sim::OptionKind::Number, "number or empty"},
        {sim::OptionKind::List, "list"},
    };
    std::vector<std::string> listed;
    std::ifstream readme(c_formatReadme);
    const std::regex row(R"(^\| `([a-z]+\.[A-Za-z]+)` \| 0x[0-9a-f]+ \| [a-z0-9 ]+ \|$)");
    while (std::getline(readme, line))
        if (std::regex_search(line, row))
            listed.push_back(line);
    std::vector<std::string> expected;
    for (const sim::KnownOption& known : sim::KnownOptions()) {
        char id[16];
        std::snprintf(id, sizeof id, "0x%08x", known.id);
        expected.push_back("| `" + std::string(known.name) + "` | " + id + " | " + kindWords.at(known.kind) + " |");
    }
    EXPECT_EQ(listed, expected);
}

}  // namespace
