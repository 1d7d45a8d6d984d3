#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "core/http_download.h"
#include "core/socket_stream.h"
#include "tests/core/http_test_server.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using orvix::test::http_reply;
using orvix::test::http_response;
using orvix::test::http_test_server;

// Short time-outs for every test, restored afterwards.
class http_test : public ::testing::Test {
protected:
    http_test() : saved(orvix::socket_timeouts()) { orvix::set_socket_timeouts({1000, 1000, 300}); }
    ~http_test() override { orvix::set_socket_timeouts(saved); }

    // Runs download_file into the temp folder; the log goes to `log`.
    bool download(const std::string& url) {
        testing::internal::CaptureStdout();
        bool ok = orvix::download_file(url, target().string());
        log = testing::internal::GetCapturedStdout();
        return ok;
    }
    std::filesystem::path target() const { return folder.path() / "uptmp"; }
    // "GET /" in HTTP 1.0, its log swallowed.
    static void get_root(orvix::socket_ostream& out) {
        out.version = "1.0";
        out.set_get("/");
        testing::internal::CaptureStdout();
        out.send_request();
        testing::internal::GetCapturedStdout();
    }

    platform::socket_timeouts saved;
    orvix::test::temp_folder folder;
    std::string log;
};

// --- messages ----------------------------------------------------------------------------

TEST_F(http_test, request_text_is_exact) {
    http_test_server server({{http_response("200 OK", "")}});
    orvix::socket_istream in("127.0.0.1", server.port());
    orvix::socket_ostream out(in.buffer());
    out.version = "1.0";
    out.set_get("/a b?c");
    EXPECT_EQ(out.request_text(), "GET /a b?c HTTP/1.0\r\n\r\n");
    out.extra_headers = {{"Host", "x"}};
    EXPECT_EQ(out.request_text(), "GET /a b?c HTTP/1.0\r\nHost: x\r\n\r\n");
    out.extra_headers.clear();
    testing::internal::CaptureStdout();
    out.send_request();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GET /a b?c HTTP/1.0\r\n\r\n\n");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], "GET /a b?c HTTP/1.0\r\n\r\n");
    EXPECT_EQ(out.status_code, "200");
}

TEST_F(http_test, a_request_larger_than_the_socket_buffers_is_sent_whole) {
    // The fixture's short time-outs are for the tests of time-outs: on a busy machine 8 MB can
    // stall longer than that between two sends. The program's own time-outs here.
    orvix::set_socket_timeouts(platform::socket_timeouts{});
    http_test_server server({{http_response("200 OK", "")}});
    orvix::socket_istream in("127.0.0.1", server.port());
    orvix::socket_ostream out(in.buffer());
    out.version = "1.0";
    out.set_get("/");
    out.extra_headers = {{"X-Fill", std::string(8 << 20, 'f')}};
    testing::internal::CaptureStdout();
    out.send_request();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(out.good());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], out.request_text());
    EXPECT_EQ(out.status_code, "200");
}

TEST_F(http_test, response_heads_are_parsed_as_they_come) {
    struct row {
        const char* name;
        std::string response;
        std::size_t piece;
        const char* code;
        const char* reason;
        std::map<std::string, std::string> headers;
        const char* body;
    } rows[] = {
        {"plain", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nbody", 0, "200", "OK\r",
         {{"content-type", "text/plain"}}, "body"},
        {"in pieces", "HTTP/1.0 404 Not Found\r\nServer: s\r\n\r\nxyz", 3, "404", "Not Found\r",
         {{"server", "s"}}, "xyz"},
        {"later header replaces", "HTTP/1.0 200 OK\r\nA: 1\r\na: 2\r\n\r\n", 0, "200", "OK\r", {{"a", "2"}}, ""},
        {"split at last colon blank", "HTTP/1.0 200 OK\r\nX: y: z\r\n\r\n", 0, "200", "OK\r", {{"x: y", "z"}}, ""},
        {"no blank after colon", "HTTP/1.0 200 OK\r\nX:y\r\n\r\nb", 0, "200", "OK\r", {}, "b"},
        {"bare line feeds", "HTTP/1.0 200 OK\nA: b\n\nbody", 0, "200", "OK", {}, ""},
        {"no status line", "garbage\r\nA: b\r\n\r\nrest", 0, "", "", {{"a", "b"}}, "rest"},
        {"nothing at all", "", 0, "", "", {}, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        http_test_server server({{r.response, http_reply::close, r.piece}});
        orvix::socket_istream in("127.0.0.1", server.port());
        orvix::socket_ostream out(in.buffer());
        get_root(out);
        EXPECT_EQ(out.status_code, r.code);
        EXPECT_EQ(out.reason, r.reason);
        EXPECT_EQ(out.response_headers, r.headers);
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(body, r.body);
        EXPECT_FALSE(in.broken());
    }
}

// A listener on 127.0.0.1 that takes no connection: its queue holds `backlog` + 1, and the
// kernel drops the attempts past them without an answer.
class unserved_listener {
public:
    explicit unserved_listener(int backlog) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, backlog) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            ADD_FAILURE() << "no listener";
        port_ = ntohs(address.sin_port);
    }
    ~unserved_listener() { ::close(fd_); }
    int fd() const { return fd_; }
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

