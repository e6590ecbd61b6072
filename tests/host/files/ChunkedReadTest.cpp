/*
 * Checks that ChunkedRead never passes on more than a byte bound, whether the descriptor is a
 * regular file, whose size is known in advance, or a pipe, whose size is only found by reading.
 * Each hands every piece to a callback and fails with EFBIG and a message naming the source once
 * the content would pass the bound. All fills a string only when the read succeeds and leaves it
 * as it was otherwise. Each case opens its own descriptor and closes it after the read.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "host/files/ChunkedRead.h"
#include "tests/support/SimFixture.h"

namespace {

// More than one piece, less than a pipe holds.
const uint64_t c_maxBytes = 10000;

class ChunkedReadTest : public SimFixture {};

// The bound holds for a file whose size tells it and for one whose size does
// not (a pipe, or a file that grows while it is read).
TEST_F(ChunkedReadTest, ReadsUpToTheBoundAndNoFurther)
{
    const struct {
        const char* what;
        uint64_t size;
        bool throughPipe;
    } cases[] = {
        {"an empty file", 0, false},
        {"exactly as large as allowed", c_maxBytes, false},
        {"one byte more", c_maxBytes + 1, false},
        {"exactly as large as allowed, unsized", c_maxBytes, true},
        {"one byte more, unsized", c_maxBytes + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text(c.size, 'x');
        int fd = -1;
        if (c.throughPipe) {
            int ends[2];
            // The whole text goes in before the read starts, and the write end is closed, so the
            // reader meets end of file right after the content.
            ASSERT_EQ(::pipe(ends), 0);
            ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
            ::close(ends[1]);
            fd = ends[0];
        } else {
            const std::string path = TempDir() + "/file";
            std::ofstream(path, std::ios::trunc) << text;
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
        }
        // The bound is inclusive: 10000 bytes fit, 10001 do not.
        const bool fits = c.size <= c_maxBytes;
        std::string handed;
        std::string refusal;
        errno = 0;
        EXPECT_EQ(ChunkedRead::Each(
                      fd, "name", c_maxBytes, [&handed](const char* piece, size_t size) { handed.append(piece, size); },
                      refusal),
                  fits)
            << refusal;
        ::close(fd);
        if (fits) {
            EXPECT_EQ(handed, text);
            continue;
        }
        // A refusal sets errno to EFBIG and names the source by the name passed in, together with
        // the bound in bytes.
        EXPECT_EQ(errno, EFBIG);
        EXPECT_NE(refusal.find("name is larger than 10000 bytes"), std::string::npos) << refusal;
        EXPECT_LE(handed.size(), c_maxBytes) << "nothing past the bound is handed on";
    }
}

TEST_F(ChunkedReadTest, AllKeepsTheContentUnlessTheReadSucceeds)
{
    const std::string path = TempDir() + "/file";
    std::ofstream(path) << "new";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string content = "preset";
    std::string refusal;
    // With a bound of 2 the three-byte file is refused and content keeps "preset"; the next call
    // on the same descriptor with a bound of 3 still gets the whole "new".
    EXPECT_FALSE(ChunkedRead::All(fd, "name", 2, content, refusal));
    EXPECT_EQ(content, "preset");
    EXPECT_TRUE(ChunkedRead::All(fd, "name", 3, content, refusal)) << refusal;
    EXPECT_EQ(content, "new");
    ::close(fd);
    // After the close the descriptor is no longer valid, so the read fails with EBADF and content
    // keeps what the last successful read gave it.
    EXPECT_FALSE(ChunkedRead::All(fd, "name", 3, content, refusal));
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(content, "new");
}

}  // namespace
