#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/commander.h"
#include "core/ipc_server.h"
#include "core/process_values.h"
#include "core/shared_pointer.h"
#include "engine/technik/message_client.h"
#include "platform/instance_lock.h"
#include "platform/main_thread.h"
#include "tests/platform/kernel_scope.h"

namespace {

using orvix::ipc_message;
using texts = std::vector<std::string>;

TEST(ipc_message, pack_and_unpack) {
    auto m = std::make_unique<ipc_message>();
    EXPECT_EQ(m->pack({"get", "true", "0"}), 3u);
    EXPECT_EQ(m->length, 11u);  // g e t NUL t r u e NUL 0 NUL
    EXPECT_EQ(std::memcmp(m->data, "get\0true\0" "0\0", 11), 0);

    texts out{"kept"};
    m->unpack(out);  // appends
    EXPECT_EQ(out, (texts{"kept", "get", "true", "0"}));

    m->set_length(0);
    out.clear();
    m->unpack(out);
    EXPECT_TRUE(out.empty());  // length 0: nothing, though the data holds texts

    m->pack({"set", "Window", "W_MainScreen", "Visible", "true"});
    std::memcpy(m->data + m->length + 1, "junk", 5);  // after the ending NUL
    m->set_length(orvix::ipc_block_size);
    out.clear();
    m->unpack(out);
    EXPECT_EQ(out, (texts{"set", "Window", "W_MainScreen", "Visible", "true"}));
    EXPECT_EQ(m->debug_text(), "0:set\n1:Window\n2:W_MainScreen\n3:Visible\n4:true\n");
}

TEST(ipc_message, packing_is_bounded_and_unpacking_stays_in_the_block) {
    auto m = std::make_unique<ipc_message>();
    const std::string big(20000, 'v');
    EXPECT_EQ(m->pack({"get", "true", "0", big, big}), 4u);  // cut after the last whole text
    EXPECT_EQ(m->length, 4u + 5 + 2 + 20001);
    EXPECT_EQ(m->pack({std::string(orvix::ipc_block_size, 'x')}), 0u);
    EXPECT_EQ(m->length, 0u);

    std::memset(m->data, 'a', orvix::ipc_block_size);  // no NUL anywhere
    m->set_length(orvix::ipc_block_size);
    texts out;
    m->unpack(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].size(), orvix::ipc_block_size);
    m->set_length(0xFFFFFFFF);  // a length beyond the block is not followed
    out.clear();
    m->unpack(out);
    EXPECT_EQ(out.size(), 1u);
}

TEST(shared_pointer, create_open_and_failures) {
    orvix::test::kernel_scope scope;
    orvix::shared_pointer a, b, c;
    a.create("MMtest", 64, "c");
    b.create("MMtest", 64, "o");
    static_cast<char*>(a.getPointer())[3] = 'q';
    EXPECT_EQ(static_cast<char*>(b.getPointer())[3], 'q');
    try {
        c.create("MMmissing", 64, "o");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "shared_pointer( OpenFileMapping ) : create failed");
    }
    try {
        c.getPointer();
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "shared_pointer( getPointer ) : no shared");
    }
    a.release();
    b.release();
}

