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

constexpr std::uint32_t ready_mark = 0x4f525443;  // "ORTC"
// How often a waiting client looks whether the server is still there.
constexpr int server_check_ms = 100;

// The turn of the clients: a robust mutex, so a client killed mid-request frees it.
struct turn_block {
    std::atomic<std::uint32_t> ready;
    platform::robust_mutex mutex;
};

}  // namespace

struct message_client::channel {
    std::string mark;
    platform::shared_memory block;
    platform::shared_memory turn;
    platform::named_event in;
    platform::named_event out;
    std::unique_ptr<orvix::ipc_message> message = std::make_unique<orvix::ipc_message>();

    turn_block& turns() { return *static_cast<turn_block*>(turn.data()); }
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
        // A turn block whose maker died before making it ready is made again, once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            c->turn = platform::shared_memory::create("clients" + prefix, sizeof(turn_block));
            if (c->turn.created()) {
                c->turns().mutex.init();
                c->turns().ready.store(ready_mark, std::memory_order_release);
            }
            for (int i = 0; i < 1000 && c->turns().ready.load(std::memory_order_acquire) != ready_mark; ++i)
                platform::wait_on_word(c->turns().ready, 0, 1);
            if (c->turns().ready.load() == ready_mark) {
                channel_ = std::move(c);
                return true;
            }
            c->turn.release();
            platform::shared_memory::remove("clients" + prefix);
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

bool message_client::exchange(const std::vector<std::string>& request, std::vector<std::string>& answer,
                              int timeout_ms) {
    if (!channel_) return false;
    channel& c = *channel_;
    platform::robust_lock turn(c.turns().mutex);
    // The request from offset 0, a NUL after it.
    c.message->pack(request);
    auto* view = static_cast<unsigned char*>(c.block.data());
    std::memcpy(view, c.message->data, c.message->length);
    view[c.message->length < orvix::ipc_block_size ? c.message->length : 0] = 0;
    c.out.reset();
    // Signal and wait, giving up early when the server goes away. A request
    // nobody took is withdrawn, so a later server does not run it.
    c.in.set();
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (c.out.wait(static_cast<int>(std::clamp<long long>(left, 0, server_check_ms)))) break;
        if (clock::now() >= deadline || !platform::instance_lock::present(c.mark)) {
            c.in.reset();
            return false;
        }
    }
    // Read straight from the block, then reset the answer event.
    c.message->base = view;
    c.message->set_length(orvix::ipc_block_size);
    c.message->unpack(answer);
    c.message->base = c.message->data;
    c.out.reset();
    return true;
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
