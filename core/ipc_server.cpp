#include "core/ipc_server.h"

#include <cstring>
#include <fstream>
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

ipc_server::ipc_server() = default;

ipc_server::~ipc_server() { close(); }

void ipc_server::open(const std::string& prefix) {
    request_event_name_ = "INE" + prefix;
    answer_event_name_ = "OUTE" + prefix;
    block_name_ = "MM" + prefix;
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
    // Wait for a request; the short rounds let stop_serving end the wait.
    while (!request_event_->wait(100)) {
        if (stopping_) return;
        // A restarted program opens while the old one still holds the mark: take it once
        // the old one is gone, so clients reach this one.
        if (!mark_name_.empty() && !mark_.held()) mark_.acquire(mark_name_);
    }
    request_event_->reset();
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
    // Trace.
    if (trace_boxes())
        platform::message_box(0, "Server Fetch Message : \n" + request->debug_text(), "Server Message");
    // Answer.
    execute(*answer, *request);
    // The answer replaces the request completely: its texts, then zeros to the end.
    std::memcpy(view, answer->data, answer->length);
    std::memset(view + answer->length, 0, ipc_block_size - answer->length);
    // Trace.
    if (trace_boxes())
        platform::message_box(0, "Server Send Responce : \n" + answer->debug_text(), "Server Message");
    // Signal.
    answer_event_->set();
}

void ipc_server::close() {
    open_ = false;
    mark_.release();  // waiting clients give up now instead of at their time-out
    request_event_.reset();
    answer_event_.reset();
    if (block_) block_->release();
    block_.reset();
}

}  // namespace orvix