// A commander over a small table of values, served from this (main) thread.
class commander_channel : public ::testing::Test {
protected:
    void SetUp() override {
        platform::set_main_thread();
        orvix::commander::control_access access;
        access.set = [this](const std::string& t, const std::string& n, const std::string& p, const std::string& v) {
            busy_seen = orvix::commander_busy;
            values[t + "." + n + "." + p] = v;
            // "Loop": a loop of its own, as a box or a job's progress runs, until "Stop".
            if (p != "Loop") return;
            while (values["Dialog.D_Loop.Stop"] != "true") {
                platform::serve_main_thread_requests();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            values[t + "." + n + "." + p] = "over";
        };
        access.get = [this](const std::string& t, const std::string& n, const std::string& p) {
            auto it = values.find(t + "." + n + "." + p);
            return it == values.end() ? std::string() : it->second;
        };
        server = std::make_unique<orvix::commander>(access);
        server->start_serving("orvixtest");
    }
    void TearDown() override { server->stop(); }

    // Sends a request from a client thread while this thread serves the main-thread queue.
    texts exchange(const texts& request) {
        texts answer;
        std::atomic<bool> done = false;
        bool ok = false;  // read after the join
        std::thread client([&] {
            ok = technik::send_request(request, answer, "orvixtest", 5000);
            done = true;
        });
        while (!done) {
            platform::serve_main_thread_requests();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        client.join();
        EXPECT_TRUE(ok);
        return answer;
    }

    orvix::test::kernel_scope scope;
    std::map<std::string, std::string> values;
    bool busy_seen = false;
    std::unique_ptr<orvix::commander> server;
};

TEST_F(commander_channel, answers_set_and_get) {
    values["Window.W_MainScreen.Visible"] = "true";
    struct row {
        texts request, answer;
    } rows[] = {
        {{"get", "Texte", "T_X", "Y"}, {"get", "true", "0", "$%$"}},
        {{"get", "Window", "W_MainScreen", "Visible", "extra"}, {"get", "true", "0", "true"}},
        {{"set", "PlayerCommand", "PC_PlayerCommand", "Stop"}, {"set", "true", "0"}},
        {{"SET", "Window", "W_MainScreen", "Visible", "false"}, {"SET", "true", "0"}},
        {{"get", "Window", "W_MainScreen"}, {"get", "true", "0"}},
        {{"set", "Options", "O_Main", "Volume", "42"}, {"set", "true", "0"}},
        {{"get", "Options", "O_Main", "Volume"}, {"get", "true", "0", "42"}},
    };
    testing::internal::CaptureStdout();
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.request));
        EXPECT_EQ(exchange(r.request), r.answer);
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "true\n42\n");  // get values reach standard output
    EXPECT_EQ(values["PlayerCommand.PC_PlayerCommand.Stop"], "$%$");
    EXPECT_EQ(values["Window.W_MainScreen.Visible"], "true");  // "SET" is no verb
    EXPECT_TRUE(busy_seen);
    EXPECT_FALSE(orvix::commander_busy);
}

// A client that gave up while the main thread was busy is followed by another: the late
// answer to the first request must not reach the second client.
TEST_F(commander_channel, an_answer_always_belongs_to_its_request) {
    values["PlaylistFileLister.C_PlaylistFileLister.Model"] = "track002461";
    values["PlaylistFileLister.C_PlaylistFileLister.Count"] = "3";
    texts late;
    bool late_ok = true;
    // The main thread serves nothing meanwhile: the commander holds the request, the client
    // gives up.
    std::thread first([&] {
        late_ok = technik::send_request({"get", "PlaylistFileLister", "C_PlaylistFileLister", "Model"}, late,
                                        "orvixtest", 300);
    });
    first.join();
    EXPECT_FALSE(late_ok);
    EXPECT_EQ(exchange({"get", "PlaylistFileLister", "C_PlaylistFileLister", "Count"}),
              (texts{"get", "true", "0", "3"}));
    EXPECT_EQ(exchange({"get", "PlaylistFileLister", "C_PlaylistFileLister", "Model"}),
              (texts{"get", "true", "0", "track002461"}));
}

// A set that runs a loop of its own is answered when the loop begins: the requests sent
// while it runs are answered inside it, in order.
TEST_F(commander_channel, a_set_that_runs_a_loop_of_its_own_lets_later_requests_through) {
    values["Window.W_MainScreen.Visible"] = "true";
    std::vector<texts> answers;
    std::atomic<bool> done = false;
    std::thread client([&] {
        for (const texts& request :
             {texts{"set", "Dialog", "D_Loop", "Loop", "go"}, texts{"get", "Dialog", "D_Loop", "Loop"},
              texts{"get", "Window", "W_MainScreen", "Visible"}, texts{"set", "Dialog", "D_Loop", "Stop", "true"}}) {
            texts answer;
            technik::send_request(request, answer, "orvixtest", 2000);
            answers.push_back(answer);
        }
        done = true;
    });
    testing::internal::CaptureStdout();
    while (!done) {
        platform::serve_main_thread_requests();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    client.join();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0], (texts{"set", "true", "0"}));
    EXPECT_EQ(answers[1], (texts{"get", "true", "0", "go"}));  // still running
    EXPECT_EQ(answers[2], (texts{"get", "true", "0", "true"}));
    EXPECT_EQ(answers[3], (texts{"set", "true", "0"}));
    EXPECT_EQ(values["Dialog.D_Loop.Loop"], "over");
    EXPECT_FALSE(orvix::commander_busy);
}

TEST_F(commander_channel, empty_request_and_over_long_answer) {
    EXPECT_EQ(exchange({}), (texts{"error", "false", "-1"}));

    values["Texte.T_Big.Text"] = std::string(40000, 'b');  // longer than the block
    testing::internal::CaptureStdout();
    EXPECT_EQ(exchange({"get", "Texte", "T_Big", "Text"}), (texts{"get", "true", "0"}));
    testing::internal::GetCapturedStdout();
}

