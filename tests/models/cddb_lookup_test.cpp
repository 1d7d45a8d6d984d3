// The CDDB lookup driver: the order of the sources, the options, the question, the server
// list with its time limit, the failed list and the message.
#include <atomic>
#include <chrono>
#include <thread>

#include "core/commander.h"
#include "core/ipc_server.h"
#include "platform/main_thread.h"
#include "platform/window.h"
#include "tests/models/cddb_fixture.h"

namespace orvix {
namespace {

using platform::box_answer;
using test::cddb_reply;
using test::example_id;

// Adds to the shared CDDB fixture a captured stdout, since lookups log their requests and boxes.
// It also adds helpers for the option toggles, the server list and the keys of shown boxes.
class CddbLookup : public test::cddb_test {
protected:
    void SetUp() override {
        test::cddb_test::SetUp();
        testing::internal::CaptureStdout();  // the requests and boxes are logged
    }
    void TearDown() override {
        // Ends the capture begun in SetUp; a test that restarts capturing must leave one running
        // for this call.
        testing::internal::GetCapturedStdout();
        test::cddb_test::TearDown();
    }
    // Writes the exact lowercase words; OptionToggles shows that any other spelling counts as off.
    static void allow(bool offline, bool online) {
        set("Script.PY_Options.Option.Toggle.CDDBOffline", offline ? "true" : "false");
        set("Script.PY_Options.Option.Toggle.CDDBOnline", online ? "true" : "false");
    }
    // The server list of "CDDB.CDDB": each entry a host asked on the test server's port.
    static void servers(const std::vector<std::string>& hosts) {
        set("CDDB.CDDB.Server", "");
        // The "Server" value is set even for an empty list, and then no server is asked. Without
        // any CDDB.CDDB settings the default server is asked instead
        // (DefaultServerWithoutSettings).
        for (std::size_t i = 0; i < hosts.size(); ++i) set("CDDB.CDDB.Server.S" + std::to_string(i), hosts[i]);
    }
    // The keys of the boxes shown since the last call ("text < Key > missing" without texts).
    static std::vector<std::string> boxes() {
        std::vector<std::string> keys;
        // take_shown_message_boxes empties the record, so each call sees only the boxes shown
        // since the previous one.
        for (const auto& box : platform::take_shown_message_boxes()) {
            const auto open = box.text.find("< "), close = box.text.find(" >");
            // For "text < OnlineQuery > missing" the part between "< " and " >" is "OnlineQuery".
            keys.push_back(box.text.substr(open + 2, close - open - 2));
        }
        return keys;
    }
    // A query answer and a read answer for the example disc; the title "Ann / Songs" yields the
    // album "Songs", and track 0 is "One".
    const std::string match = "200 rock 10029703 Ann / Songs\r\n";
    const std::string entry = "210 rock 10029703\r\nDTITLE=Ann / Songs\r\nTTITLE0=One\r\n.\r\n";
    using keys = std::vector<std::string>;
};

// Only the exact value "true" enables an option. A capitalised word, "1", a trailing space or no
// value at all leave it off, and the two toggles are read independently.
TEST_F(CddbLookup, OptionToggles) {
    struct row {
        const char* offline;
        const char* online;
        bool offline_allowed, online_allowed;
    } rows[] = {
        {"true", "true", true, true}, {"True", "1", false, false}, {"false", "true ", false, false},
        {nullptr, nullptr, false, false}, {"true", nullptr, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.offline ? r.offline : "-") + "/" + (r.online ? r.online : "-"));
        control_manager::instance().reset();
        if (r.offline) set("Script.PY_Options.Option.Toggle.CDDBOffline", r.offline);
        if (r.online) set("Script.PY_Options.Option.Toggle.CDDBOnline", r.online);
        EXPECT_EQ(cddb_offline_allowed(), r.offline_allowed);
        // With false no question is asked, so no box appears.
        EXPECT_EQ(cddb_online_allowed(false), r.online_allowed);
    }
    EXPECT_EQ(boxes(), keys{});
}

TEST_F(CddbLookup, QuestionUntilTheUserDeclines) {
    allow(false, true);
    platform::push_message_box_answer(box_answer::yes);
    // Each Yes allows only this call; the next asking call shows the question again.
    EXPECT_TRUE(cddb_online_allowed(true));
    EXPECT_TRUE(cddb_online_allowed(true));  // Yes keeps asking
    EXPECT_EQ(boxes(), (keys{"OnlineQuery", "OnlineQuery"}));

    platform::push_message_box_answer(box_answer::no);
    // After a No, asking calls return false without another box, while a call that does not ask is
    // still allowed.
    EXPECT_FALSE(cddb_online_allowed(true));
    EXPECT_FALSE(cddb_online_allowed(true));
    EXPECT_TRUE(cddb_online_allowed(false));
    EXPECT_EQ(boxes(), keys{"OnlineQuery"});

    procedure_state().cddb_ask_flag = true;  // what a device removal does
    EXPECT_TRUE(cddb_online_allowed(true));
    EXPECT_EQ(boxes(), keys{"OnlineQuery"});
}

TEST_F(CddbLookup, HeldTitlesAndTheCacheComeFirst) {
    allow(true, true);
    test::http_test_server server({cddb_reply(match), cddb_reply(entry)});
    cddb_servers().port = server.port();
    servers({"127.0.0.1"});
    write("cddb.db", "ID:10029703\nTITLE:From / Cache\nBEGIN:1\nTRACK[0]:c\n");

    cddb_info info;
    info.loaded_id = example_id;
    info.title = "Held";
    // info already holds this disc's id, so the lookup succeeds at once and keeps its held title.
    EXPECT_TRUE(cddb_lookup_disc(info, "d:"));
    EXPECT_EQ(info.title, "Held");

    cddb_info fresh;
    // A fresh object takes the cache entry: "From / Cache" gives the album "Cache", and neither
    // the server nor the question is reached.
    EXPECT_TRUE(cddb_lookup_disc(fresh, "d:"));
    EXPECT_EQ(fresh.album, "Cache");
    EXPECT_EQ(fresh.drive, "d:");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(boxes(), keys{});
}

TEST_F(CddbLookup, LocalDatabaseSparesTheServers) {
    write("pdata", test::local_database({{example_id, test::title_record("Ann / Local", 1, {"One"})}}));
    test::http_test_server server({cddb_reply(match), cddb_reply(entry)});
    cddb_servers().port = server.port();
    servers({"127.0.0.1"});

    allow(true, true);
    cddb_info info;
    // With offline lookups allowed the local database answers, so the server gets no request and
    // no question is shown.
    EXPECT_TRUE(cddb_lookup_disc(info, "d:"));
    EXPECT_EQ(info.album, "Local");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(boxes(), keys{});

    // Offline lookups not allowed: the file is not read, the servers are.
    std::filesystem::remove(folder.path() / "cddb.db");
    allow(false, true);
    cddb_info online;
    EXPECT_TRUE(cddb_lookup_disc(online, "d:"));
    EXPECT_EQ(online.album, "Songs");
    // One query request and one read request.
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(boxes(), keys{"OnlineQuery"});
}

TEST_F(CddbLookup, OnlineNotAllowedLeavesTheDiscUnrecorded) {
    test::http_test_server server({cddb_reply(match), cddb_reply(entry)});
    cddb_servers().port = server.port();
    servers({"127.0.0.1"});
    cddb_info info;
    info.loaded_id = 5;
    // A switched-off option and a declined question both reset loaded_id to 0 without adding the
    // disc to failed_ids, so the disc is not later refused as a failed one.
    for (bool declined : {false, true}) {
        SCOPED_TRACE(declined ? "user said No" : "option off");
        allow(false, declined);
        if (declined) platform::push_message_box_answer(box_answer::no);
        EXPECT_FALSE(cddb_lookup_disc(info, "d:"));
        EXPECT_EQ(info.loaded_id, 0u);
        EXPECT_TRUE(info.failed_ids.empty());
        EXPECT_EQ(boxes(), declined ? keys{"OnlineQuery"} : keys{});
    }
    // The No given in the second round still holds, so no box is shown and nothing is asked.
    EXPECT_FALSE(cddb_lookup_disc(info, "d:"));  // No holds until a device removal
    EXPECT_EQ(boxes(), keys{});
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CddbLookup, SecondServerAnswersThirdIsNeverAsked) {
    allow(false, true);
    test::http_test_server server(
        {cddb_reply("202 No match\r\n"), cddb_reply(match), cddb_reply(entry), cddb_reply(match)});
    cddb_servers().port = server.port();
    servers({"127.0.0.1", "127.0.0.1", "127.0.0.1"});
    set("CDDB.CDDB.Timeout", "60000");
    cddb_info info;
    EXPECT_TRUE(cddb_lookup_disc(info, "d:"));
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(info.track_titles.at(0), "One");
    EXPECT_EQ(boxes(), keys{"OnlineQuery"});
}

// A server value may name its port; one whose port is unusable is skipped with a log line,
// and the next server is still asked. Without a port the settings' port (80) is used.
TEST_F(CddbLookup, ServerValuesNameTheirPort) {
    allow(false, true);
    set("CDDB.CDDB.Timeout", "60000");
    test::http_test_server named({cddb_reply(match), cddb_reply(entry), cddb_reply(match), cddb_reply(entry)});
    test::http_test_server fallback({cddb_reply("202 No match\r\n")});
    // A host without a port is asked on cddb_servers().port, here the fallback server.
    cddb_servers().port = fallback.port();
    const std::string at_named = "127.0.0.1:" + std::to_string(named.port());
    struct row {
        const char* name;
        std::vector<std::string> hosts;
        bool found;
        std::size_t named_requests, fallback_requests;
        bool refused;
    } rows[] = {
        {"host:port", {at_named}, true, 2, 0, false},
        {"plain host on the settings' port", {"127.0.0.1"}, false, 0, 1, false},
        {"bad ports skipped, the next server asked",
         {"127.0.0.1:", "127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:80x", "127.0.0.1:-5", ":1234", at_named},
         true,
         2,
         0,
         true},
    };
    // Bad values include an empty port, 0, a port above 65535, trailing letters, a negative port
    // and a missing host. Each is skipped, and the named server after them answers.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::size_t named_before = named.requests().size(), fallback_before = fallback.requests().size();
        servers(r.hosts);
        cddb_info info;
        // Empties and restarts the capture so that log holds only this lookup's output; capturing
        // then resumes for the next row and for TearDown.
        testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        EXPECT_EQ(cddb_lookup_disc(info, "d:"), r.found);
        const std::string log = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        EXPECT_EQ(named.requests().size() - named_before, r.named_requests);
        EXPECT_EQ(fallback.requests().size() - fallback_before, r.fallback_requests);
        // Only the out-of-range port 65536 is checked for its refusal line; the other bad values
        // need only be skipped.
        EXPECT_EQ(log.find("\"127.0.0.1:65536\" refused") != std::string::npos, r.refused) << log;
        if (r.found) {
            EXPECT_EQ(info.track_titles.at(0), "One");
        }
        // Removes the entry a successful row cached, so the next row reaches the servers again.
        std::filesystem::remove(folder.path() / "cddb.db");
        boxes();
    }
}

