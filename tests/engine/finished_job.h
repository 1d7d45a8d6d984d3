#pragma once
// An engine job run in the test's own process as the player sends it, to its end.
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/technik/job_reader.h"
#include "engine/technik/long_jobs.h"

namespace orvix::test {

// The job's closing message: "0", a failure ("read:", "write:"...) or a notice ("anew:").
inline std::string finished_job(const std::string& verb, std::vector<std::string> parameters) {
    technik::job j;
    j.verb = verb;
    j.parameters = std::move(parameters);
    technik::long_job_runner runner;
    runner.start(j);
    while (runner.running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return runner.message();
}

// A message that tells no file it could not read or write.
inline bool job_wrote(const std::string& message) {
    return message.rfind("read:", 0) != 0 && message.rfind("write:", 0) != 0;
}

}  // namespace orvix::test
