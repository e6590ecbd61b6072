#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jobmgr/KYBkpRequest.h"
#include "jobmgr/KYJobClient.h"
#include "jobmgr/standin/KYBkpRequestInfoImpl.h"
#include "jobmgr/standin/KYJobClientImpl.h"
#include "jobmgr/standin/KYJobReqImpl.h"
#include "tests/support/SimFixture.h"

namespace {

class KYJobClientTest : public SimFixture {};

TEST_F(KYJobClientTest, PendingReasonsAreRecordedWithTheirArguments)
{
    KYJobClient client;
    client << "first"
           << "second";
    std::vector<int64_t> values{1, 2};
    EXPECT_TRUE(client.setPendingCause(0x13000537, &values, false, 300, 0, 0, 0, false, 0, 0, 0, 0));
    EXPECT_EQ(Sim().CallsTo(call::KYJobClient::setPendingCause).at(0).args,
              (std::vector<std::string>{"0x13000537", "[1 2]", "false", "300", "0", "0", "0", "false", "0", "0", "0",
                                        "0", "first", "second"}));
    // The arguments went with that reason only.
    EXPECT_TRUE(client.setPendingCauseAndEvent(0x12000092, 6, 0, false, 300, false, 0, 0, 0, 0));
    EXPECT_EQ(Sim().CallsTo(call::KYJobClient::setPendingCauseAndEvent).at(0).args,
              (std::vector<std::string>{"0x12000092", "6", "0", "false", "300", "false", "0", "0", "0", "0"}));

    Sim().Fail(call::KYJobClient::setPendingCauseAndEvent);
    client << "lost";
    EXPECT_FALSE(client.setPendingCauseAndEvent(0x12000092, 6, 0, false, 300, false, 0, 0, 0, 0));
    EXPECT_EQ(client.PendingArguments().Count(), 0u);
}

TEST_F(KYJobClientTest, TokenIsBoundedAndNeverRecorded)
{
    KYJobClient client;
    const std::string token = "secret-token-value";
    EXPECT_TRUE(KYJobClient::Impl::SetJobManagerToken(client, token.c_str()));
    EXPECT_TRUE(KYJobClient::Impl::HasJobManagerToken(client));
    EXPECT_EQ(std::string(KYJobClient::Impl::JobManagerToken(client)), token);

    client << "arg";
    client.setPendingCause(0x48000097, nullptr, false, 300, 0, 0, 0, false, 0, 0, 0, 0);
    client.updateJobProgress(50);
    for (const auto& call : Sim().Calls())
        EXPECT_EQ(call.ToString().find(token), std::string::npos) << call.ToString();
    for (const auto& line : Sim().Logs())
        EXPECT_EQ(line.text.find(token), std::string::npos) << line.text;

    const std::string tooLong(KYJobClient::Impl::kMaxTokenLength + 1, 't');
    EXPECT_FALSE(KYJobClient::Impl::SetJobManagerToken(client, tooLong.c_str()));
    EXPECT_FALSE(KYJobClient::Impl::HasJobManagerToken(client));
    const std::string longest(KYJobClient::Impl::kMaxTokenLength, 't');
    EXPECT_TRUE(KYJobClient::Impl::SetJobManagerToken(client, longest.c_str()));
    EXPECT_EQ(std::string(KYJobClient::Impl::JobManagerToken(client)).size(), KYJobClient::Impl::kMaxTokenLength);
    EXPECT_TRUE(KYJobClient::Impl::SetJobManagerToken(client, nullptr));
    EXPECT_FALSE(KYJobClient::Impl::HasJobManagerToken(client));
}

TEST_F(KYJobClientTest, BackupRequestStartsEmpty)
{
    KYBkpRequest request;
    EXPECT_EQ(request.getLastError(), 0);
    EXPECT_FALSE(KYJobReq::Impl::HasUserToken(request));
    request.setUserToken("user-token");
    EXPECT_TRUE(KYJobReq::Impl::HasUserToken(request));
    request.RequestInfo().setMType(17);
    EXPECT_EQ(KYBkpRequestInfo::Impl::MType(request.RequestInfo()), 17);
}

}  // namespace
