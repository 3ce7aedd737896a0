/*
 * Checks the queue that carries work to the main thread, and the HTTP client that delivers its
 * answers through it. The HTTP tests talk to a small server on this machine, started and stopped
 * around each test. A request runs in the background, and its callback waits in a dispatcher until
 * somebody drains it, so a test has to keep draining while it waits. Most tests use a dispatcher
 * of their own; one uses the process-wide queue, which a runtime drains in its frames.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/platform/Http.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/core/Runtime.h"
#include "LocalHttpServer.h"

using engine::HttpClient;
using engine::HttpResponse;
using engine::MainThreadDispatcher;

TEST(MainThreadDispatcher, RunsQueuedWorkInOrderOnTheDrainingThread) {
    MainThreadDispatcher d;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::thread producer([&] {
        for (int i = 0; i < 100; ++i)
            d.Enqueue([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
    });
    // Joining first means that all 100 jobs are queued before the drain, so the count below is
    // exact.
    producer.join();
    EXPECT_EQ(d.Drain(), 100u);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(MainThreadDispatcher, WorkQueuedWhileDrainingWaitsAndThrowersDoNotStopTheRest) {
    MainThreadDispatcher d;
    int ran = 0;
    // The inner job is queued while the drain is running, so it has to wait for the next one.
    // Otherwise a job that queues itself again would never let a drain end.
    d.Enqueue([&] { d.Enqueue([&] { ++ran; }); });
    d.Enqueue([] { throw std::runtime_error("boom"); });
    d.Enqueue([&] { ++ran; });
    // The thrower counts as run too: three jobs were taken, and ran is 1 from the third while the
    // inner job is still pending.
    EXPECT_EQ(d.Drain(), 3u);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(d.pending(), 1u);
    d.Drain();
    EXPECT_EQ(ran, 2);
}

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.On("GET", "/time", [](const LocalRequest&) { return LocalResponse{200, "1700000000"}; });
        server.On("GET", "/missing", [](const LocalRequest&) { return LocalResponse{404, ""}; });
        // Takes far longer than the 0.3 s timeout and the 2.5 s limit used by the tests below, so
        // neither can pass just because the answer came.
        server.On("GET", "/slow", [this](const LocalRequest&) {
            server.Wait(std::chrono::milliseconds(3000));
            return LocalResponse{200, "late"};
        });
        // Echoes the content type and the body, so a test can compare what was really sent.
        server.On("POST", "/form", [](const LocalRequest& req) {
            return LocalResponse{200, req.headers.at("content-type") + "|" + req.body};
        });
        server.On("POST", "/json", [](const LocalRequest& req) {
            return LocalResponse{200, req.headers.at("content-type") + "|" + req.body};
        });
        // The routes are registered before the start, and the port is known only afterwards, so
        // Url must not be used earlier.
        port = server.Start();
        ASSERT_GT(port, 0);
    }
    void TearDown() override { server.Stop(); }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // Drains like the frame loop until the answer arrives.
    HttpResponse Await(MainThreadDispatcher& d, const std::function<void(HttpClient::Callback)>& start) {
        HttpResponse got;
        bool done = false;
        start([&](const HttpResponse& r) {
            got = r;
            done = true;
        });
        // Gives up after 500 rounds of 10 ms, roughly five seconds, so a lost answer fails the
        // test rather than hanging it.
        for (int i = 0; i < 500 && !done; ++i) {
            d.Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(done);
        return got;
    }

    LocalHttpServer server;
    int port = 0;
};

TEST_F(HttpTest, GetAnswersThroughTheDispatcherOnly) {
    MainThreadDispatcher d;
    HttpClient client(&d);
    // Atomic because a callback that wrongly ran on another thread would write it while this one
    // reads.
    std::atomic<bool> called{false};
    client.Get(Url("/time"), [&](const HttpResponse&) { called = true; });
    // Long enough for the local server to answer, so the flag stays false for want of a drain and
    // not for want of an answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(called);  // nothing runs until the main thread drains
    auto r = Await(d, [&](auto cb) { client.Get(Url("/time"), cb); });
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "1700000000");
}

TEST_F(HttpTest, FormAndJsonPosts) {
    MainThreadDispatcher d;
    HttpClient client(&d);
    // The separators of the form format appear inside the values here. They must be escaped, a
    // space as %20, & as %26 and = as %3D, or the server would read extra fields.
    auto form = Await(d, [&](auto cb) { client.PostForm(Url("/form"), {{"name", "a b&c"}, {"note", "x=y"}}, cb); });
    EXPECT_EQ(form.body, "application/x-www-form-urlencoded|name=a%20b%26c&note=x%3Dy");
    auto json = Await(d, [&](auto cb) { client.PostJson(Url("/json"), R"({"k":1})", cb); });
    EXPECT_EQ(json.body, R"(application/json|{"k":1})");
}

TEST_F(HttpTest, FailuresComeBackAsResponses) {
    MainThreadDispatcher d;
    HttpClient client(&d);
    auto notFound = Await(d, [&](auto cb) { client.Get(Url("/missing"), cb); });
    EXPECT_FALSE(notFound.ok);
    EXPECT_EQ(notFound.status, 404);
    engine::HttpOptions quick;
    // A tenth of the time the slow route takes, so the client must give up first.
    quick.timeoutSeconds = 0.3;
    auto slow = Await(d, [&](auto cb) { client.Get(Url("/slow"), cb, quick); });
    EXPECT_FALSE(slow.ok);
    EXPECT_FALSE(slow.error.empty());
    // With the server gone nobody listens on the port. No HTTP answer exists then, and the status
    // stays 0, unlike the 404 above.
    server.Stop();
    auto refused = Await(d, [&](auto cb) { client.Get(Url("/time"), cb); });
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.status, 0);
}

TEST_F(HttpTest, AnswerArrivesInTheFrameLoopOfAHeadlessRuntime) {
    engine::Runtime rt{std::make_unique<engine::ManualClock>()};
    // The hooks rewrite this text as a frame advances, so its value inside the callback tells
    // which phase ran last.
    std::string phase = "between frames";
    rt.AddHook(engine::FramePhase::Update, [&](float) { phase = "after update"; });
    rt.AddHook(engine::FramePhase::Tasks, [&](float) { phase = "tasks"; });
    rt.AddHook(engine::FramePhase::Render, [&](float) { phase = "between frames"; });

    HttpClient client;  // answers go to the process-wide queue, as in the game
    struct Seen {
        bool done = false;
        std::string body, phase;
        std::thread::id thread;
        int frame = 0;
    } seen;
    client.Get(Url("/time"), [&](const HttpResponse& r) {
        // Everything is copied at the moment of the call, because phase and frameCount move on
        // with the frame.
        seen = {true, r.body, phase, std::this_thread::get_id(), rt.frameCount};
    });
    for (int i = 0; i < 500 && !seen.done; ++i) {
        rt.Step(1.0 / 60);
        if (!seen.done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(seen.done);
    EXPECT_EQ(seen.body, "1700000000");
    EXPECT_EQ(seen.thread, std::this_thread::get_id());
    EXPECT_EQ(seen.phase, "after update");  // the queue phase: after Update, before tasks
    // The loop stops stepping once the answer is in, so the recorded frame must still be the
    // latest.
    EXPECT_EQ(seen.frame, rt.frameCount);
}

TEST_F(HttpTest, DestroyingTheClientAbortsAndDropsAnswers) {
    MainThreadDispatcher d;
    bool called = false;
    auto start = std::chrono::steady_clock::now();
    {
        HttpClient client(&d);
        client.Get(Url("/slow"), [&](const HttpResponse&) { called = true; });
        // Gives the request time to get under way before the client is destroyed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A destructor that waited for the slow answer would need about 3 s and break this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    // Even a drain after the client's end must not run the callback.
    d.Drain();
    EXPECT_FALSE(called);
}
