#include <cstdio>
#include <string>
#include <sys/resource.h>

#include "msg/CNMessageBase.h"
#include "msg/CNSession/kysExecuteRemoteCommandType.h"
#include "msg/Tav/OracleInstanceSpecificConnectParameters.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"
#include "util/CXqFile.h"

namespace {

// Check values as generated definitions carry them (top byte = class).
const uint32_t c_cacheCheck = 0x16000707;
const uint32_t c_entryCheck = 0x160006f2;

// A cached-script-like message holding every field kind.
CNMessageBase FullMessage()
{
    CNMessageBase msg(22, 707);
    msg.setstring(1, 1, "-a 2:3 -mhn host1", c_cacheCheck, 0x11);
    msg.setstring(2, 5, "run {\n  backup database;\r\n}\x01 \xff\xfe <&> \"q\"", c_cacheCheck, 0x12);
    msg.setint64(3, 9, INT64_MIN, c_cacheCheck, 0x13);
    msg.setint64(4, 10, INT64_MAX, c_cacheCheck, 0x14);
    msg.setint64list(7, 12, {0, -1, 1LL << 40}, c_cacheCheck, 0x15);
    msg.setstringlist(8, 13, {"", "a b", "\t"}, c_cacheCheck, 0x16);

    CNMessageBase* user = msg.getObject(9, 14, c_cacheCheck, 0x17, true, 20, 0);
    EXPECT_NE(user, nullptr);
    user->setstring(1, 1, "oracle");

    CNMessageList* entries = msg.getlistobject(11, 38, c_cacheCheck, 0x18, true);
    EXPECT_NE(entries, nullptr);
    for (int i = 0; i < 2; ++i) {
        Tav::OracleInstanceSpecificConnectParameters entry;
        entry.setstring(3, 3, "ORCL" + std::to_string(i + 1), c_entryCheck, 0x21);
        CNMessageBase* client = entry.getObject(1, 1, c_entryCheck, 0x22, true, 18, 4);
        client->setint64(0, 0, -(i + 5));
        client->setstring(1, 1, "node" + std::to_string(i + 1));
        entries->push_back(entry);
    }
    return msg;
}

class CNMessageBaseTest : public SimFixture {};

TEST_F(CNMessageBaseTest, EveryFieldKindSurvivesTheRoundTrip)
{
    const CNMessageBase original = FullMessage();
    for (const bool pretty : {false, true}) {
        std::string xml;
        ASSERT_EQ(original.serialize(xml, pretty), 0);
        CNMessageBase copy(22, 707);
        ASSERT_EQ(copy.unserialize(xml), 0) << xml;
        EXPECT_TRUE(copy == original) << xml;

        EXPECT_EQ(copy.getstring(2, 5, c_cacheCheck, 0x12),
                  std::string("run {\n  backup database;\r\n}\x01 \xff\xfe <&> \"q\""));
        EXPECT_EQ(copy.getint64(9, c_cacheCheck, 0x13), INT64_MIN);
        std::vector<int64_t> numbers;
        ASSERT_EQ(copy.getint64list(7, 12, numbers), 0);
        EXPECT_EQ(numbers, (std::vector<int64_t>{0, -1, 1LL << 40}));
        const CNMessageList* entries = copy.getlistobject(11, 38, c_cacheCheck, 0x18);
        ASSERT_NE(entries, nullptr);
        ASSERT_EQ(entries->size(), 2u);
        EXPECT_EQ((*entries)[1].getMessageNumber(), 706u);
        const CNMessageBase* client = (*entries)[1].getObject(1, 1);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->getMessageClass(), 18u);
        EXPECT_EQ(client->getint64(0), -6);
        EXPECT_EQ(copy.getObject(9, 14)->getstring(1, 1), "oracle");
    }
}

