#pragma once
// The engine's request channel: one shared block and two named events.
//
// A message is a packed list of NUL-ended texts from offset 0; it ends at the first empty
// text or at the end of the block. The client writes a request and sets the request event;
// the server answers in the same block and sets the answer event, which the client resets.
//
// Thread rules: `serve` and `execute` run on the owner's serving thread; `stop_serving` may
// be called from any thread and makes a waiting `serve` return within a short time.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/instance_lock.h"
#include "platform/shared_memory.h"
#include "platform/shared_sync.h"

namespace platform {
class named_event;
}

namespace orvix {

class shared_pointer;

constexpr std::uint32_t ipc_block_size = 30720;

class ipc_message {
public:
    ipc_message() : base(data) {}

    unsigned char data[ipc_block_size] = {};
    std::uint32_t length = 0;
    unsigned char* base;

    // Writes the texts back to back, each with its NUL. Texts that would not fit are left
    // out, with everything after them: the message is cut after its last whole text.
    // Returns the number of texts written.
    std::size_t pack(const std::vector<std::string>& texts);
    // Appends the texts of the message; never reads past `length` or the block.
    void unpack(std::vector<std::string>& texts) const;
    void set_length(std::uint32_t n) { length = n; }
    // "0:get\n1:Window\n..." for traces.
    std::string debug_text() const;
};

// Bytes of the message at the start of a block, the NUL that ends it included.
std::uint32_t message_end(const unsigned char* block);

// The lock a server holds while it serves the channel with `prefix`. The channel's
// objects outlive a run, so clients test this mark instead of waiting on a channel nobody
// serves (a program still starting, or a run that ended or was killed).
std::string ipc_server_mark(const std::string& prefix);

// What the clients and the server of one channel share beside the block (shared memory
// "channel" + prefix): the clients' turn, a lock on the block, and serial numbers that tie
// an answer to its request, so a client never reads the answer to an earlier request that
// its client gave up on.
struct ipc_channel_state {
    std::atomic<std::uint32_t> ready;
    platform::robust_mutex turn;   // one client at a time
    platform::robust_mutex block;  // the block, the events' setting and the serials
    std::uint32_t posted;          // the last request a client wrote to the block
    std::uint32_t answered;        // the request whose answer the block holds
};

// Opens the channel's shared state, making it when it does not exist; false when it cannot.
bool open_ipc_channel_state(const std::string& prefix, platform::shared_memory& state);

class ipc_server {
public:
    ipc_server();
    virtual ~ipc_server();
    ipc_server(const ipc_server&) = delete;
    ipc_server& operator=(const ipc_server&) = delete;

    // Names the objects "INE"+prefix, "OUTE"+prefix and "MM"+prefix and makes them; a
    // request or answer left in them by an earlier run is dropped. Then the server's mark is
    // taken, so clients see it only once the channel is clean.
    void open(const std::string& prefix);
    void create_objects();
    // Serves one request: waits for it, calls execute, writes the answer, signals it.
    // Returns at once when not open, and early when stop_serving was called.
    void serve();
    void stop_serving();
    void close();
    bool is_open() const { return open_; }

    // Answers one request.
    virtual void execute(ipc_message& answer, ipc_message& request) = 0;

private:
    bool trace_boxes() const;

    std::unique_ptr<platform::named_event> request_event_;
    std::unique_ptr<platform::named_event> answer_event_;
    std::string request_event_name_;
    std::string answer_event_name_;
    std::string block_name_;
    std::string mark_name_;
    std::string prefix_;
    platform::shared_memory state_;
    platform::instance_lock mark_;
    std::unique_ptr<shared_pointer> block_;
    // The two messages of an exchange, kept between requests (30 KiB each).
    std::unique_ptr<ipc_message> answer_;
    std::unique_ptr<ipc_message> request_;
    bool open_ = false;
    std::atomic<bool> stopping_{false};
};

}  // namespace orvix
