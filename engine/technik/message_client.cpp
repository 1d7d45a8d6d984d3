#include "engine/technik/message_client.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "core/ipc_server.h"
#include "platform/named_event.h"
#include "platform/instance_lock.h"
#include "platform/shared_memory.h"
#include "platform/shared_sync.h"

namespace technik {
namespace {

// How often a waiting client looks whether the server is still there.
constexpr int server_check_ms = 100;

}  // namespace

struct message_client::channel {
    std::string mark;
    platform::shared_memory block;
    platform::shared_memory state_block;
    platform::named_event in;
    platform::named_event out;
    std::unique_ptr<orvix::ipc_message> message = std::make_unique<orvix::ipc_message>();

    orvix::ipc_channel_state& state() { return *static_cast<orvix::ipc_channel_state*>(state_block.data()); }
};

message_client::message_client() = default;
message_client::~message_client() = default;

bool message_client::open(const std::string& prefix) {
    // The channel's objects outlive a run: without a server they would only swallow the
    // request.
    if (!platform::instance_lock::present(orvix::ipc_server_mark(prefix))) return false;
    try {
        auto c = std::make_unique<channel>();
        c->mark = orvix::ipc_server_mark(prefix);
        c->block = platform::shared_memory::open("MM" + prefix, orvix::ipc_block_size);
        c->in = platform::named_event::open("INE" + prefix);
        c->out = platform::named_event::open("OUTE" + prefix);
        if (!orvix::open_ipc_channel_state(prefix, c->state_block)) return false;
        channel_ = std::move(c);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool message_client::exchange(const std::vector<std::string>& request, std::vector<std::string>& answer,
                              int timeout_ms) {
    if (!channel_) return false;
    channel& c = *channel_;
    orvix::ipc_channel_state& state = c.state();
    platform::robust_lock turn(state.turn);
    auto* view = static_cast<unsigned char*>(c.block.data());
    std::uint32_t serial = 0;
    {
        // The request from offset 0, a NUL after it; then the signal.
        platform::robust_lock block(state.block);
        c.message->pack(request);
        std::memcpy(view, c.message->data, c.message->length);
        view[c.message->length < orvix::ipc_block_size ? c.message->length : 0] = 0;
        serial = ++state.posted;
        c.out.reset();
        c.in.set();
    }
    // Wait, giving up early when the server goes away. A request nobody took is
    // withdrawn, so a later server does not run it; one taken already is answered to nobody.
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (c.out.wait(static_cast<int>(std::clamp<long long>(left, 0, server_check_ms)))) {
            platform::robust_lock block(state.block);
            c.out.reset();
            if (state.answered == serial) {
                // Read straight from the block.
                c.message->base = view;
                c.message->set_length(orvix::ipc_block_size);
                c.message->unpack(answer);
                c.message->base = c.message->data;
                return true;
            }
            continue;  // the answer to an earlier request: not ours
        }
        if (clock::now() >= deadline || !platform::instance_lock::present(c.mark)) {
            platform::robust_lock block(state.block);
            c.in.reset();
            return false;
        }
    }
}

bool send_request(const std::vector<std::string>& request, std::vector<std::string>& answer,
                  const std::string& prefix, int timeout_ms) {
    message_client client;
    return client.open(prefix) && client.exchange(request, answer, timeout_ms);
}

int send_from_command_line(int argc, char** argv) {
    if (argc < 6 || argc > 7) {
        std::cerr << "usage: technik --send <verb> <Typ> <Name> <Prop> [<Value>]\n";
        return 2;
    }
    std::vector<std::string> request(argv + 2, argv + argc);
    std::vector<std::string> answer;
    if (!platform::instance_lock::present(orvix::ipc_server_mark("orvix"))) {
        std::cerr << "technik: the program is not serving requests (not running, or still starting)\n";
        return 1;
    }
    if (!send_request(request, answer)) {
        std::cerr << "technik: the program does not answer\n";
        return 1;
    }
    for (const auto& text : answer) std::cout << text << "\n";
    return 0;
}

}  // namespace technik
