/*
 * Runs one session's channels against a control agent peer, each in a forked child. StartPeer
 * forks the peer and blocks until it says "listening". RunSession then runs all the channels at
 * once with RunInChildren and keeps each child's output as its report. It then waits for the peer,
 * checking that the peer succeeded and saw a query from every channel. Starters counts the reports
 * that mark a channel as having started the control agent.
 */
#include "tests/support/ControlAgentSession.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "net/standin/ControlAgentPeer.h"

namespace controlagent {

namespace {
const int c_peerWaitSec = 20;
}  // namespace

std::unique_ptr<ChildProcess> StartPeer(const std::string& service, long long jobId, int queries, uint64_t replyType)
{
    controlpeer::PeerOptions options;
    options.service = service;
    options.jobId = jobId;
    options.queries = queries;
    options.waitSec = c_peerWaitSec;
    options.replyType = replyType;
    // The options are captured by value, so the child's body holds its own copy; the ready
    // callback writes the "listening" that WaitFor below waits for.
    std::unique_ptr<ChildProcess> peer(new ChildProcess(
        [options](ChildChannel& say) {
            return controlpeer::RunPeer(
                options, [&say](const std::string& line) { say.Say(line + "\n"); }, [&say] { say.Say("listening\n"); });
        },
        c_limit));
    EXPECT_TRUE(peer->WaitFor("listening\n"));
    return peer;
}

std::vector<std::string> RunSession(const std::string& service, const std::string& commandId, long long jobId,
                                    const ChildProcess::Body& channel, int channels)
{
    // The peer is told to answer exactly as many queries as there are channels, and it is
    // listening before any channel starts.
    auto peer = StartPeer(service, jobId, channels);
    std::vector<ChildProcess::Body> bodies(channels, channel);
    std::vector<std::string> reports;
    for (const ChildResult& result : RunInChildren(bodies, c_limit)) {
        EXPECT_TRUE(result.Succeeded());
        reports.push_back(result.output);
    }
    const ChildResult served = peer->Wait();
    EXPECT_TRUE(served.Succeeded());
    for (int number = 1; number <= channels; ++number)
        EXPECT_NE(
            served.output.find("query " + commandId + " subclient 5 instance 7 channel " + std::to_string(number)),
            std::string::npos)
            << served.output;
    return reports;
}

int Starters(const std::vector<std::string>& reports)
{
    return static_cast<int>(std::count_if(reports.begin(), reports.end(), [](const std::string& report) {
        return report.find(" started 1 ") != std::string::npos;
    }));
}

}  // namespace controlagent