// The thrown text and its parts name the address and the system's cause, so a refusal can be
// told from a connect that timed out at a server too busy to take it.
TEST_F(http_test, a_failed_connect_says_the_address_and_the_systems_cause) {
    int closed;
    {
        unserved_listener gone(1);
        closed = gone.port();
    }
    const std::string refused = "127.0.0.1:" + std::to_string(closed);
    try {
        orvix::socket_istream in("127.0.0.1", closed);
        FAIL() << "connected";
    } catch (const orvix::connect_failure& failure) {
        EXPECT_EQ(failure, "cannot connect to " + refused + ": Connection refused");
        EXPECT_EQ(failure.address, refused);
        EXPECT_EQ(failure.cause, "Connection refused");
    }
    // Its queue full, a listener answers nothing: the connect times out, it is not refused.
    unserved_listener busy(0);
    std::vector<std::unique_ptr<orvix::socket_istream>> queued;
    std::string cause;
    for (int i = 0; i < 8 && cause.empty(); ++i) {
        try {
            queued.push_back(std::make_unique<orvix::socket_istream>("127.0.0.1", busy.port()));
        } catch (const orvix::connect_failure& failure) {
            EXPECT_EQ(failure.address, "127.0.0.1:" + std::to_string(busy.port()));
            cause = failure.cause;
        }
    }
    EXPECT_EQ(cause, "Connection timed out");
    EXPECT_FALSE(queued.empty());
    try {
        orvix::socket_istream in("127.0.0.1", 0);
        FAIL() << "connected";
    } catch (const std::string& text) {
        EXPECT_EQ(text, "cannot connect to 127.0.0.1:0: no such port");
    }
}

