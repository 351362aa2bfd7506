/*
 * Checks the bridge between the app and its host activity in both directions. Outgoing calls run
 * against a RecordingHost, which logs the method names and arguments it receives and can be told
 * to lack some methods. Incoming picture paths go through Link2Cpp to a receiver set by the test.
 * The host and the receiver are global state, so the tests that set them also clear them again.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/bridge/HostActivity.h"
#include "app/bridge/Link.h"
#include "app/bridge/LocalNotification.h"
#include "app/bridge/RecordingHost.h"

namespace {

// Installs a host for one scope. Declared after the host, it is destroyed first, so the global
// pointer is cleared before the host goes away.
struct HostScope {
    explicit HostScope(HostActivity* h) { setHostActivity(h); }
    ~HostScope() { setHostActivity(nullptr); }
};

// Without a host, calls with no result must simply return, the version is empty and post() is
// false even for the kinds that are otherwise known.
TEST(Bridge, WithoutHostEveryCallDoesNothing) {
    setHostActivity(nullptr);
    LocalNotification::cancel();
    LocalNotification::show2("m", 10, 1, "s.mp3");
    {
        LocalNotification::Reposting r;
        r.commit();
    }
    Link2Java::C2JavaEvent();
    EXPECT_EQ(LocalNotification::getVersionNo(), "");
    for (const char* kind : {"tw", "ln", "fb", "no"}) EXPECT_FALSE(Link3Java::post("t", kind, "p"));
}

TEST(Bridge, CallsReachTheHostMethodsByName) {
    RecordingHost host;
    HostScope scope(&host);
    LocalNotification::cancel();
    LocalNotification::show2("おはよう", 60, 1, "characters/kiraru/sounds/kiraru_001.mp3");
    EXPECT_EQ(LocalNotification::getVersionNo(), "9.9.9");
    Link2Java::C2JavaEvent();
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0],
              (RecordingHost::Shown{"おはよう", 60, 1, "characters/kiraru/sounds/kiraru_001.mp3"}));
    EXPECT_EQ(host.count("cancelLocalNotification"), 1);
    EXPECT_EQ(host.count("C2JavaEvent"), 1);
}

// A fresh host for each case lets the call count show that exactly one method was reached, or none
// for an unknown or empty kind.
TEST(Bridge, PostPicksTheShareMethodByKind) {
    struct Case {
        const char* kind;
        const char* method;  // nullptr: no method for that kind
    };
    const Case cases[] = {{"tw", "postTweet"},   {"ln", "line"},  {"fb", "facebook"},
                          {"no", "saveGallery"}, {"xx", nullptr}, {"", nullptr}};
    for (const Case& c : cases) {
        RecordingHost host;
        HostScope scope(&host);
        bool posted = Link3Java::post("text", c.kind, "/tmp/shot.png");
        EXPECT_EQ(posted, c.method != nullptr) << c.kind;
        if (c.method) {
            ASSERT_EQ(host.calls.size(), 1u) << c.kind;
            EXPECT_EQ(host.calls[0].method, c.method);
            EXPECT_EQ(host.calls[0].text, "text");
            EXPECT_EQ(host.calls[0].path, "/tmp/shot.png");
        } else {
            EXPECT_TRUE(host.calls.empty()) << c.kind;
        }
    }
}

// A missing method gives the same result as no host at all, but only for that method: "ln" fails
// while "tw" still goes through.
TEST(Bridge, HostMissingAMethodBehavesAsWithoutIt) {
    RecordingHost host;
    host.missing = {"getVersionNo", "line", "showLocalNotification"};
    HostScope scope(&host);
    EXPECT_EQ(LocalNotification::getVersionNo(), "");
    EXPECT_FALSE(Link3Java::post("t", "ln", "p"));
    EXPECT_TRUE(Link3Java::post("t", "tw", "p"));
    LocalNotification::show2("m", 1, 1, "s");
    EXPECT_TRUE(host.posted.empty());
}

// The first block commits and leaves "a" posted. The second is left by an exception, so its cancel
// and its "b" must both be dropped and "a" must survive.
TEST(Bridge, RepostingIsBracketedAndAbandonedWithoutCommit) {
    RecordingHost host;
    HostScope scope(&host);
    {
        LocalNotification::Reposting r;
        LocalNotification::cancel();
        LocalNotification::show2("a", 5, 1, "s");
        r.commit();
    }
    ASSERT_EQ(host.posted.size(), 1u);
    try {
        LocalNotification::Reposting r;
        LocalNotification::cancel();
        LocalNotification::show2("b", 5, 1, "s");
        // Unwinding destroys r without a commit, which is what the host sees as "abort".
        throw std::runtime_error("interrupted");
    } catch (const std::runtime_error&) {
    }
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].message, "a");
    std::vector<std::string> order;
    for (const auto& c : host.calls) order.push_back(c.method);
    // The host still receives the calls inside an abandoned bracket; only the closing "commit" or
    // "abort" differs.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "begin", "cancelLocalNotification", "showLocalNotification", "commit",
                         "begin", "cancelLocalNotification", "showLocalNotification", "abort"}));
}

TEST(Bridge, PicturePathFromAnotherThreadReachesTheReceiverAsACopy) {
    std::string received;
    Link2Cpp::setReceiver([&](const std::string& p) { received = p; });
    std::thread t([] {
        std::string hostOwned = "/home/u/Pictures/a b.png";
        Link2Cpp::Java2CEvent(hostOwned);
        hostOwned.assign(hostOwned.size(), 'x');  // the host releases its string
    });
    // The join makes the write to received visible here, and the receiver must have run by then.
    // The string on the other thread has been overwritten and destroyed, so a kept reference would
    // not give the original path.
    t.join();
    EXPECT_EQ(received, "/home/u/Pictures/a b.png");
    // The receiver refers to a local of this test, so it is cleared before the test returns. The
    // unchanged value below shows that the later event did not reach it.
    Link2Cpp::setReceiver(nullptr);
    Link2Cpp::Java2CEvent("/ignored");  // no receiver: nothing happens
    EXPECT_EQ(received, "/home/u/Pictures/a b.png");
}

}  // namespace
