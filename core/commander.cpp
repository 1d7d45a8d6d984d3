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
            try {
                platform::run_on_main_thread([&] {
                    commander_busy = true;
                    access_.set(words[1], words[2], words[3], value);
                    commander_busy = false;
                });
            } catch (const std::exception&) {
                commander_busy = false;
            }
        } else if (words[0] == "get" && words.size() >= 4) {
            // Get.
            if (debug_log_flag)
                write_out("commander::execute ->" + words[0] + " " + words[1] + " " + words[2] + " " + words[3] + " ->");
            std::string value;
            try {
                platform::run_on_main_thread([&] {
                    commander_busy = true;
                    value = access_.get(words[1], words[2], words[3]);
                    commander_busy = false;
                });
            } catch (const std::exception&) {
                commander_busy = false;
            }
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
