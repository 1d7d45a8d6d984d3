#pragma once
// Another program on an X display that owns the CLIPBOARD selection with a text, as an editor
// or a browser does after a copy, and answers requests for it (its targets and TARGETS) from
// a thread of its own until it goes; or, as a program that hangs, owns it and never answers,
// or answers only once it is released. A large text goes in pieces (INCR), as X programs send
// data larger than a request.
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct _XDisplay;  // Xlib's Display, kept out of the tests' headers

namespace orvix::test {

class x_clipboard {
public:
    // The bytes it has for each target it offers, by the target's name (also the answer's
    // type). A request for any other target is refused.
    using offers = std::vector<std::pair<std::string, std::string>>;
    // when_released: answers the requests held once it is released, and later ones at once;
    // held_ones_only: the held ones, then no more (as a program that hangs after an answer);
    // in_pieces: a text longer than `piece_size` bytes in pieces of that size; pieces_never_come:
    // it says so, then hangs before the first piece.
    enum class replies { at_once, never, when_released, held_ones_only, in_pieces, pieces_never_come };
    static constexpr std::size_t piece_size = 64 * 1024;

    // The text as UTF8_STRING and STRING (the same bytes).
    x_clipboard(const std::string& display, std::string text, bool answers = true);
    x_clipboard(const std::string& display, offers offered, replies how = replies::at_once);
    ~x_clipboard();
    x_clipboard(const x_clipboard&) = delete;
    x_clipboard& operator=(const x_clipboard&) = delete;

    // Whether it became the selection's owner.
    bool owned() const { return owned_; }
    // How many requests it got, and how many for its data it answered (each answer is on the
    // server before it counts).
    int asked() const { return asked_; }
    int answered() const { return answered_; }
    // Answers the requests held so far (when_released, held_ones_only).
    void release() { released_ = true; }
    // The pieces sent, and the transfers in pieces the requestor took to their empty end.
    int pieces_sent() const { return pieces_; }
    int transfers_ended() const { return transfers_ended_; }

private:
    // A text going in pieces: the next is written when the requestor deletes the last.
    struct transfer {
        unsigned long requestor = 0, property = 0, type = 0;
        const std::string* bytes = nullptr;
        std::size_t sent = 0;
        bool ended = false;  // the empty piece is written
    };
    void serve();
    void answer(const void* request);
    // Starts a transfer in pieces; false when the text goes whole.
    bool start_pieces(unsigned long requestor, unsigned long property, unsigned long type, const std::string& bytes);
    void next_piece(const void* deleted);

    ::_XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    std::vector<std::pair<unsigned long, std::string>> offered_;  // target atom, bytes
    replies how_ = replies::at_once;
    bool owned_ = false;
    std::atomic<int> asked_{0}, answered_{0}, pieces_{0}, transfers_ended_{0};
    std::vector<transfer> transfers_;  // the thread's
    std::atomic<bool> stop_{false}, released_{false};
    std::thread thread_;
};

}  // namespace orvix::test
