#include "engine/technik/message_client.h"

#include <atomic>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "core/ipc_server.h"
#include "platform/named_event.h"
#include "platform/shared_memory.h"
#include "platform/shared_sync.h"

namespace technik {
namespace {

constexpr std::uint32_t ready_mark = 0x4f525443;  // "ORTC"

// The turn of the clients: a robust mutex, so a client killed mid-request frees it.
struct turn_block {
    std::atomic<std::uint32_t> ready;
    platform::robust_mutex mutex;
};

}  // namespace

struct message_client::channel {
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
    try {
        auto c = std::make_unique<channel>();
        c->block = platform::shared_memory::open("MM" + prefix, orvix::ipc_block_size);
        c->in = platform::named_event::open("INE" + prefix);
        c->out = platform::named_event::open("OUTE" + prefix);
        c->turn = platform::shared_memory::create("clients" + prefix, sizeof(turn_block));
        if (c->turn.created()) {
            c->turns().mutex.init();
            c->turns().ready.store(ready_mark, std::memory_order_release);
        }
        for (int i = 0; i < 1000 && c->turns().ready.load(std::memory_order_acquire) != ready_mark; ++i)
            platform::wait_on_word(c->turns().ready, 0, 1);
        if (c->turns().ready.load() != ready_mark) return false;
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
    platform::robust_lock turn(c.turns().mutex);
    // 2. The request from offset 0, a NUL after it.
    c.message->pack(request);
    auto* view = static_cast<unsigned char*>(c.block.data());
    std::memcpy(view, c.message->data, c.message->length);
    view[c.message->length < orvix::ipc_block_size ? c.message->length : 0] = 0;
    c.out.reset();
    // 3. and 4. Signal and wait.
    c.in.set();
    if (!c.out.wait(timeout_ms)) return false;
    // 5. Read straight from the block; 6. reset the answer event.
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
    if (!send_request(request, answer)) {
        std::cerr << "technik: the program does not answer\n";
        return 1;
    }
    for (const auto& text : answer) std::cout << text << "\n";
    return 0;
}

}  // namespace technik
