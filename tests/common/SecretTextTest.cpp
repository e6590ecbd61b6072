/*
 * Checks that the secret text never leaves its contents behind. An observing allocator counts each
 * released buffer and how many of them still hold the secret, and raw byte scans check the
 * object's own in-place buffer after destruction, shrinking and moves. A plain string grown the
 * same way is the control that shows the observer can see a leak. The last test checks that it
 * still reads, compares and appends like a std::string, including from itself, and how its working
 * buffer settles.
 */
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "common/SecretText.h"
#include "tests/support/ObservingAllocator.h"

namespace {

// Longer than any in-object buffer, so it always lives in allocated storage.
const char* const c_longSecret = "pw-0123456789-abcdefghij-secret";
// Short enough for the in-object buffer of the string.
const char* const c_shortSecret = "pw-short-1";
// Appended twice so that the text outgrows its storage and has to be moved to a new allocation.
const char* const c_longService = "@service-name-long-enough-to-grow";
// Larger than the secrets here, so reserving or asking for a buffer of this size reallocates.
const size_t c_workingBuffer = 1024;

typedef BasicSecretText<ObservingAllocator<char>> Observed;
// The plain string type the secret text stores into, with the same observing allocator, used for
// the control case.
typedef Observed::Storage ObservedPlain;

// Searches the object's raw bytes rather than its contents, so a copy left in an in-object buffer
// is found.
bool Holds(const void* object, size_t size, const char* secret)
{
    const std::string_view bytes(static_cast<const char*>(object), size);
    return bytes.find(secret) != std::string_view::npos;
}

TEST(SecretTextTest, NoReleasedBufferHoldsTheSecret)
{
    struct Case {
        const char* name;
        std::function<void()> run;
        bool released;  // a plain string lets the secret go: the observer sees it
    };
    const std::string secret = c_longSecret;
    // clang-format off
    const Case cases[] = {
        {"destroyed", [&] { Observed s(secret); }, false},
        {"replaced by a longer text", [&] { Observed s(secret); s = secret + secret; s = "x"; }, false},
        {"replaced by a shorter text", [&] { Observed s(secret); s = "x"; }, false},
        {"connect text grown piece by piece",
         [&] { Observed s("sys/"); s += secret; s += c_longService; s += c_longService; }, false},
        {"reserved larger", [&] { Observed s(secret); s.reserve(c_workingBuffer); }, false},
        {"moved into another", [&] { Observed a(secret); Observed b(std::move(a)); }, false},
        {"move-assigned over another", [&] { Observed a(secret); Observed b(std::string(40, 'o')); b = std::move(a); },
         false},
        {"copied and copy-assigned", [&] { Observed a(secret); Observed b(a); Observed c; c = b; }, false},
        {"cleared", [&] { Observed s(secret); s.clear(); }, false},
        {"appended to itself", [&] { Observed s(secret); s += s; }, false},
        {"assigned a part of itself", [&] { Observed s(secret + secret); s.Assign(s.data() + 1, 20); }, false},
        {"used as a working buffer",
         [&] { Observed s; std::memcpy(s.Buffer(c_workingBuffer), secret.data(), secret.size()); s.Settle(); },
         false},
        {"plain string grown piece by piece (the observer's control)",
         [&] { ObservedPlain s("sys/"); s += secret; s += c_longService; s += c_longService; }, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zeroes the counters and sets the text the observer searches for in each released buffer.
        Releases::Reset(secret);
        c.run();
        // Every case releases at least one buffer, so a zero here would mean the observer saw
        // nothing.
        EXPECT_GT(Releases::count, 0);
        // Only the plain string control is expected to release a buffer that still holds the
        // secret.
        if (c.released)
            EXPECT_GT(Releases::holdingSecret, 0);
        else
            EXPECT_EQ(Releases::holdingSecret, 0);
    }
}

TEST(SecretTextTest, TheInObjectBufferIsWipedToo)
{
    // Destroyed in place: the object's own bytes keep no copy.
    alignas(SecretText) unsigned char raw[sizeof(SecretText)];
    // Placement new on a local byte array lets the bytes be read after the destructor, with the
    // storage not reused in between.
    SecretText* text = new (raw) SecretText(c_shortSecret);
    ASSERT_TRUE(Holds(raw, sizeof raw, c_shortSecret));  // held in the object itself
    // The explicit destructor call has to wipe the short text held inside the object.
    text->~SecretText();
    EXPECT_FALSE(Holds(raw, sizeof raw, c_shortSecret));

    // Replaced by a shorter text in the same buffer.
    SecretText replaced(c_shortSecret);
    replaced = "ab";
    EXPECT_EQ(replaced, "ab");
    EXPECT_FALSE(Holds(&replaced, sizeof replaced, c_shortSecret));

    // Moved from, by construction and by assignment.
    SecretText source(c_shortSecret);
    SecretText moved(std::move(source));
    EXPECT_EQ(moved, c_shortSecret);
    EXPECT_FALSE(Holds(&source, sizeof source, c_shortSecret));
    SecretText target("t");
    target = std::move(moved);
    EXPECT_EQ(target, c_shortSecret);
    EXPECT_FALSE(Holds(&moved, sizeof moved, c_shortSecret));

    // A plain string taken over keeps nothing, short or long.
    for (const char* secret : {c_shortSecret, c_longSecret}) {
        SCOPED_TRACE(secret);
        std::string plain = secret;
        // Taking over a plain string leaves it empty, for the short text kept in place and for the
        // long one kept in allocated storage.
        SecretText taken(std::move(plain));
        EXPECT_EQ(taken, secret);
        EXPECT_TRUE(plain.empty());
        EXPECT_FALSE(Holds(&plain, sizeof plain, c_shortSecret));
        std::string again = secret;
        taken = std::move(again);
        EXPECT_EQ(taken, secret);
        EXPECT_FALSE(Holds(&again, sizeof again, c_shortSecret));
    }
}

TEST(SecretTextTest, ReadsLikeTheStringItReplaces)
{
    SecretText connect("sys");
    connect += '/';
    connect += std::string(c_longSecret);
    connect += SecretText("@svc");
    EXPECT_EQ(connect, std::string("sys/") + c_longSecret + "@svc");
    // Size equals strlen of c_str, so after the appends the text is terminated and holds no NUL
    // inside.
    EXPECT_EQ(connect.size(), std::strlen(connect.c_str()));
    EXPECT_EQ(connect[0], 's');
    EXPECT_NE(connect, "sys");
    EXPECT_TRUE(std::string("sys") != SecretText("sy"));

    // A const std::string& parameter takes it as it took the plain field.
    const std::function<size_t(const std::string&)> length = [](const std::string& text) { return text.size(); };
    EXPECT_EQ(length(connect), connect.size());
    // Both calls return the same character pointer, so str() hands back the stored string, not a
    // copy.
    EXPECT_EQ(connect.str().c_str(), connect.c_str());

    SecretText self("abcdefgh");
    // Assigning from its own data: 3 characters from offset 2 of "abcdefgh" give "cde".
    self.Assign(self.data() + 2, 3);
    EXPECT_EQ(self, "cde");
    // Appending itself doubles "cde" to "cdecde".
    self += self;
    EXPECT_EQ(self, "cdecde");

    // A null pointer gives an empty text.
    SecretText empty(static_cast<const char*>(nullptr));
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty, "");

    // The working buffer ends at the first terminator written into it.
    SecretText buffer;
    char* bytes = buffer.Buffer(c_workingBuffer);
    // Buffer sets the size to all 1024 bytes and puts a terminator in the last one.
    ASSERT_EQ(buffer.size(), c_workingBuffer);
    EXPECT_EQ(bytes[c_workingBuffer - 1], '\0');
    std::memcpy(bytes, "plain", 5);
    // Settle shrinks the size to the first terminator after the five copied bytes, leaving
    // "plain".
    buffer.Settle();
    EXPECT_EQ(buffer, "plain");
}

}  // namespace
