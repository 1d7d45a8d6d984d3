#include "core/engine_processes.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "core/log_line.h"
#include "platform/process.h"
#include "platform/window_registry.h"

namespace orvix {
namespace {

void start_engine(const char* program, bool own_output) {
    platform::spawn_options options;
    options.working_folder = ".";
    options.own_output = own_output;
    platform::spawn_detached(program, {}, options);  // a failure is tried again by the watchdog
}

bool technik2_window_exists() {
    return platform::find_window("ThunderForm", "OmbrelORVIXw2") ||
           platform::find_window("ThunderRT5Form", "OmbrelORVIXw2");
}

}  // namespace

void start_technik_threads() {
    std::thread(restart_technik_1).detach();
    std::thread(restart_technik_2).detach();
}

void restart_technik_1() {
    clear_command_channel(start_blanks);
    bool stream = std::ifstream("stream").good();
    start_engine("technik.exe", stream);
    log_line("restart technik 1");
    start_engine("technik2.exe", false);
}

void restart_technik_2() {
    clear_command_channel(start_blanks);
    log_line("restart technik 2");
    start_engine("technik2.exe", false);
}

void check_technik() {
    if (!technik2_window_exists()) restart_technik_2();
    if (!platform::find_window("OmbrelORVIX", "OmbrelORVIXw1")) restart_technik_1();
}

void close_technik() {
    char dropped[engine_status::buffer_size];
    KomGetString(dropped, sizeof dropped, 1);
    engine_job job("ende");
    job.line("dummy").line("dummy");
    send_engine_job(job, {}, start_blanks);  // the blank run of 1000, then the job
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    KomClose();
}

}  // namespace orvix
