// The rule every list of folders handed to another program keeps: an entry is
// a folder the dynamic loader reads as written. What each agent builds with it
// is in agentshared/EnvironmentTest, what the orabase utility gets in
// agent/OraBaseUtilityTest.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/PathList.h"

namespace {

// The loader replaces "$NAME" when no byte of a name follows it, and
// "${NAME}"; anything else it leaves as written, and so does the rule.
TEST(PathListTest, AnEntryIsAFolderTheLoaderReadsAsWritten)
{
    const struct {
        const char* name;
        std::string folder;
        const char* refused;  // what the refusal names; null: an entry
    } cases[] = {
        {"plain", "/opt/x", nullptr},
        {"closing slash", "/opt/x/", nullptr},
        {"$ and another name", "/opt/$x", nullptr},
        {"$ last", "/opt/x$", nullptr},
        {"a longer name", "/opt/$ORIGINAL", nullptr},
        {"a name going on with _", "/opt/$ORIGIN_2", nullptr},
        {"a name going on with a digit", "/opt/$LIB64", nullptr},
        {"an open brace", "/opt/${LIB/x", nullptr},
        {"another name in braces", "/opt/${LIBX}", nullptr},
        {"lower case", "/opt/$origin", nullptr},
        {"braces without $", "/opt/{ORIGIN}", nullptr},
        {"$ORIGIN last", "/opt/$ORIGIN", "$ORIGIN"},
        {"$ORIGIN before /", "/opt/$ORIGIN/x", "$ORIGIN"},
        {"$ORIGIN before a dot", "/opt/$ORIGIN.x", "$ORIGIN"},
        {"$ after $", "/opt/$$ORIGIN", "$ORIGIN"},
        {"${ORIGIN} before a letter", "/opt/${ORIGIN}x", "$ORIGIN"},
        {"$LIB", "/opt/$LIB", "$LIB"},
        {"${LIB} before a digit", "/opt/${LIB}64", "$LIB"},
        {"$PLATFORM before -", "/opt/$PLATFORM-x", "$PLATFORM"},
        {"${PLATFORM}", "/${PLATFORM}", "$PLATFORM"},
        {"empty", "", "empty"},
        {"relative", "opt/x", "not an absolute path"},
        {"dot first", "./x", "not an absolute path"},
        {"$ORIGIN first", "$ORIGIN/x", "not an absolute path"},
        {"colon", "/a:b", "\":\""},
        {"semicolon", "/a;b", "\";\""},
        {"tab", "/a\tb", "control byte"},
        {"NUL", std::string("/a\0b", 4), "control byte"},
        {"DEL", "/a\x7f", "control byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* const refusal = PathList::Refusal(c.folder);
        EXPECT_EQ(PathList::IsEntry(c.folder), c.refused == nullptr);
        if (c.refused)
            EXPECT_NE(std::string(refusal ? refusal : "").find(c.refused), std::string::npos)
                << (refusal ? refusal : "no refusal");
        else
            EXPECT_EQ(refusal, nullptr) << refusal;
    }
}

// A list is split at both separators, as the loader splits it, and each piece
// is judged alone; what is joined again holds entries only, one ":" apart.
TEST(PathListTest, ListsAreSplitAndJoinedAsTheLoaderReadsThem)
{
    const struct {
        const char* name;
        const char* list;
        std::vector<std::string> entries;
    } cases[] = {
        {"semicolon before a relative folder", "/a;lib:/b", {"/a", "/b"}},
        {"semicolons at either end and doubled", ";/a;;/b;", {"/a", "/b"}},
        {"both separators", "/a:/b;/c", {"/a", "/b", "/c"}},
        {"a piece the loader replaces", "/a:/$ORIGIN;/b:/${LIB}", {"/a", "/b"}},
        {"a $ cut off by a separator", "/a$:ORIGIN;/b$;LIB", {"/a$", "/b$"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathList::Entries(c.list), c.entries);
    }
    EXPECT_EQ(PathList::Join({"/a", "/b;c", "/$LIB", "", "lib", "/d"}), "/a:/d");
}

}  // namespace