// A peer reads a text that XML cannot carry as lower-case hex, two digits a
// byte, and takes either case back.
TEST_F(CNMessageBaseTest, TextXmlCannotCarryTravelsAsLowerCaseHex)
{
    CNMessageBase msg(22, 707);
    msg.setstring(1, 1, "a\x01\xfe\x7f");
    std::string xml;
    ASSERT_EQ(msg.serialize(xml, false), 0);
    EXPECT_NE(xml.find("<string field=\"1\" tag=\"1\" enc=\"hex\">6101fe7f</string>"), std::string::npos) << xml;

    CNMessageBase upper(22, 707);
    ASSERT_EQ(upper.unserialize("<message class=\"22\" number=\"707\"><string field=\"1\" tag=\"1\" "
                                "enc=\"hex\">6101FE7f</string></message>"),
              0);
    EXPECT_EQ(upper.getstring(1, 1), "a\x01\xfe\x7f");
}

TEST_F(CNMessageBaseTest, FileRoundTripThroughCXqFile)
{
    const std::string path = TempDir() + "/OSCLogBackup.xml";
    const CNMessageBase original = FullMessage();
    CXqFile out;
    ASSERT_FALSE(out.Open(path, "w").IsError());
    ASSERT_EQ(original.dumpXmlToFile(out), 0);
    out.Close();

    CXqFile in;
    ASSERT_FALSE(in.Open(path, "r").IsError());
    CNMessageBase read(22, 707);
    ASSERT_EQ(read.readXmlFromFile(in), 0);
    EXPECT_TRUE(read == original);
    EXPECT_EQ(read.getTagID(), c_cacheCheck);
}

TEST_F(CNMessageBaseTest, BadTextFailsAndLeavesTheMessageAlone)
{
    std::string nested;
    for (int i = 0; i < 200; ++i)
        nested += "<object field=\"1\" tag=\"1\"><message class=\"1\" number=\"1\">";
    const std::string deep = "<message class=\"22\" number=\"707\">" + nested + "</message>";
    const std::string cases[] = {
        "",
        "not xml at all",
        "<message class=\"22\" number=\"707\"><string field=\"1\" tag=\"1\">cut",
        "<message class=\"22\" number=\"708\"/>",  // another message
        "<other class=\"22\" number=\"707\"/>",
        "<message class=\"22\"/>",
        "<message class=\"22\" number=\"707\"><int64 field=\"1\" tag=\"1\">12x</int64></message>",
        "<message class=\"22\" number=\"707\"><int64 field=\"1\" tag=\"1\">99999999999999999999</int64></message>",
        "<message class=\"22\" number=\"707\"><float field=\"1\" tag=\"1\">1</float></message>",
        "<message class=\"22\" number=\"707\"><int64 field=\"1\" tag=\"1\">1</int64><int64 field=\"2\" "
        "tag=\"1\">2</int64></message>",
        "<message class=\"22\" number=\"707\"><string field=\"1\" tag=\"1\" enc=\"hex\">zz</string></message>",
        "<message class=\"22\" number=\"707\"><object field=\"1\" tag=\"1\"/></message>",
        "<message class=\"22\" number=\"707\">stray text</message>",
        "<message class=\"22\" number=\"707\"><?run me?></message>",
        "<message class=\"22\" number=\"707\"><string field=\"1\" tag=\"1\">a<b/>c</string></message>",
        "<message class=\"22\" number=\"707\"><string field=\"1\" tag=\"1\" enc=\"base64\">YQ==</string></message>",
        "<message class=\"22\" number=\"707\"><object field=\"1\" tag=\"1\"><message class=\"1\" number=\"1\"/>"
        "<message class=\"1\" number=\"1\"/></object></message>",
        "<message class=\"22\" number=\"707\"><int64s field=\"1\" tag=\"1\"><value>1</value></int64s></message>",
        "<message class=\"22\" number=\"707\"><objects field=\"1\" tag=\"1\"><item>1</item></objects></message>",
        "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<message class=\"22\" number=\"707\"><string field=\"1\" tag=\"1\">&x;</string></message>",
        "<!DOCTYPE m [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><message class=\"22\" number=\"707\">"
        "<string field=\"1\" tag=\"1\">&b;</string></message>",
        deep,
    };
    for (const auto& text : cases) {
        CNMessageBase msg = FullMessage();
        const CNMessageBase before = msg;
        EXPECT_NE(msg.unserialize(text), 0) << text.substr(0, 120);
        EXPECT_TRUE(msg == before);
    }
}

