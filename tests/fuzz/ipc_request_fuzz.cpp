#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/commander.h"
#include "core/ipc_server.h"
#include "platform/main_thread.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {

void check_ipc_request_input(const std::uint8_t* data, std::size_t size) {
    // The block as a client left it: the bytes, then whatever length it claims.
    ipc_message request;
    const std::size_t copied = std::min<std::size_t>(size, ipc_block_size);
    std::memcpy(request.data, data, copied);
    std::uint32_t claimed = 0;
    if (size >= 4) std::memcpy(&claimed, data, 4);
    request.set_length(size % 2 ? claimed : static_cast<std::uint32_t>(copied));

    // The texts lie inside the block and its length, none holds a NUL or is empty, and
    // together with their NULs they take no more than the length.
    std::vector<std::string> words;
    request.unpack(words);
    std::size_t taken = 0;
    for (const std::string& w : words) {
        if (w.empty() || w.find('\0') != std::string::npos) std::abort();
        taken += w.size() + 1;
    }
    if (taken > std::size_t(std::min<std::uint32_t>(request.length, ipc_block_size)) + 1) std::abort();

    // Dispatched as the commander does: the answer repeats the verb (or is the error).
    platform::set_main_thread();
    std::vector<std::string> asked;
    commander server({[&](const std::string& t, const std::string& n, const std::string& p, const std::string& v) {
                          asked = {"set", t, n, p, v};
                      },
                      [&](const std::string& t, const std::string& n, const std::string& p) {
                          asked = {"get", t, n, p};
                          return n;
                      }});
    ipc_message answer;
    server.execute(answer, request);
    std::vector<std::string> reply;
    answer.unpack(reply);
    if (words.empty()) {
        if (reply != std::vector<std::string>{"error", "false", "-1"}) std::abort();
        return;
    }
    if (reply.size() < 3 || reply[1] != "true" || reply[2] != "0") std::abort();
    // A verb too long for the answer block is cut with everything after it.
    if (words[0].size() < ipc_block_size / 2 && reply[0] != words[0]) std::abort();
    if (!asked.empty() && (words.size() < 4 || asked[0] != words[0] || asked[1] != words[1])) std::abort();
}

}  // namespace orvix::test