TEST_F(CddbLookup, EveryServerFailing) {
    struct row {
        const char* name;
        const char* timeout;  // nullptr: no "Timeout" child (3000 ms)
        std::vector<std::string> hosts;
        std::size_t requests;
    } rows[] = {
        {"time limit 0 stops after the first", "0", {"127.0.0.1", "127.0.0.1"}, 1},
        {"default limit asks both", nullptr, {"127.0.0.1", "127.0.0.1"}, 2},
        {"limit not a number counts as 0", "soon", {"127.0.0.1", "127.0.0.1"}, 1},
        {"empty server list", "3000", {}, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Clears the previous row's Timeout, so a row without one gets the default.
        control_manager::instance().reset();
        allow(false, true);
        // Each answer takes a moment, so that some time has passed after the first server.
        test::http_test_server server({cddb_reply("202 No match\r\n")},
                                      [](const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
        cddb_servers().port = server.port();
        servers(r.hosts);
        if (r.timeout) set("CDDB.CDDB.Timeout", r.timeout);
        cddb_info info;
        // A limit of 0 ends the lookup after the first server because its 5 ms answer has already
        // used the time; a non-numeric limit behaves the same.
        EXPECT_FALSE(cddb_lookup_disc(info, "d:"));
        EXPECT_EQ(server.requests().size(), r.requests);
        // When every server fails, the disc id is recorded in failed_ids, and both the question
        // and "NoCDDBFound" are shown.
        EXPECT_EQ(info.failed_ids, std::vector<std::uint32_t>{example_id});
        EXPECT_EQ(boxes(), (keys{"OnlineQuery", "NoCDDBFound"}));

        // Refused from now on: no question, no message, no network.
        EXPECT_FALSE(cddb_lookup_disc(info, "d:"));
        EXPECT_EQ(server.requests().size(), r.requests);
        EXPECT_EQ(boxes(), keys{});

        // Another disc in the same drive is looked up again.
        test::cddb_test::insert(test::other_toc);
        // The other disc has a new id, so it is asked for and fails on its own, adding a second
        // failed id.
        EXPECT_FALSE(cddb_lookup_disc(info, "d:"));
        EXPECT_EQ(info.failed_ids.size(), 2u);
        EXPECT_EQ(boxes(), (keys{"OnlineQuery", "NoCDDBFound"}));
        // Puts the example disc back for the next row.
        test::cddb_test::insert(test::example_toc);
    }
}

TEST_F(CddbLookup, DefaultServerWithoutSettings) {
    allow(false, true);
    test::http_test_server server({cddb_reply("202 No match\r\n")});
    cddb_servers().port = server.port();
    cddb_info info;
    // Only the default server is asked. Its failure is not recorded, so the second lookup sends
    // another request.
    EXPECT_FALSE(cddb_lookup_disc(info, "d:"));
    EXPECT_FALSE(cddb_lookup_disc(info, "d:"));  // not recorded: asked again
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(info.failed_ids.empty());
    EXPECT_EQ(boxes(), (keys{"OnlineQuery", "OnlineQuery"}));

    set("CDDB.CDDB.Timeout", "10");  // the node without a "Server" child
    EXPECT_FALSE(cddb_lookup_disc(info, "d:"));
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(boxes(), keys{"OnlineQuery"});
}

// A server that never answers, and one that sends a byte now and then (never long enough
// apart for a receive time-out): the lookup ends by its "Timeout", as a failure of every
// server, and all the while the window answers the message server's requests at once.
TEST_F(CddbLookup, ASilentOrSlowServerHoldsNeitherTheLookupNorTheWindow) {
    using namespace std::chrono;
    // Marks this thread as the main thread. The engine thread's requests are then served by it, so
    // the lookup must keep serving them while it waits on the network.
    platform::set_main_thread();
    set("Texte.T_Probe.Text", "here");
    // The second callback answers "get" requests from the control database, so a correct reply
    // carries "here".
    commander messages({[](const std::string&, const std::string&, const std::string&, const std::string&) {},
                        [](const std::string& typ, const std::string& name, const std::string& property) {
                            return control_manager::instance().get(typ, name, property);
                        }});
    struct row {
        const char* name;
        test::http_reply reply;
    } rows[] = {
        {"silent", {"", test::http_reply::silent}},
        {"a byte every 300 ms", {"HTTP/1.0 200 OK\r\n\r\n200 ", test::http_reply::close, 0, "r", 100000, 300}},
    };
    // The whole lookup, across both servers, must end within this limit plus 700 ms.
    constexpr auto limit = milliseconds(1500);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        allow(false, true);
        test::http_test_server server({r.reply});
        cddb_servers().port = server.port();
        servers({"127.0.0.1", "127.0.0.1"});
        set("CDDB.CDDB.Timeout", std::to_string(limit.count()));

        std::atomic<bool> looking{true};
        std::atomic<int> gets{0}, wrong{0};
        std::atomic<long long> slowest_ms{0};
        // Plays the engine: every 20 ms it asks for T_Probe's text, counting answers and wrong
        // answers and keeping the slowest reply.
        std::thread engine([&] {
            while (looking) {
                ipc_message request, answer;
                request.pack({"get", "Texte", "T_Probe", "Text"});
                const auto asked = steady_clock::now();
                messages.execute(answer, request);
                const long long took = duration_cast<milliseconds>(steady_clock::now() - asked).count();
                if (took > slowest_ms) slowest_ms = took;
                std::vector<std::string> words;
                answer.unpack(words);
                if (words != std::vector<std::string>{"get", "true", "0", "here"}) ++wrong;
                ++gets;
                std::this_thread::sleep_for(milliseconds(20));
            }
        });
        const auto began = steady_clock::now();
        cddb_info info;
        const bool found = cddb_lookup_disc(info, "d:");
        const auto took = steady_clock::now() - began;
        // The engine's last request is answered while it stops.
        looking = false;
        std::atomic<bool> stopped{false};
        // The engine may be waiting on a request that only this thread serves, so it is joined on
        // another thread while this loop keeps serving.
        std::thread waiter([&] {
            engine.join();
            stopped = true;
        });
        while (!stopped) {
            platform::serve_main_thread_requests();
            std::this_thread::sleep_for(milliseconds(1));
        }
        waiter.join();

        EXPECT_FALSE(found);
        EXPECT_LT(took, limit + milliseconds(700));
        EXPECT_EQ(info.failed_ids, std::vector<std::uint32_t>{example_id});
        EXPECT_EQ(boxes(), (keys{"OnlineQuery", "NoCDDBFound"}));
        // More than 10 correct answers, each under 100 ms, during about 1.5 s show that the window
        // was never held.
        EXPECT_GT(gets.load(), 10);
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_LT(slowest_ms.load(), 100);
    }
}

TEST_F(CddbLookup, CursorComesBack) {
    allow(false, true);
    servers({});
    write("busy.cur", "cursor");
    for (const char* file : {"busy.cur", "missing.cur"}) {
        SCOPED_TRACE(file);
        set("CDDB.CDDB.Cursor", file);
        const auto hand = platform::load_cursor(platform::cursor_shape::hand);
        // With no servers the lookup fails at once. For an existing cursor file and a missing one
        // alike, it restores the cursor set before it.
        platform::set_cursor(hand);
        cddb_info info;
        EXPECT_FALSE(cddb_lookup_disc(info, "d:"));
        EXPECT_EQ(platform::get_cursor(), hand);
    }
    platform::set_cursor(0);
    boxes();
}

TEST_F(CddbLookup, NoDiscIsLookedUpWithoutBeingRecorded) {
    // With the disc removed there is no id: the question and the failure message still appear, but
    // nothing enters failed_ids.
    eject();
    allow(true, true);
    servers({"127.0.0.1"});
    cddb_info info;
    EXPECT_FALSE(cddb_lookup_disc(info, "d:"));
    EXPECT_TRUE(info.failed_ids.empty());
    EXPECT_EQ(boxes(), (keys{"OnlineQuery", "NoCDDBFound"}));
}

}  // namespace
}  // namespace orvix