// Connects in a loop from several threads at once, signals breaking into their calls, to a
// server that takes each one: every one reaches it, whether the name gives 127.0.0.1 alone or
// ::1 before it.
TEST_F(http_test, many_connects_at_once_all_reach_a_listening_server) {
    struct sigaction quiet {
    }, before{};
    quiet.sa_handler = [](int) {};  // no SA_RESTART: calls in progress end with EINTR
    ::sigaction(SIGUSR1, &quiet, &before);
    std::atomic<bool> signalling{true};
    std::thread signaller([&] {
        while (signalling) {
            ::kill(::getpid(), SIGUSR1);
            std::this_thread::sleep_for(50us);
        }
    });
    unserved_listener server(64);
    std::atomic<int> taken{0};
    std::atomic<bool> done{false};
    std::thread acceptor([&] {
        while (!done) {
            pollfd p{server.fd(), POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept(server.fd(), nullptr, nullptr);
            if (c < 0) continue;
            ++taken;
            ::close(c);
        }
    });
    constexpr int threads = 4, rounds = 150;
    std::atomic<int> failures{0};
    std::vector<std::string> causes(threads);
    std::vector<std::thread> clients;
    for (int t = 0; t < threads; ++t) {
        clients.emplace_back([&, t] {
            const std::string host = t % 2 ? "localhost" : "127.0.0.1";
            for (int i = 0; i < rounds; ++i) {
                try {
                    orvix::socket_istream in(host, server.port());
                    in.get();  // the server's close: an orderly end
                    if (in.broken()) ++failures;
                } catch (const orvix::connect_failure& failure) {
                    ++failures;
                    causes[t] = failure;
                }
            }
        });
    }
    for (auto& c : clients) c.join();
    signalling = false;
    signaller.join();
    ::sigaction(SIGUSR1, &before, nullptr);
    EXPECT_TRUE(orvix::test::eventually([&] { return taken == threads * rounds; }));
    done = true;
    acceptor.join();
    EXPECT_EQ(failures, 0) << testing::PrintToString(causes);
    EXPECT_EQ(taken, threads * rounds);
}

// --- downloads ---------------------------------------------------------------------------

TEST_F(http_test, attempts_go_in_order_until_one_succeeds) {
    http_test_server server({{http_response("404 Not Found", "no")}, {http_response("200 OK", "2.0\r\nnotes\r\n")}});
    ASSERT_TRUE(download(server.url("/v.txt"))) << log;
    EXPECT_EQ(orvix::test::read_file(target()), "2.0\r\nnotes\r\n");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], "GET " + server.url("/v.txt") + " HTTP/1.0\r\n\r\n");
    EXPECT_EQ(requests[1], "GET /v.txt HTTP/1.0\r\n\r\n");
    EXPECT_NE(log.find("HTTP 1.0 proxy responce code 404 Not Found\r\n\nserver : \ndate   : \n"
                       "type   : \nlength : 2 bytes\n\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("HTTP 1.0 responce code 200 OK"), std::string::npos);
    EXPECT_NE(log.find("download complete"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "uptmp.download"));
}

TEST_F(http_test, no_success_code_in_four_attempts_fails_and_removes_an_older_file) {
    struct row {
        const char* name;
        std::vector<http_reply> replies;
    } rows[] = {
        {"errors", {{http_response("404 Not Found", "")}}},
        {"redirects are not followed", {{http_response("301 Moved", "", "Location: http://127.0.0.1:1/x\r\n")}}},
        {"no status line", {{"", http_reply::close}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        folder.write("uptmp", "old");
        http_test_server server(r.replies);
        EXPECT_FALSE(download(server.url("/f")));
        EXPECT_FALSE(std::filesystem::exists(target()));
        auto requests = server.requests();
        ASSERT_EQ(requests.size(), 4u);
        EXPECT_EQ(requests[2], "GET /f HTTP/1.1\r\n\r\n");
        EXPECT_EQ(requests[3], "GET " + server.url("/f") + " HTTP/1.1\r\n\r\n");
        EXPECT_NE(log.find("cannot find resouce /f"), std::string::npos) << log;
    }
}

TEST_F(http_test, unreachable_server_fails_at_once) {
    int port;
    {
        http_test_server server({{""}});
        port = server.port();
    }
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/f";
    EXPECT_FALSE(download(url));
    EXPECT_NE(log.find("cannot connect to " + url), std::string::npos) << log;
}

TEST_F(http_test, body_end_decides_completeness) {
    std::string full = http_response("200 OK", std::string(10000, 'x'));
    struct row {
        const char* name;
        http_reply reply;
        bool complete;
        std::size_t size;
    } rows[] = {
        {"whole body", {full}, true, 10000},
        {"empty body", {http_response("200 OK", "")}, true, 0},
        {"no length, orderly end", {"HTTP/1.0 200 OK\r\n\r\nabc"}, true, 3},
        {"length reached, connection kept open", {full, http_reply::hang}, true, 10000},
        {"cut short", {full.substr(0, full.size() - 10)}, false, 0},
        {"bytes after the announced length are not body", {http_response("200 OK", "abc") + "yyyyy"}, true, 3},
        {"stalls in the body", {full.substr(0, 5000), http_reply::hang}, false, 0},
        {"reset, no length", {"HTTP/1.0 200 OK\r\n\r\n" + std::string(300000, 'z'), http_reply::reset}, false, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        http_test_server server({r.reply});
        EXPECT_EQ(download(server.url("/f")), r.complete) << log;
        EXPECT_EQ(std::filesystem::exists(target()), r.complete);
        if (r.complete) {
            EXPECT_EQ(std::filesystem::file_size(target()), r.size);
        }
        EXPECT_NE(log.find(r.complete ? "download complete" : "download failed"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "uptmp.download"));
    }
}

TEST_F(http_test, a_server_that_never_answers_ends_in_a_time_out) {
    http_test_server server({{"", http_reply::silent}});
    auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(download(server.url("/f")));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s) << "four attempts of 300 ms each";
    EXPECT_EQ(server.requests().size(), 4u);
}

TEST_F(http_test, user_and_password_are_neither_sent_nor_logged) {
    http_test_server server({{http_response("404 Not Found", "")}, {http_response("404 Not Found", "")},
                             {http_response("404 Not Found", "")}, {http_response("200 OK", "ok")}});
    std::string url = "http://ann:secret@127.0.0.1:" + std::to_string(server.port()) + "/f";
    ASSERT_TRUE(download(url)) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    EXPECT_EQ(log.find("ann"), std::string::npos) << log;
    for (const auto& request : server.requests()) EXPECT_EQ(request.find("secret"), std::string::npos);
    EXPECT_EQ(server.requests()[3], "GET " + server.url("/f") + " HTTP/1.1\r\n\r\n");
}

TEST_F(http_test, a_url_without_path_sends_an_empty_target) {
    http_test_server server({{http_response("404 Not Found", "")}, {http_response("200 OK", "x")}});
    std::string url = "127.0.0.1:" + std::to_string(server.port());
    ASSERT_TRUE(download(url)) << log;
    auto requests = server.requests();
    EXPECT_EQ(requests[0], "GET " + url + " HTTP/1.0\r\n\r\n") << "given as is, not made absolute";
    EXPECT_EQ(requests[1], "GET  HTTP/1.0\r\n\r\n");
}

TEST_F(http_test, an_unwritable_target_fails) {
    http_test_server server({{http_response("200 OK", "x")}});
    testing::internal::CaptureStdout();
    bool ok = orvix::download_file(server.url("/f"), (folder.path() / "missing" / "uptmp").string());
    log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find("cannot open output file "), std::string::npos) << log;
}

}  // namespace

// --- hostile servers ---------------------------------------------------------------------

namespace {

std::string ok_head(const std::string& headers) { return "HTTP/1.1 200 OK\r\n" + headers + "\r\n"; }

}  // namespace

// Heads past their bounds fail the request and end the connection, however the server goes
// on; a head within them still works.
TEST_F(http_test, response_heads_are_bounded) {
    const std::string colons = "X: " + [] {
        std::string s;
        for (int i = 0; i < 15000; ++i) s += ": ";
        return s;
    }() + "\r\n";
    std::string big_but_fine;
    for (int i = 0; i < 90; ++i) big_but_fine += "X" + std::to_string(i) + ": " + std::string(600, 'v') + "\r\n";
    std::string too_much_in_all;
    for (int i = 0; i < 90; ++i) too_much_in_all += "X" + std::to_string(i) + ": " + std::string(800, 'v') + "\r\n";
    struct row {
        const char* name;
        http_reply reply;
        bool complete;
    } rows[] = {
        {"a 30 KB line of many colons", {ok_head(colons) + "body"}, false},
        {"one endless header line", {"HTTP/1.0 200 OK\r\nX: ", http_reply::close, 0, std::string(4096, 'a')}, false},
        {"endless header lines", {"HTTP/1.0 200 OK\r\n", http_reply::close, 0, "X: y\r\n"}, false},
        {"an endless status line", {"HTTP/1.0 200 ", http_reply::close, 0, std::string(4096, 'O')}, false},
        {"more than 64 KiB in all", {ok_head(too_much_in_all) + "body"}, false},
        {"large, within the bounds", {ok_head(big_but_fine + "Content-Length: 4\r\n") + "body"}, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        http_test_server server({r.reply});
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(download(server.url("/f")), r.complete) << log;
        EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
        EXPECT_EQ(std::filesystem::exists(target()), r.complete);
        // Four attempts of at most 64 KiB each, and what the socket buffers hold.
        EXPECT_LT(server.sent(), 32u << 20);
    }
}

TEST_F(http_test, a_head_past_its_bounds_fails_the_request_and_ends_the_connection) {
    http_test_server server({{"HTTP/1.0 200 OK\r\n", http_reply::close, 0, "X: y\r\n"}});
    orvix::socket_istream in("127.0.0.1", server.port());
    orvix::socket_ostream out(in.buffer());
    get_root(out);
    EXPECT_TRUE(out.head_too_large);
    EXPECT_EQ(out.status_code, "");
    EXPECT_TRUE(out.response_headers.empty());
    EXPECT_EQ(in.get(), std::char_traits<char>::eof()) << "nothing more is read";
}

// A chunked body is stored without its framing; a framing that cannot be trusted fails.
TEST_F(http_test, bodies_are_stored_without_their_framing) {
    const std::string chunked = ok_head("Transfer-Encoding: chunked\r\n");
    struct row {
        const char* name;
        http_reply reply;
        const char* stored;  // nullptr: the download fails
    } rows[] = {
        {"chunked", {chunked + "5\r\nhello\r\n6;name=x\r\n world\r\n0\r\nTrailer: t\r\n\r\n"}, "hello world"},
        {"chunked in pieces", {chunked + "3\r\nabc\r\n0\r\n\r\n", http_reply::close, 1}, "abc"},
        {"chunked, last chunk kept open", {chunked + "2\r\nab\r\n0\r\n\r\n", http_reply::hang}, "ab"},
        {"chunked, cut short", {chunked + "5\r\nhel"}, nullptr},
        {"chunked, no last chunk", {chunked + "5\r\nhello\r\n"}, nullptr},
        {"chunk size beyond the bound", {chunked + "7fffffffffff\r\nx\r\n0\r\n\r\n"}, nullptr},
        {"chunk size that is no number", {chunked + "zz\r\nx\r\n0\r\n\r\n"}, nullptr},
        {"chunk without its line end", {chunked + "2\r\nabXY0\r\n\r\n"}, nullptr},
        {"another transfer coding", {ok_head("Transfer-Encoding: gzip\r\n") + "x"}, nullptr},
        {"negative length", {ok_head("Content-Length: -5\r\n") + "abc"}, nullptr},
        {"length that does not fit", {ok_head("Content-Length: 99999999999999999999\r\n") + "abc"}, nullptr},
        {"length with letters", {ok_head("Content-Length: 3x\r\n") + "abc"}, nullptr},
        {"plain length", {ok_head("Content-Length: 3\r\n") + "abcdef"}, "abc"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        http_test_server server({r.reply});
        EXPECT_EQ(download(server.url("/f")), r.stored != nullptr) << log;
        EXPECT_EQ(std::filesystem::exists(target()), r.stored != nullptr);
        if (r.stored) {
            EXPECT_EQ(orvix::test::read_file(target()), r.stored);
        }
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "uptmp.download"));
    }
}

TEST_F(http_test, a_download_keeps_to_its_size_and_time_limits) {
    orvix::download_limits small;
    small.max_body = 1000;
    struct row {
        const char* name;
        http_reply reply;
        std::chrono::milliseconds limit;
    } rows[] = {
        {"endless body", {"HTTP/1.0 200 OK\r\n\r\n", http_reply::close, 0, std::string(4096, '9')}, 60s},
        {"announced too long", {http_response("200 OK", std::string(2000, 'x'))}, 60s},
        // One byte every 100 ms never trips the 300 ms receive time-out; the deadline ends it.
        {"trickling body", {"HTTP/1.0 200 OK\r\n\r\n", http_reply::close, 0, "1", 1000, 100}, 1s},
        {"trickling head", {"HTTP/1.0 200 OK\r\n", http_reply::close, 0, "X: y\r\n", 1000, 100}, 1s},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        http_test_server server({r.reply});
        orvix::download_limits limits = small;
        const auto before = std::chrono::steady_clock::now();
        limits.deadline = before + r.limit;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(orvix::download_file(server.url("/f"), target().string(), limits));
        log = testing::internal::GetCapturedStdout();
        EXPECT_LT(std::chrono::steady_clock::now() - before, r.limit + 2s);
        EXPECT_FALSE(std::filesystem::exists(target()));
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "uptmp.download"));
    }
}

TEST_F(http_test, what_a_killed_download_left_is_removed) {
    const auto leftover = folder.write("uptmp.download", std::string(5000, 'x'));
    orvix::remove_unfinished_download(target().string());
    EXPECT_FALSE(std::filesystem::exists(leftover));
}