TEST_F(commander_channel, debug_log_trace) {
    values["Window.W_Main.Visible"] = "true";
    orvix::debug_log_flag = true;
    testing::internal::CaptureStdout();
    exchange({"set", "PlayerCommand", "PC_PlayerCommand", "Play", "true"});
    exchange({"set", "PlayerCommand", "PC_PlayerCommand", "Stop"});
    exchange({"get", "Window", "W_Main", "Visible"});
    exchange({"get", "Texte", "T_X", "Y"});  // an empty value leaves the line open
    std::string out = testing::internal::GetCapturedStdout();
    orvix::debug_log_flag = false;
    EXPECT_EQ(out,
              "commander::execute ->set PlayerCommand PC_PlayerCommand Play true\n"
              "commander::execute ->set PlayerCommand PC_PlayerCommand Stop -\n"
              "commander::execute ->get Window W_Main Visible ->true\n"
              "commander::execute ->get Texte T_X Y ->");
}

TEST_F(commander_channel, the_block_holds_only_the_answer_afterwards) {
    testing::internal::CaptureStdout();
    exchange({"set", "Window", "W_MainScreen", std::string(5000, 'L'), std::string(5000, 'v')});
    testing::internal::GetCapturedStdout();
    orvix::shared_pointer view;
    view.create("MMorvixtest", orvix::ipc_block_size, "o");
    auto* bytes = static_cast<const unsigned char*>(view.getPointer());
    EXPECT_EQ(std::memcmp(bytes, "set\0true\0" "0\0", 11), 0);
    for (std::uint32_t i = 11; i < orvix::ipc_block_size; ++i) ASSERT_EQ(bytes[i], 0) << i;
    view.release();
}

}  // namespace

namespace {

// A server that counts what it is asked and serves only when told to.
class counting_server : public orvix::ipc_server {
public:
    void execute(ipc_message& answer, ipc_message&) override {
        ++executed;
        answer.pack({"done"});
    }
    std::atomic<int> executed{0};
};

using clock_type = std::chrono::steady_clock;

// Sends from another thread; returns whether it got an answer and how long it took.
bool timed_request(const texts& request, int timeout_ms, clock_type::duration& took) {
    texts answer;
    auto start = clock_type::now();
    bool ok = technik::send_request(request, answer, "orvixtest", timeout_ms);
    took = clock_type::now() - start;
    return ok;
}

class stale_channel : public ::testing::Test {
protected:
    orvix::test::kernel_scope scope;
    // Far longer than any of these exchanges may take: a client that waits it out has hung.
    static constexpr int patience_ms = 20000;
};

TEST_F(stale_channel, a_channel_left_by_an_earlier_run_fails_at_once) {
    {
        counting_server earlier;
        earlier.open("orvixtest");
    }  // its objects stay, as after a run that ended or was killed
    clock_type::duration took{};
    EXPECT_FALSE(timed_request({"get", "Szene", "S_Main", "Status"}, patience_ms, took));
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(stale_channel, a_waiting_client_gives_up_when_its_server_goes) {
    counting_server server;
    server.open("orvixtest");
    clock_type::duration took{};
    bool ok = true;
    std::thread client([&] { ok = timed_request({"get", "Szene", "S_Main", "Status"}, patience_ms, took); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.close();
    client.join();
    EXPECT_FALSE(ok);
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_EQ(server.executed, 0);
}

TEST_F(stale_channel, a_request_given_up_is_not_served_later_and_the_next_one_is) {
    counting_server server;
    server.open("orvixtest");
    clock_type::duration took{};
    EXPECT_FALSE(timed_request({"set", "Window", "W_MainScreen", "Command", "Close"}, 100, took));
    // The server comes round only now: the withdrawn request is not there any more.
    std::thread late([&] { server.serve(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server.executed, 0);
    texts answer;
    EXPECT_TRUE(technik::send_request({"get", "Szene", "S_Main", "Status"}, answer, "orvixtest", patience_ms));
    late.join();
    EXPECT_EQ(server.executed, 1);
    EXPECT_EQ(answer, texts{"done"});
}

TEST_F(stale_channel, a_restarted_server_takes_the_mark_once_the_old_one_lets_go) {
    platform::instance_lock old_run;  // the program that restarts still serves
    ASSERT_TRUE(old_run.acquire(orvix::ipc_server_mark("orvixtest")));
    counting_server server;
    server.open("orvixtest");
    old_run.release();
    std::thread serving([&] { server.serve(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    texts answer;
    EXPECT_TRUE(technik::send_request({"get", "Szene", "S_Main", "Status"}, answer, "orvixtest", patience_ms));
    serving.join();
    EXPECT_EQ(server.executed, 1);
}

}  // namespace
