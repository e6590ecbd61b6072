#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "index/DBLogBackupData.h"
#include "tests/support/SimFixture.h"

namespace {

class DBLogBackupDataTest : public SimFixture {
protected:
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }
};

// A link planted at the name a temporary file once had is left alone, and so
// is the file it points at.
TEST_F(DBLogBackupDataTest, PlantedLinkAtAGuessableTemporaryNameIsNotFollowed)
{
    const std::string dir = TempDir() + "/meta";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const std::string victim = TempDir() + "/victim";
    std::ofstream(victim) << "keep";
    const std::string guessed = dir + "/StreamMetadata_1.xml.tmp." + std::to_string(::getpid());
    ASSERT_EQ(::symlink(victim.c_str(), guessed.c_str()), 0);

    DBLogBackupDataWriter writer(dir);
    ASSERT_FALSE(writer.writeMetadata("<meta/>", "StreamMetadata_1.xml").IsError());

    EXPECT_EQ(Read(dir + "/StreamMetadata_1.xml"), "<meta/>");
    EXPECT_EQ(Read(victim), "keep");
    struct stat st {};
    ASSERT_EQ(::lstat((dir + "/StreamMetadata_1.xml").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u) << "written for its owner only";
}

}  // namespace
