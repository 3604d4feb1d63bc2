// Which signals the end-of-session handlers take, and when the system's own
// handling comes back.

#include "platform/terminationsignals.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

enum class Disposition { Default, Ignored, Ours };

Disposition disposition(int sig)
{
    struct sigaction now = {};
    sigaction(sig, nullptr, &now);
    return now.sa_handler == SIG_DFL ? Disposition::Default
           : now.sa_handler == SIG_IGN ? Disposition::Ignored
                                       : Disposition::Ours;
}

TEST(TerminationSignals, ASecondSignalOfTheSameKindEndsTheProcessTheOthersStayOurs)
{
    int reported = 0;
    {
        tw::TerminationSignals endSignals;
        QObject::connect(&endSignals, &tw::TerminationSignals::terminationRequested, &endSignals,
                         [&](int sig) { reported = sig; });
        for (int sig : {SIGTERM, SIGHUP, SIGINT})
            EXPECT_EQ(disposition(sig), Disposition::Ours) << sig;
        ASSERT_EQ(::raise(SIGTERM), 0);
        // Already before the event loop has seen it: a stuck loop does not
        // make the process unkillable by a second SIGTERM.
        EXPECT_EQ(disposition(SIGTERM), Disposition::Default);
        ASSERT_TRUE(twtest::waitUntil([&] { return reported != 0; }));
        EXPECT_EQ(reported, SIGTERM);
        // At logout SIGHUP follows SIGTERM at once: it must not end the
        // process while the documents are being saved.
        EXPECT_EQ(disposition(SIGHUP), Disposition::Ours);
        EXPECT_EQ(disposition(SIGINT), Disposition::Ours);
        ASSERT_EQ(::raise(SIGHUP), 0);
        twtest::waitUntil([] { return false; }, std::chrono::milliseconds(30));
        EXPECT_EQ(reported, SIGTERM);  // reported once
    }
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        EXPECT_EQ(disposition(sig), Disposition::Default) << sig;
}

TEST(TerminationSignals, ASignalIgnoredFromTheStartStaysIgnored)
{
    // As under nohup: hanging up is not the end.
    std::signal(SIGHUP, SIG_IGN);
    int reported = 0;
    {
        tw::TerminationSignals endSignals;
        QObject::connect(&endSignals, &tw::TerminationSignals::terminationRequested, &endSignals,
                         [&](int sig) { reported = sig; });
        EXPECT_EQ(disposition(SIGHUP), Disposition::Ignored);
        EXPECT_EQ(disposition(SIGTERM), Disposition::Ours);
        ASSERT_EQ(::raise(SIGHUP), 0);
        twtest::waitUntil([] { return false; }, std::chrono::milliseconds(30));
        EXPECT_EQ(reported, 0);
    }
    EXPECT_EQ(disposition(SIGHUP), Disposition::Ignored);
    std::signal(SIGHUP, SIG_DFL);
}

} // namespace
