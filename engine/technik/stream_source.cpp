#include "engine/technik/stream_source.h"

#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

#include "core/http_body.h"
#include "core/http_head.h"
#include "core/socket_stream.h"
#include "core/url.h"

namespace technik {
namespace {

using clock_type = std::chrono::steady_clock;

// A stream that cannot deliver the next piece within this long has stalled: its song ends.
std::atomic<long long> stall_limit_ms{10000};

clock_type::time_point stall_deadline() { return clock_type::now() + std::chrono::milliseconds(stall_limit_ms.load()); }

// Radio servers answer "ICY 200 OK", which is no HTTP status line, or name the station in
// "icy-" headers.
bool answers_as_radio(const orvix::socket_ostream& answer) {
    if (answer.status_code.empty()) return true;
    return std::any_of(answer.response_headers.begin(), answer.response_headers.end(),
                       [](const auto& header) { return header.first.rfind("icy-", 0) == 0; });
}

// The system's cause comes first: it holds no ":", an address may ("[::1]:80").
std::string connect_reason(const orvix::connect_failure& failure) {
    std::string cause = failure.cause;
    std::replace(cause.begin(), cause.end(), ':', ' ');
    return "connect:" + cause + ":" + failure.address;
}

class stream_source : public audio_source {
public:
    // The connection exists from the start: interrupt() reaches its connect too.
    explicit stream_source(stream_kind kind)
        : in_(std::make_unique<orvix::socket_istream>(stall_deadline())), radio_(kind == stream_kind::radio) {}
    ~stream_source() override {
        if (handle_) mpg123_delete(handle_);
    }

    // Why the stream cannot play ("refused", "connect:<cause>:<host:port>", "http:<code>",
    // "silent", "notaudio"); "" when it plays. "silent": the server took the request and then
    // sent nothing within the stall limit.
    std::string open(const std::string& text) {
        orvix::url address;
        address.split(text);
        if (address.host.empty()) return "refused";
        try {
            in_->connect(address.host, address.port);
        } catch (const orvix::connect_failure& failure) {
            return connect_reason(failure);
        }
        orvix::socket_ostream out(in_->buffer());
        out.version = "1.0";
        out.set_get(address.path.empty() ? "/" : address.path);
        out.send_request();
        if (out.status_code.empty() && out.response_headers.empty() && in_->broken()) return "silent";
        if (out.head_too_large) return "notaudio";
        // Radio servers may answer "ICY 200 OK", which carries no HTTP status code.
        if (!out.status_code.empty() && out.status_code != "200") return "http:" + out.status_code;
        if (answers_as_radio(out)) radio_ = true;
        orvix::http_head head;
        head.headers = out.response_headers;
        body_ = std::make_unique<orvix::http_body>(*in_->buffer(), head);
        if (!body_->acceptable()) return "notaudio";
        int error = 0;
        handle_ = mpg123_new(nullptr, &error);
        if (!handle_ || mpg123_open_feed(handle_) != MPG123_OK) return "notaudio";
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // The first frame fixes the format.
        std::vector<std::int16_t> probe(4608);
        std::size_t done = 0;
        // Within the first megabyte, as a stream that is audio shows it.
        while (fed_ < (1u << 20)) {
            const int result = mpg123_read(handle_, reinterpret_cast<unsigned char*>(probe.data()),
                                           probe.size() * 2, &done);
            if (result == MPG123_NEW_FORMAT) return take_mp3_format(handle_) ? "" : "notaudio";
            if (result != MPG123_NEED_MORE) return "notaudio";
            if (!feed()) return in_->broken() ? "silent" : "notaudio";
        }
        return "notaudio";
    }

    // The song thread's reader: whatever goes wrong ends the song, nothing leaves it.
    std::size_t read(std::int16_t* out, std::size_t frames) override {
        try {
            return decode(out, frames);
        } catch (...) {
            return 0;
        }
    }

    bool seek(std::int64_t) override { return false; }
    void interrupt() override { in_->interrupt(); }
    std::string end_failure() const override { return end_failure_; }

private:
    std::size_t decode(std::int16_t* out, std::size_t frames) {
        const std::size_t frame_bytes = static_cast<std::size_t>(channels_) * 2;
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        std::size_t filled = 0;
        while (filled < frames * frame_bytes) {
            std::size_t done = 0;
            const int result = mpg123_read(handle_, bytes + filled, frames * frame_bytes - filled, &done);
            filled += done;
            if (result == MPG123_NEED_MORE) {
                if (!feed()) break;  // the stream has ended, broken off or stalled
            } else if (result != MPG123_OK && result != MPG123_NEW_FORMAT && done == 0) {
                break;
            }
        }
        return filled / frame_bytes;
    }

    // Hands the decoder what has come of the body, waiting only for its first byte; false at
    // its end, when the connection broke off, or when it stalled: less than a piece came
    // within the stall limit (a peer trickling bytes counts as stalled).
    bool feed() {
        char chunk[4096];
        if (window_bytes_ == 0) window_end_ = stall_deadline();
        in_->set_deadline(window_end_);
        const std::size_t n = body_->read_some(chunk, sizeof chunk);
        if (n == 0 || in_->broken()) {
            if (handle_ && fed_ > 0) end_failure_ = why_it_ended();
            return false;
        }
        window_bytes_ += n;
        fed_ += n;
        if (window_bytes_ >= sizeof chunk) window_bytes_ = 0;
        return mpg123_feed(handle_, reinterpret_cast<unsigned char*>(chunk), n) == MPG123_OK;
    }

    // Once it plays, a stream ends as it should where its body's framing ends, and a song
    // without framing where its server closes the connection, as a file ends. A radio stream
    // has no end: a close breaks it off ("closed"), as a dropped connection breaks off any
    // stream ("closed:<system cause>"). An interrupt is the user's stop.
    std::string why_it_ended() const {
        if (in_->broken()) {
            if (in_->timed_out()) return "stalled";
            return in_->receive_error() ? std::string("closed:") + std::strerror(in_->receive_error()) : "";
        }
        if (!in_->ended()) return "";
        if (body_->framed()) return body_->complete() ? "" : "closed";
        return radio_ ? "closed" : "";
    }

    std::unique_ptr<orvix::socket_istream> in_;
    std::unique_ptr<orvix::http_body> body_;
    mpg123_handle* handle_ = nullptr;
    // The bytes of the current stall window and when it ends.
    std::size_t window_bytes_ = 0;
    std::size_t fed_ = 0;
    clock_type::time_point window_end_;
    std::string end_failure_;
    bool radio_;
};

}  // namespace

void set_stream_stall_limit(std::chrono::milliseconds limit) { stall_limit_ms = limit.count(); }

std::unique_ptr<audio_source> open_stream(const std::string& url, std::string* failure, open_cancel* cancel,
                                          stream_kind kind) {
    std::string why;
    try {
        auto source = std::make_unique<stream_source>(kind);
        // The cancel lets go of the source before it goes, however the opening ends.
        struct watched {
            open_cancel* cancel;
            ~watched() {
                if (cancel) cancel->forget();
            }
        } watch{cancel};
        if (cancel) cancel->on_cancel([at = source.get()] { at->interrupt(); });
        why = source->open(url);
        // A stream opened as it was cancelled may have its connection broken off: dropped.
        if (why.empty() && cancel && cancel->cancelled()) why = "silent";
        if (why.empty()) return source;
    } catch (...) {
        why = "notaudio";  // a hostile server's answer is an unplayable song, never the engine's end
    }
    if (failure) *failure = why;
    return nullptr;
}

}  // namespace technik
