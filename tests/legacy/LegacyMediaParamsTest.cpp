#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "LegacyTestSupport.h"
#include "jobmgr/DataPathOption.h"
#include "tests/support/WaitingFifoWriter.h"

// The media-parameters file names the data path of a job that RMAN started;
// the job manager's refusals of a data path are kept for the executable.
namespace {

// A user id that is not the test's own, for files of another owner.
const uid_t c_otherUid = 65534;

class LegacyMediaParamsTest : public LegacyFixture {
protected:
    std::string Write(const std::string& content)
    {
        const std::string path = TempDir() + "/media.params";
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static std::string Fields(const DataPathOption& dataPath)
    {
        return std::string(dataPath.m_valid ? "valid" : "invalid") + " sp=" + dataPath.m_storagePolicy +
               " qh=" + dataPath.m_dataMover + " lib=" + dataPath.m_library + " dp=" + dataPath.m_drivePool;
    }
};

TEST_F(LegacyMediaParamsTest, Files)
{
    const std::string longValue(1023, 'v');
    struct Case {
        const char* name;
        std::string content;
        std::string fields;
    };
    const Case cases[] = {
        {"all four, trimmed", "[sp]\n  gold \n[quayhost]\n\tqh1\n[library]\nlib1\r\n [drivepool] \ndp1",
         "valid sp=gold qh=qh1 lib=lib1 dp=dp1"},
        {"a later header replaces", "[sp]\ngold\n[sp]\nsilver\n", "valid sp=silver qh= lib= dp="},
        {"header on the last line", "[library]", "invalid sp= qh= lib= dp="},
        {"no sections", "sp=gold\n# [sp]\nstorage policy\n", "invalid sp= qh= lib= dp="},
        {"empty file", "", "invalid sp= qh= lib= dp="},
        {"a value line is not a header", "[sp]\n[library]\nlib1\n", "valid sp=[library] qh= lib= dp="},
        {"headers are exact", "[SP]\ngold\n[sp] x\nsilver\n", "invalid sp= qh= lib= dp="},
        {"longest value", "[sp]\n" + longValue + "\n", "valid sp=" + longValue + " qh= lib= dp="},
        // The rest of an over-long value is no line of its own: "[sp]" there is
        // no header, and the value is not taken cut short.
        {"over-long value", "[library]\nlib1\n[sp]\n" + longValue + "x[sp]\nevil\n", "valid sp= qh= lib=lib1 dp="},
        {"a NUL ends a value", std::string("[sp]\ngold\0evil\n", 15), "valid sp=gold qh= lib= dp="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataPathOption dataPath;
        EXPECT_EQ(agent.ParseMediaParamsInputFile(&dataPath, Write(c.content)), 0);
        EXPECT_EQ(Fields(dataPath), c.fields);
    }
}

TEST_F(LegacyMediaParamsTest, NoFileNoRecord)
{
    DataPathOption dataPath;
    dataPath.m_storagePolicy = "kept";
    EXPECT_EQ(agent.ParseMediaParamsInputFile(&dataPath, ""), 0);
    EXPECT_EQ(Fields(dataPath), "invalid sp=kept qh= lib= dp=");
    EXPECT_EQ(agent.ParseMediaParamsInputFile(&dataPath, TempDir() + "/missing"), -1);
    EXPECT_EQ(Fields(dataPath), "invalid sp=kept qh= lib= dp=");
    EXPECT_EQ(agent.ParseMediaParamsInputFile(nullptr, Write("[sp]\ngold\n")), -1);
}

// The path comes from the RMAN session's settings: only a regular file of
// this user or of root that the path plainly names is read; anything else is
// a file that cannot be opened.
TEST_F(LegacyMediaParamsTest, OnlyAPlainlyNamedFileOfThisUserIsRead)
{
    const struct {
        const char* what;
        std::function<std::string(const std::string& file)> name;
    } cases[] = {
        {"a link to the file",
         [this](const std::string& file) {
             const std::string link = TempDir() + "/link";
             EXPECT_EQ(::symlink(file.c_str(), link.c_str()), 0);
             return link;
         }},
        {"another user's file",
         [](const std::string& file) {
             EXPECT_EQ(::chown(file.c_str(), c_otherUid, static_cast<gid_t>(-1)), 0);
             return file;
         }},
        {"a relative path", [](const std::string&) { return std::string("media.params"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink((TempDir() + "/link").c_str());
        DataPathOption dataPath;
        EXPECT_EQ(agent.ParseMediaParamsInputFile(&dataPath, c.name(Write("[sp]\ngold\n"))), -1);
        EXPECT_EQ(Fields(dataPath), "invalid sp= qh= lib= dp=");
    }

    WaitingFifoWriter writer(TempDir() + "/pipe");
    ASSERT_TRUE(writer.WaitUntilWaiting());
    DataPathOption dataPath;
    EXPECT_EQ(agent.ParseMediaParamsInputFile(&dataPath, TempDir() + "/pipe"), -1);
    EXPECT_TRUE(writer.StillWaiting());
    EXPECT_TRUE(writer.ReleaseNow());
}

TEST_F(LegacyMediaParamsTest, SubmitErrorsOfTheDataPath)
{
    struct Case {
        KYJobSubmitError code;
        const char* lastError;
        const char* text;
    };
    const Case cases[] = {
        {14, "other", "Invalid Storage Policy"},
        {15, nullptr, "Invalid Quayhost"},
        {16, "x", "Invalid Library"},
        {18, "x", "Invalid Drive Pool"},
        {7, "job manager says no", "job manager says no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TestLegacyAgent fresh;
        fresh.SetEvent(&event);
        std::string lastError = c.lastError ? c.lastError : "";
        EXPECT_EQ(fresh.CheckForDataPathRelatedErrors(c.code, c.lastError ? lastError.c_str() : nullptr), 0);
        // The record's text outlives the request's.
        lastError.assign(lastError.size(), '#');
        EXPECT_EQ(fresh.m_ctrlAgentJobErr.m_kind, OraControlAgentCreateJob_t::c_kindMediaParameters);
        EXPECT_EQ(fresh.m_ctrlAgentJobErr.m_errorCode, c.code);
        ASSERT_NE(fresh.m_ctrlAgentJobErr.m_errorText, nullptr);
        EXPECT_STREQ(fresh.m_ctrlAgentJobErr.m_errorText, c.text);
    }
    // Another code without a text leaves the record's text as it was.
    agent.CheckForDataPathRelatedErrors(15, nullptr);
    agent.CheckForDataPathRelatedErrors(9, nullptr);
    EXPECT_EQ(agent.m_ctrlAgentJobErr.m_errorCode, 9);
    EXPECT_STREQ(agent.m_ctrlAgentJobErr.m_errorText, "Invalid Quayhost");
}

}  // namespace
