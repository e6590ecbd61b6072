/*
 * Tests OwnedTexts, a holder built from entries of a name, a pointer to a text buffer and a secret
 * flag, which frees each held buffer and nulls the caller's pointer. Release reports each freed
 * member's name through a callback, and destruction frees whatever is still held. A secret is
 * wiped before its buffer reaches the allocator, which an observing allocator checks. Replace
 * swaps a held buffer. Two fixture tests then check that a legacy agent destroyed without
 * finalizing logs one delete per owned text, and that an agent with no event set logs through its
 * own event object.
 */
#include <cstring>
#include <string>
#include <vector>

#include "legacy/OwnedTexts.h"
#include "net/CKyNetwork.h"
#include "tests/legacy/LegacyTestSupport.h"
#include "tests/support/ObservingAllocator.h"

namespace {

char* Text(const char* text) { return OwnedTexts::Copy(text); }

TEST(OwnedTexts, ReleaseFreesHeldTextsInOrderOnce)
{
    char* first = Text("one");
    // A null member is skipped: the callback never hears "empty", as the expected list of two
    // names shows.
    char* empty = nullptr;
    char* secret = Text("tiger");
    std::vector<std::string> heard;
    {
        OwnedTexts texts({{"first", &first, false}, {"empty", &empty, false}, {"secret", &secret, true}});
        const auto hear = [&heard](const char* name) { heard.push_back(name); };
        texts.Release(hear);
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(secret, nullptr);
        EXPECT_EQ(heard, (std::vector<std::string>{"first", "secret"}));
        // A second Release finds every pointer already null, so nothing is freed twice and the
        // callback hears no further names; the count stays 2.
        texts.Release(hear);
        EXPECT_EQ(heard.size(), 2u);
    }
}

TEST(OwnedTexts, DestructionFreesWhatIsStillHeld)
{
    // Checked for leaks by the sanitizer build as well.
    char* home = Text("/u01/app/oracle");
    char* password = Text("tiger");
    {
        // No Release is called here; leaving the scope alone must free both buffers and null both
        // pointers.
        OwnedTexts texts({{"home", &home, false}, {"password", &password, true}});
    }
    EXPECT_EQ(home, nullptr);
    EXPECT_EQ(password, nullptr);
}

// Every buffer a holder gives back passes its allocator: a secret's has been
// wiped by then, whether Release or destruction frees it.
TEST(OwnedTexts, NoReleasedBufferHoldsASecret)
{
    // Observed swaps in ObservingAllocator so the test can count each buffer given back and see
    // whether it still held the secret text.
    typedef BasicOwnedTexts<ObservingAllocator<char>> Observed;
    const std::string secret = "sys/tiger-pw-0123456789@orcl";
    struct Case {
        const char* name;
        bool secret;   // the member is marked a secret
        bool release;  // freed by Release, else by destruction
        bool holding;  // the released buffer still holds the text
    };
    const Case cases[] = {
        {"secret freed by Release", true, true, false},
        {"secret freed by destruction", true, false, false},
        {"plain text freed by Release (the observer's control)", false, true, true},
        {"plain text freed by destruction (the observer's control)", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the observer's counts and gives it the text to look for in each freed buffer, so
        // every case starts from zero.
        Releases::Reset(secret);
        char* text = Observed::Copy(secret);
        {
            Observed texts({{"m_oraConnect", &text, c.secret}});
            if (c.release)
                texts.Release([](const char*) {});
        }
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(Releases::count, 1);
        // The plain-text rows expect the text still present, which shows the observer would catch
        // an unwiped buffer; only the secret rows expect zero.
        EXPECT_EQ(Releases::holdingSecret, c.holding ? 1 : 0);
    }
}

TEST(OwnedTexts, ReplaceFreesTheOldTextOnlyWhenItChanges)
{
    char* sid = Text("ORCL1");
    OwnedTexts texts({{"sid", &sid, false}});
    // A fresh copy is a different pointer with the same text, so the old buffer is freed and sid
    // takes the copy, which still reads ORCL1.
    OwnedTexts::Replace(sid, OwnedTexts::Copy(sid));
    EXPECT_STREQ(sid, "ORCL1");
    char* const kept = sid;
    // Passing the pointer already held must not free it, or sid would point at freed memory on the
    // next read.
    OwnedTexts::Replace(sid, kept);
    EXPECT_EQ(sid, kept);
    EXPECT_STREQ(sid, "ORCL1");
    // Replacing with null frees the held text and leaves the member null.
    OwnedTexts::Replace(sid, nullptr);
    EXPECT_EQ(sid, nullptr);
}

class LegacyOwnershipTest : public LegacyFixture {};

TEST_F(LegacyOwnershipTest, DestructionWithoutFinalizeFreesTheOwnedTexts)
{
    {
        // The agent is destroyed at the end of this block without any finalize call. The three
        // delete lines counted below show its destructor frees each owned text once.
        TestLegacyAgent local;
        local.SetEvent(&event);
        local.m_oraHome = OwnedText("/u01/app/oracle");
        local.m_commandID = OwnedText("cmd1");
        local.m_lastArchFName = OwnedText("arch_1_10.arc");
    }
    EXPECT_EQ(LogCount("delete m_oraHome"), 1u);
    EXPECT_EQ(LogCount("delete m_commandID"), 1u);
    EXPECT_EQ(LogCount("delete m_lastArchFName"), 1u);
}

TEST_F(LegacyOwnershipTest, AgentWithoutEventLogsThroughItsOwnEventObject)
{
    TestLegacyAgent fresh;
    // With no event set, Ev hands back the agent's own object, and the same one on each call.
    EvEvent& own = fresh.Ev();
    EXPECT_EQ(&fresh.Ev(), &own);
    own.Debug("LegacyOwnershipTest", "a line before start-up");
    EXPECT_TRUE(Sim().HasLog("a line before start-up"));
    // A cross-check run's requester goes even before start-up, its lines with it.
    fresh.m_backup = OraAgentBase::c_roleCrossCheck;
    fresh.m_kysOA = new CKyNetwork();
    EXPECT_EQ(fresh.DisconnectFromHarrowen(), 0);
    EXPECT_EQ(fresh.m_kysOA, nullptr);
    EXPECT_TRUE(Sim().HasLog("disconnect from Harrowen"));
}

}  // namespace
