#include "core/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace {

using namespace std::chrono_literals;
using orvix::worker_thread;

// Counts steps; asks to stop itself after `steps_before_stop` steps (0 = never).
class counting_worker : public worker_thread {
public:
    explicit counting_worker(int steps_before_stop = 0) : limit(steps_before_stop) {}
    ~counting_worker() override { stop(); }

    std::atomic<int> steps{0};
    std::atomic<int> interrupts{0};
    int limit;

protected:
    void step() override {
        if (++steps == limit) request_stop();
    }
    void interrupt() override { ++interrupts; }
};

template <class Predicate>
bool eventually(Predicate done) {
    for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;)
        if (done()) return true;
        else std::this_thread::sleep_for(1ms);
    return done();
}

TEST(worker_thread, stop_without_start_leaves_the_state_created) {
    counting_worker w;
    w.stop();
    EXPECT_EQ(w.state(), worker_thread::created);
    EXPECT_FALSE(w.is_stopping());
}

TEST(worker_thread, a_step_that_requests_the_stop_ends_the_thread) {
    counting_worker w(3);
    w.set_interval(-1);
    ASSERT_TRUE(w.start());
    ASSERT_TRUE(eventually([&] { return w.state() == worker_thread::stopped; }));
    EXPECT_EQ(w.steps, 3);
    auto before = std::chrono::steady_clock::now();
    w.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    EXPECT_FALSE(w.has_thread());
}

TEST(worker_thread, stop_wakes_a_long_pause_and_interrupts) {
    counting_worker w;
    w.set_interval(60000);
    ASSERT_TRUE(w.start());
    ASSERT_TRUE(eventually([&] { return w.steps > 0; }));
    auto before = std::chrono::steady_clock::now();
    w.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_EQ(w.state(), worker_thread::stopped);
    EXPECT_EQ(w.interrupts, 1);
    EXPECT_EQ(w.steps, 1);
}

TEST(worker_thread, start_on_a_running_worker_restarts_it) {
    counting_worker w;
    w.set_interval(1);
    ASSERT_TRUE(w.start());
    ASSERT_TRUE(eventually([&] { return w.steps > 0; }));
    ASSERT_TRUE(w.start());
    EXPECT_EQ(w.interrupts, 1) << "the old thread was stopped first";
    EXPECT_TRUE(w.is_running());
    int before = w.steps;
    EXPECT_TRUE(eventually([&] { return w.steps > before; }));
    EXPECT_EQ(w.interval(), 1);
}

// A step that ignores the stop request until released.
class stuck_worker : public worker_thread {
public:
    explicit stuck_worker(std::shared_future<void> release) : release(std::move(release)) {}
    ~stuck_worker() override { stop(); }
    std::atomic<bool> entered{false};

protected:
    void step() override {
        auto own = release;  // the object may be gone before the wait ends
        entered = true;
        own.wait();
    }

private:
    std::shared_future<void> release;
};

TEST(worker_thread, a_thread_that_does_not_stop_in_time_is_left_behind_not_killed) {
    std::promise<void> release;
    auto w = std::make_unique<stuck_worker>(release.get_future().share());
    w->set_stop_timeout(100ms);
    ASSERT_TRUE(w->start());
    ASSERT_TRUE(eventually([&] { return w->entered.load(); }));
    testing::internal::CaptureStdout();
    w->stop();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "thread did not stop in time, left to end on its own\n");
    EXPECT_FALSE(w->has_thread());
    EXPECT_EQ(w->state(), worker_thread::stop_requested);
    w.reset();          // the object goes while its old step still runs
    release.set_value();  // the step returns and the thread ends without touching it
    std::this_thread::sleep_for(20ms);
}

}  // namespace
