#include "core/ipc_server.h"

#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "core/process_values.h"
#include "core/shared_pointer.h"
#include "platform/message_box.h"
#include "platform/named_event.h"

namespace orvix {

std::size_t ipc_message::pack(const std::vector<std::string>& texts) {
    length = 0;
    std::size_t written = 0;
    for (const std::string& text : texts) {
        std::size_t n = std::strlen(text.c_str());  // a text ends at its first NUL
        if (length + n + 1 > ipc_block_size) break;
        std::memcpy(base + length, text.c_str(), n + 1);
        length += static_cast<std::uint32_t>(n + 1);
        ++written;
    }
    return written;
}

void ipc_message::unpack(std::vector<std::string>& texts) const {
    const std::uint32_t end = length < ipc_block_size ? length : ipc_block_size;
    std::uint32_t offset = 0;
    while (offset < end) {
        const void* nul = std::memchr(base + offset, 0, end - offset);
        std::uint32_t n = nul ? static_cast<std::uint32_t>(static_cast<const unsigned char*>(nul) - (base + offset))
                              : end - offset;
        if (n == 0) break;
        texts.emplace_back(reinterpret_cast<const char*>(base + offset), n);
        offset += n + 1;
    }
}

std::string ipc_message::debug_text() const {
    std::vector<std::string> texts;
    unpack(texts);
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) out += std::to_string(i) + ":" + texts[i] + "\n";
    return out;
}

// Bytes of the message at `block`: its texts with their NULs and the NUL that ends them,
// or the whole block when no empty text ends it.
std::uint32_t message_end(const unsigned char* block) {
    std::uint32_t offset = 0;
    while (offset < ipc_block_size) {
        const void* nul = std::memchr(block + offset, 0, ipc_block_size - offset);
        if (!nul) return ipc_block_size;
        std::uint32_t n = static_cast<std::uint32_t>(static_cast<const unsigned char*>(nul) - (block + offset));
        offset += n + 1;
        if (n == 0) return offset;
    }
    return ipc_block_size;
}

std::string ipc_server_mark(const std::string& prefix) { return "served.MM" + prefix; }

namespace {
constexpr std::uint32_t state_ready_mark = 0x4f525443;  // "ORTC"
}  // namespace

bool open_ipc_channel_state(const std::string& prefix, platform::shared_memory& state) {
    const std::string name = "channel" + prefix;
    // A state whose maker died before making it ready is made again, once.
    for (int attempt = 0; attempt < 2; ++attempt) try {
        state = platform::shared_memory::create(name, sizeof(ipc_channel_state));
        auto* s = static_cast<ipc_channel_state*>(state.data());
        if (state.created()) {
            s->turn.init();
            s->block.init();
            s->posted = s->answered = 0;
            s->ready.store(state_ready_mark, std::memory_order_release);
        }
        for (int i = 0; i < 1000 && s->ready.load(std::memory_order_acquire) != state_ready_mark; ++i)
            platform::wait_on_word(s->ready, 0, 1);
        if (s->ready.load() == state_ready_mark) return true;
        state.release();
        platform::shared_memory::remove(name);
    } catch (const std::exception&) {
        state.release();
        return false;
    }
    return false;
}

ipc_server::ipc_server() = default;

ipc_server::~ipc_server() { close(); }

void ipc_server::open(const std::string& prefix) {
    request_event_name_ = "INE" + prefix;
    answer_event_name_ = "OUTE" + prefix;
    block_name_ = "MM" + prefix;
    prefix_ = prefix;
    mark_name_ = ipc_server_mark(prefix);
    create_objects();
}

void ipc_server::create_objects() {
    if (request_event_name_.empty() || answer_event_name_.empty()) return;
    using platform::named_event;
    try {
        request_event_ = std::make_unique<named_event>(
            named_event::create(request_event_name_, named_event::reset_kind::manual));
        request_event_->reset();
        answer_event_ = std::make_unique<named_event>(
            named_event::create(answer_event_name_, named_event::reset_kind::manual));
        answer_event_->reset();
        block_ = std::make_unique<shared_pointer>();
        block_->create(block_name_, ipc_block_size, "c");
        std::memset(block_->getPointer(), 0, ipc_block_size);
        // Without the shared state the channel still serves, as for a client that has none.
        if (!prefix_.empty() && !open_ipc_channel_state(prefix_, state_)) state_.release();
        // Without the mark clients would give up at once; serving goes on all the same.
        if (!mark_name_.empty()) mark_.acquire(mark_name_);
        open_ = true;
    } catch (const std::exception&) {
        open_ = false;
    }
}

bool ipc_server::trace_boxes() const {
    return debug_flag && std::ifstream("debug_eclient").good();
}

void ipc_server::serve() {
    // Not open: nothing to serve.
    if (!open_ || !request_event_ || !answer_event_ || !block_) return;
    // Trace.
    if (trace_boxes()) platform::message_box(0, "Server Waiting", "Server Message");
    // Wait for a request; stop_serving sets the event to end the wait. A restarted program
    // opens while the old one still holds the mark: short rounds take it once the old one is
    // gone, so clients reach this one.
    for (;;) {
        const bool marked = mark_name_.empty() || mark_.held();
        if (request_event_->wait(marked ? -1 : 100)) break;
        if (stopping_) return;
        if (!marked) mark_.acquire(mark_name_);
    }
    if (stopping_) return;
    ipc_channel_state* state = state_.data() ? static_cast<ipc_channel_state*>(state_.data()) : nullptr;
    std::optional<platform::robust_lock> lock;
    if (state) lock.emplace(state->block);
    // A request its client withdrew meanwhile is not there any more.
    if (state && !request_event_->wait(0)) return;
    request_event_->reset();
    const std::uint32_t taken = state ? state->posted : 0;
    // The request: the block's message (its texts and the empty text that ends
    // them; what follows is never read).
    auto* view = static_cast<unsigned char*>(block_->getPointer());
    if (!answer_) answer_ = std::make_unique<ipc_message>();
    if (!request_) request_ = std::make_unique<ipc_message>();
    ipc_message* answer = answer_.get();
    ipc_message* request = request_.get();
    std::memset(answer->data, 0, answer->length);  // zero after the last answer
    answer->set_length(0);
    std::uint32_t end = message_end(view);
    std::memcpy(request->data, view, end);
    request->set_length(end);
    lock.reset();
    // Trace.
    if (trace_boxes())
        platform::message_box(0, "Server Fetch Message : \n" + request->debug_text(), "Server Message");
    // Answer.
    execute(*answer, *request);
    if (state) lock.emplace(state->block);
    // A client that gave up has been followed by another, whose request is in the block now:
    // this answer belongs to nobody.
    if (state && state->posted != taken) return;
    // The answer replaces the request completely: its texts, then zeros to the end.
    std::memcpy(view, answer->data, answer->length);
    std::memset(view + answer->length, 0, ipc_block_size - answer->length);
    if (state) state->answered = taken;
    // Trace.
    if (trace_boxes())
        platform::message_box(0, "Server Send Responce : \n" + answer->debug_text(), "Server Message");
    // Signal.
    answer_event_->set();
}

void ipc_server::stop_serving() {
    stopping_ = true;
    // Wakes a waiting serve; the next open drops the request it seems to be.
    if (request_event_) request_event_->set();
}

void ipc_server::close() {
    open_ = false;
    mark_.release();  // waiting clients give up now instead of at their time-out
    request_event_.reset();
    answer_event_.reset();
    if (block_) block_->release();
    block_.reset();
    state_.release();
}

}  // namespace orvix
