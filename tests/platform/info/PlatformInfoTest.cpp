#include <cstring>
#include <string>

#include <gmock/gmock.h>

#include "appmgr/KYClient.h"
#include "info/HostNames.h"
#include "info/KYPI_Dunmere.h"
#include "info/KYPI_Focus.h"
#include "info/KYPlatformInfo.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"
#include "tests/support/RegistryFixture.h"

class PlatformInfoTest : public RegistryFixture {
protected:
    KYPlatformInfo info;
};

TEST_F(PlatformInfoTest, ValuesReadBackWhatWasWrittenAndMissingOnesKeepThePreset)
{
    std::string text = "preset";
    EXPECT_EQ(info.getString("Varnhub", "sSyncOracleRegKeysFromVarnhub", &text), 0);
    EXPECT_EQ(text, "preset");
    EXPECT_NE(info.setString("~Varnhub", "sSyncOracleRegKeysFromVarnhub", "Nope", 1), 0);
    EXPECT_NE(info.getString("Varnhub", "sSyncOracleRegKeysFromVarnhub", &text), 0);
    EXPECT_EQ(text, "N");  // only the given length is written

    // A failed write answers 0 and leaves the stored value.
    Sim().Fail(call::KYPlatformInfo::setString);
    EXPECT_EQ(info.setString("Varnhub", "sSyncOracleRegKeysFromVarnhub", "Y", 1), 0);
    EXPECT_NE(info.getString("Varnhub", "sSyncOracleRegKeysFromVarnhub", &text), 0);
    EXPECT_EQ(text, "N");
    EXPECT_EQ(Sim().CallsTo(call::KYPlatformInfo::setString).back().args,
              (std::vector<std::string>{"Varnhub", "sSyncOracleRegKeysFromVarnhub"}));

    uint64_t number = 1;
    EXPECT_EQ(info.getNumber("OracleAgent", "nDisableKYSessionServerMode", number), 0);
    EXPECT_EQ(number, 1u);
    struct Case {
        const char* stored;
        bool read;
        uint64_t value;
    } cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"18446744073709551615", true, UINT64_MAX},
        {"", false, 7},
        {"x1", false, 7},
        {"-3", false, 7},
        // strtoull skips the blank and negates: 2^64 - 5.
        {" -5", false, 7},
        {"\t-5", false, 7},
        {" 5", false, 7},
        {"5 ", false, 7},
        {"+5", false, 7},
        {"18446744073709551616", false, 7},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(RegistryStore::Write("OracleAgent", "nValue", c.stored));
        uint64_t value = 7;
        EXPECT_EQ(info.getNumber("OracleAgent", "nValue", value) != 0, c.read) << c.stored;
        EXPECT_EQ(value, c.value) << c.stored;
    }
}

TEST_F(PlatformInfoTest, VarnhubHostNameIsCutToTheBuffer)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_NE(info.getDunmereVHHostName(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(KYPI_Dunmere().getVarnhubHostName(), nullptr);

    ASSERT_TRUE(RegistryStore::Write("Base", "sVarnhubHostName", "vh.example.com"));
    EXPECT_EQ(info.getDunmereVHHostName(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "vh.exam");
    KYPI_Dunmere dunmere;
    ASSERT_NE(dunmere.getVarnhubHostName(), nullptr);
    EXPECT_STREQ(dunmere.getVarnhubHostName(), "vh.example.com");
}

TEST_F(PlatformInfoTest, FocusClientNameIsEmptyUntilConfigured)
{
    EXPECT_EQ(KYPI_Focus::getFocusClientName(true), "");
    EXPECT_EQ(GetLocalHostMangledName(), "");
    ASSERT_TRUE(RegistryStore::Write("Base", "sClientName", "local1"));
    EXPECT_EQ(KYPI_Focus::getFocusClientName(true), "local1");
    EXPECT_EQ(GetLocalHostMangledName(), "local1*" + info.getPhysicalMachine() + "*7010*7012");
}

TEST_F(PlatformInfoTest, MangledNamesOfClientsRoundTrip)
{
    ASSERT_TRUE(RegistryStore::Write("Base", "sClientName", "local1"));
    sim::AppMgr().AddClient(1, "local1", "local1.example.com");
    sim::AppMgr().AddClient(2, "node2", "node2.example.com").secondPort = 7110;

    struct Case {
        const char* name;
        const char* mangled;
    } cases[] = {
        {"", "local1*local1.example.com*7010*7012"},
        {"node2", "node2*node2.example.com*7010*7110"},
        {"node2.example.com", "node2*node2.example.com*7010*7110"},
        {"node2*node2.example.com*7010*7110", "node2*node2.example.com*7010*7110"},
        {"unknown", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertCtrlClientToMangledName(c.name, nullptr), c.mangled) << c.name;
    EXPECT_EQ(GetLocalHostMangledName(), ConvertCtrlClientToMangledName("", nullptr));

    std::string host, client;
    int port = 0, second = 0;
    EXPECT_EQ(DemangleHostName("node2*node2.example.com*7010*7110", host, client, port, second), 0);
    EXPECT_EQ(client, "node2");
    EXPECT_EQ(host, "node2.example.com");
    EXPECT_EQ(second, 7110);
    client = "keep";
    EXPECT_NE(DemangleHostName("node2.example.com", host, client, port, second), 0);
    EXPECT_EQ(client, "keep");

    std::string mangled = "preset";
    EXPECT_EQ(OraGetMangledHostName("node2", mangled), 0);
    EXPECT_EQ(mangled, "node2*node2.example.com*7010*7110");
    mangled = "preset";
    EXPECT_NE(OraGetMangledHostName("", mangled), 0);
    EXPECT_NE(OraGetMangledHostName("unknown", mangled), 0);
    EXPECT_EQ(mangled, "preset");
    KYClient byId(2);
    EXPECT_EQ(OraGetMangledHostName("", mangled, &byId), 0);
    EXPECT_EQ(mangled, "node2*node2.example.com*7010*7110");

    std::string mine;
    info.getClientHostNameMangled("local1.example.com", mine);
    EXPECT_EQ(mine, "local1*local1.example.com*7010*7012");
}

TEST_F(PlatformInfoTest, HostNameOfAClient)
{
    sim::AppMgr().AddClient(2, "node2", "node2.example.com");
    std::string host = "preset";
    EXPECT_EQ(GetHostName("node2", host), 0);
    EXPECT_EQ(host, "node2.example.com");
    host = "preset";
    EXPECT_NE(GetHostName("other", host), 0);
    EXPECT_EQ(host, "preset");
    ASSERT_TRUE(RegistryStore::Write("Base", "sClientName", "local1"));
    EXPECT_EQ(GetHostName("local1", host), 0);
    EXPECT_EQ(host, info.getPhysicalMachine());
    Sim().Fail(call::GetHostName);
    EXPECT_NE(GetHostName("node2", host), 0);
}