// Messages nested `levels` deep in object fields; the innermost holds a number.
std::string Nested(int levels)
{
    std::string text = "<message class=\"22\" number=\"707\">";
    for (int i = 0; i < levels; ++i)
        text += "<object field=\"1\" tag=\"1\"><message class=\"1\" number=\"1\">";
    text += "<int64 field=\"2\" tag=\"2\">7</int64>";
    for (int i = 0; i < levels; ++i)
        text += "</message></object>";
    return text + "</message>";
}

// A list of `items` numbers: one element for the message, one for the list,
// one per item.
std::string NumberList(size_t items)
{
    std::string text = "<message class=\"22\" number=\"707\"><int64s field=\"1\" tag=\"1\">";
    for (size_t i = 0; i < items; ++i)
        text += "<item>1</item>";
    return text + "</int64s></message>";
}

TEST_F(CNMessageBaseTest, NestingAndElementCountAreBoundedToTheElement)
{
    struct Case {
        const char* name;
        std::string text;
        bool taken;
    } cases[] = {
        {"deepest nesting", Nested(CNMessageBase::c_maxDepth), true},
        {"one level deeper", Nested(CNMessageBase::c_maxDepth + 1), false},
        {"most elements", NumberList(CNMessageBase::c_maxXmlElements - 2), true},
        {"one element more", NumberList(CNMessageBase::c_maxXmlElements - 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CNMessageBase msg(22, 707);
        EXPECT_EQ(msg.unserialize(c.text) == 0, c.taken);
        EXPECT_EQ(msg.isSet(c.taken ? 1 : 0) || msg.isSet(2), c.taken);
    }
}

// AddressSanitizer's redzones and shadow roughly double what each
// allocation costs, so the bound allows for them there.
#if defined(__SANITIZE_ADDRESS__)
const long c_memoryFactor = 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const long c_memoryFactor = 8;
#else
const long c_memoryFactor = 4;
#endif
#else
const long c_memoryFactor = 4;
#endif

// What a hostile text costs while it is read is a small multiple of its
// size, whether it is refused early (elements nested without end) or only at
// a bound (a flat list past the element count).
TEST_F(CNMessageBaseTest, HostileTextCostsASmallMultipleOfItsSize)
{
    const size_t size = 8u << 20;
    struct Case {
        const char* name;
        std::string opening;
        std::string repeated;
    } cases[] = {
        {"elements nested without end", "<message class=\"22\" number=\"707\">", "<a>"},
        {"messages nested without end", "<message class=\"22\" number=\"707\">",
         "<object field=\"1\" tag=\"1\"><message class=\"1\" number=\"1\">"},
        {"texts past the element count", "<message class=\"22\" number=\"707\"><strings field=\"1\" tag=\"1\">",
         "<item>x</item>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult result = RunInChild([&](ChildChannel& say) {
            std::string text = c.opening;
            text.reserve(size + c.repeated.size());
            while (text.size() < size)
                text += c.repeated;
            struct rusage before;
            ::getrusage(RUSAGE_SELF, &before);
            CNMessageBase msg(22, 707);
            const int rc = msg.unserialize(text);
            struct rusage after;
            ::getrusage(RUSAGE_SELF, &after);
            const long grownKiB = after.ru_maxrss - before.ru_maxrss;
            say.Say("rc=" + std::to_string(rc) + " grown KiB=" + std::to_string(grownKiB) + "\n");
            return rc != 0 && grownKiB * 1024 <= c_memoryFactor * static_cast<long>(text.size()) ? 0 : 1;
        });
        EXPECT_TRUE(result.Succeeded()) << result.output;
    }
}

TEST_F(CNMessageBaseTest, MalformedFileFailsCleanly)
{
    const std::string path = TempDir() + "/broken.xml";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("<message class=\"22\" number=\"707\"><string field=\"1\"", f);
    std::fclose(f);
    CXqFile in;
    ASSERT_FALSE(in.Open(path, "r").IsError());
    CNMessageBase msg(22, 707);
    EXPECT_NE(msg.readXmlFromFile(in), 0);
    EXPECT_FALSE(msg.isSet(1));
    EXPECT_NE(msg.readXmlFromFile(static_cast<FILE*>(nullptr)), 0);
}

TEST_F(CNMessageBaseTest, CheckValuesGuardTheFields)
{
    CNMessageBase msg(22, 290);
    // Wrong class in the top byte, or swapped check values: refused.
    EXPECT_NE(msg.setint64(1, 1, 5, 0x15000001, 0x7f0a6), 0);
    EXPECT_NE(msg.setint64(1, 1, 5, 8329382, 384328305), 0);
    EXPECT_FALSE(msg.isSet(1));

    ASSERT_EQ(msg.setint64(1, 1, 5, 384328305, 8329382), 0);
    EXPECT_EQ(msg.getint64(1, 384328305, 8329382), 5);
    EXPECT_EQ(msg.getint64(1), 5);                      // unchecked access
    EXPECT_EQ(msg.getint64(1, 384328305, 1107017), 0);  // another field's check value
    int64_t value = 77;
    EXPECT_NE(msg.getint64ByRef(1, 1, value, 0x16000001, 8329382), 0);  // another message's class check
    EXPECT_EQ(value, 77);
    EXPECT_NE(msg.setint64(1, 1, 6, 384328305, 1107017), 0);
    EXPECT_EQ(msg.getint64(1), 5);
    EXPECT_EQ(msg.getTagID(), 384328305u);
}

TEST_F(CNMessageBaseTest, AbsentFieldsAnswerDefaultsAndLeaveOutValues)
{
    const CNMessageBase msg(22, 273);
    EXPECT_EQ(msg.getint64(4), 0);
    EXPECT_EQ(msg.getstring(2, 5), "");
    std::string text = "preset";
    EXPECT_NE(msg.getstringByRef(2, 5, text), 0);
    EXPECT_EQ(text, "preset");
    EXPECT_EQ(msg.getObject(1, 1), nullptr);
    EXPECT_EQ(msg.getlistobject(2, 5), nullptr);

    CNMessageBase other(22, 273);
    other.setstring(1, 1, "name");
    EXPECT_EQ(other.getlistobject(1, 1, 0, 0, true), nullptr);  // the tag holds a text
    EXPECT_TRUE(other.isSet(1));
    EXPECT_FALSE(other.isSet(2));
    EXPECT_EQ(other.setObjectAccessor(nullptr, 1, 1), 0);
    EXPECT_FALSE(other.isSet(1));
}

TEST_F(CNMessageBaseTest, SetObjectAccessorStoresACopy)
{
    CNMessageBase part(21, 4);
    part.setint64(1, 1, 1);
    CNMessageBase report(21, 117);
    ASSERT_EQ(report.setObjectAccessor(&part, 8, 8), 0);
    part.setint64(1, 1, 2);
    EXPECT_EQ(report.getObject(8, 8)->getint64(1), 1);
    EXPECT_NE(report.setObjectAccessor(&report, 9, 9), 0);
}

TEST_F(CNMessageBaseTest, GeneratedMessagesCarryTheirClassAndCopyOnMove)
{
    CNSession::kysExecuteRemoteCommandType command;
    EXPECT_EQ(command.getMessageClass(), 9u);
    EXPECT_EQ(command.getMessageNumber(), 45u);
    ASSERT_EQ(command.setstring(2, 2, "Kelbrant", 0x09000111, 0x790FDB), 0);

    Tav::OracleInstanceSpecificConnectParameters entry;
    entry.setstring(3, 3, "ORCL1");
    Tav::OracleInstanceSpecificConnectParameters moved(std::move(entry));
    EXPECT_EQ(moved.getstring(3, 3), "ORCL1");
    EXPECT_EQ(entry.getstring(3, 3), "ORCL1");  // the source keeps its fields
    EXPECT_EQ(moved.getMessageNumber(), 706u);

    std::string xml;
    ASSERT_EQ(moved.serialize(xml), 0);
    CNMessageBase wrongKind(9, 45);
    EXPECT_NE(wrongKind.unserialize(xml), 0);
    CNMessageBase untyped;
    EXPECT_EQ(untyped.unserialize(xml), 0);
    EXPECT_EQ(untyped.getMessageNumber(), 706u);
}

}  // namespace
