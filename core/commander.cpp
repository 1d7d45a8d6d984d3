#include "core/commander.h"

#include <chrono>
#include <iostream>
#include <mutex>
#include <vector>

#include "core/process_values.h"
#include "platform/main_thread.h"

namespace orvix {
namespace {

const std::string empty_value = "$%$";

// The trace and the get values go to standard output as they come, open lines included.
void write_out(const std::string& text) {
    std::cout << text << std::flush;
}

// commander_busy while a request's work runs; a request served inside another one's loop
// leaves it as it found it.
class busy_scope {
public:
    busy_scope() { commander_busy = true; }
    ~busy_scope() { commander_busy = outer_; }
    busy_scope(const busy_scope&) = delete;
    busy_scope& operator=(const busy_scope&) = delete;

private:
    bool outer_ = commander_busy.load();
};

}  // namespace

commander::commander(control_access access) : access_(std::move(access)) {}

commander::~commander() { stop(); }

void commander::start_serving(const std::string& prefix) {
    stop();
    open(prefix);
    stopping_ = false;
    started_ = false;
    thread_ = std::thread(&commander::thread_main, this);
    while (!started_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void commander::stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    stop_serving();
    thread_.join();
    close();
}

void commander::thread_main() {
    started_ = true;
    while (!stopping_) {
        if (is_open()) {
            try {
                serve();
            } catch (const std::exception& failure) {
                // One bad request must not end the serving.
                std::cerr << "commander::serve failed: " << failure.what() << std::endl;
            } catch (...) {
                std::cerr << "commander::serve failed" << std::endl;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // no channel: do not spin
        }
    }
}

void commander::execute(ipc_message& answer, ipc_message& request) {
    // The request's words.
    std::vector<std::string> words;
    request.unpack(words);
    std::vector<std::string> reply;
    if (words.empty()) {
        // Empty request.
        reply = {"error", "false", "-1"};
    } else {
        // The verb, "true", "0".
        reply = {words[0], "true", "0"};
        if (words[0] == "set" && words.size() >= 4) {
            // Set; a missing or empty value is "$%$".
            std::string value = words.size() > 4 && !words[4].empty() ? words[4] : empty_value;
            if (debug_log_flag)
                write_out("commander::execute ->" + words[0] + " " + words[1] + " " + words[2] + " " + words[3] + " " +
                          (words.size() > 4 ? words[4] : "-") + "\n");
            // Answered once the set is done, or once it runs a loop of its own (a box, a job's
            // progress, a CD lookup): the channel then serves the requests that come meanwhile.
            // The work may outlive this call, so it owns its words.
            try {
                platform::run_on_main_thread_until_looping(
                    [set = access_.set, typ = words[1], name = words[2], property = words[3], value] {
                        const busy_scope busy;
                        set(typ, name, property, value);
                    });
            } catch (const std::exception&) {}
        } else if (words[0] == "get" && words.size() >= 4) {
            // Get.
            if (debug_log_flag)
                write_out("commander::execute ->" + words[0] + " " + words[1] + " " + words[2] + " " + words[3] + " ->");
            std::string value;
            try {
                platform::run_on_main_thread([&] {
                    const busy_scope busy;
                    value = access_.get(words[1], words[2], words[3]);
                });
            } catch (const std::exception&) {}
            if (value.empty()) {
                reply.push_back(empty_value);
            } else {
                write_out(value + "\n");
                reply.push_back(value);
            }
        }
    }
    // Pack the answer.
    answer.pack(reply);
}

}  // namespace orvix
