/*
 * Plays another program that owns the X CLIPBOARD selection, answering requests from a thread that
 * takes over the Xlib connection once the constructor ends. The constructor opens the display,
 * interns each offered target, creates a 1x1 unmapped window and claims the selection. serve polls
 * the connection, counts each SelectionRequest, and answers it or holds it according to the
 * replies mode. answer writes TARGETS or a matching target's bytes to the requestor's property and
 * sends SelectionNotify. A large text in the piece modes gets an INCR property through
 * start_pieces instead, and next_piece writes each later piece when the requestor deletes the
 * property.
 */
#include "tests/support/x_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>

namespace orvix::test {

// answers false maps to replies::never, so requests are still counted by asked() but none is ever
// answered.
x_clipboard::x_clipboard(const std::string& display, std::string text, bool answers)
    : x_clipboard(display, offers{{"UTF8_STRING", text}, {"STRING", text}},
                  answers ? replies::at_once : replies::never) {}

x_clipboard::x_clipboard(const std::string& display, offers offered, replies how) : how_(how) {
    display_ = XOpenDisplay(display.c_str());
    // Without a display it returns before the thread starts: owned() stays false and the
    // destructor finds nothing to join.
    if (!display_) return;
    for (auto& [target, bytes] : offered)
        offered_.emplace_back(XInternAtom(display_, target.c_str(), False), std::move(bytes));
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
    XSetSelectionOwner(display_, clipboard, window_, CurrentTime);
    // Ownership is read back rather than assumed, since the server may leave another owner in
    // place.
    owned_ = XGetSelectionOwner(display_, clipboard) == window_;
    // The connection is the thread's alone from here on.
    thread_ = std::thread([this] { serve(); });
}

x_clipboard::~x_clipboard() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (display_) XCloseDisplay(display_);
}

void x_clipboard::serve() {
    // Requests waiting for release live only on the serving thread, so no lock guards them.
    std::vector<XSelectionRequestEvent> held;
    while (!stop_) {
        // Read once: the held requests are answered before any that comes after them.
        const bool released = released_;
        if (released) {
            for (const auto& r : held) answer(&r);
            held.clear();
        }
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
            if (e.type == PropertyNotify) next_piece(&e.xproperty);
            if (e.type != SelectionRequest) continue;
            ++asked_;
            // at_once and both piece modes answer every request; when_released answers new ones
            // directly once released. Before release, when_released and held_ones_only hold
            // requests. After release, held_ones_only drops new ones, and never drops every
            // request.
            if (how_ == replies::at_once || how_ == replies::in_pieces || how_ == replies::pieces_never_come ||
                (how_ == replies::when_released && released))
                answer(&e.xselectionrequest);
            else if (how_ != replies::never && !released)
                held.push_back(e.xselectionrequest);
        }
        // The 10 ms timeout bounds how long stop_ and released_ go unseen when no event arrives.
        pollfd p{ConnectionNumber(display_), POLLIN, 0};
        poll(&p, 1, 10);
    }
}

void x_clipboard::answer(const void* request) {
    const auto& r = *static_cast<const XSelectionRequestEvent*>(request);
    const Atom targets = XInternAtom(display_, "TARGETS", False);
    // Old requestors name no property: the target is the property then.
    const Atom property = r.property != None ? r.property : r.target;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display_;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    // None stays as the reply's property for a target that is not offered, which tells the
    // requestor it is refused.
    reply.property = None;
    bool text = false;
    if (r.target == targets) {
        // TARGETS lists itself first, then each offered atom, written as 32-bit items of type
        // ATOM.
        std::vector<Atom> list{targets};
        for (const auto& offer : offered_) list.push_back(offer.first);
        XChangeProperty(display_, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
        reply.property = property;
    }
    for (const auto& [target, bytes] : offered_) {
        if (r.target != target) continue;
        if (!start_pieces(r.requestor, property, target, bytes))
            XChangeProperty(display_, r.requestor, property, target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        reply.property = property;
        text = true;
    }
    XSendEvent(display_, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    // On the server before it counts: a test that waits for it knows the answer is on its way.
    XSync(display_, False);
    // Only data answers count: a TARGETS reply or a refusal leaves answered_ unchanged.
    if (text) ++answered_;
}

bool x_clipboard::start_pieces(unsigned long requestor, unsigned long property, unsigned long type,
                               const std::string& bytes) {
    // Exactly piece_size bytes (65536) still go whole; 65537 go in pieces.
    if ((how_ != replies::in_pieces && how_ != replies::pieces_never_come) || bytes.size() <= piece_size) return false;
    // The requestor's deletions of the property ask for the pieces.
    XSelectInput(display_, requestor, PropertyChangeMask);
    const long size = static_cast<long>(bytes.size());
    // The INCR property holds one 32-bit item, the total size; Xlib takes format-32 data as longs.
    XChangeProperty(display_, requestor, property, XInternAtom(display_, "INCR", False), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    // The transfer points into offered_, which only the constructor fills.
    transfers_.push_back({requestor, property, type, &bytes, 0, false});
    return true;
}

void x_clipboard::next_piece(const void* deleted) {
    const auto& p = *static_cast<const XPropertyEvent*>(deleted);
    if (p.state != PropertyDelete) return;
    for (auto t = transfers_.begin(); t != transfers_.end(); ++t) {
        if (t->requestor != p.window || t->property != p.atom) continue;
        // A deletion after the empty piece is the requestor's acknowledgement of the end; only
        // then is the transfer counted and dropped.
        if (t->ended) {
            ++transfers_ended_;
            transfers_.erase(t);
            return;
        }
        // The transfer stays in the list, so it never ends and transfers_ended() never counts it.
        if (how_ == replies::pieces_never_come) return;
        // For 150000 bytes the pieces are 65536, 65536 and 18928, then 0; the empty piece marks
        // the end and is counted in pieces_ too.
        const std::size_t n = std::min(piece_size, t->bytes->size() - t->sent);
        XChangeProperty(display_, t->requestor, t->property, t->type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(t->bytes->data() + t->sent), static_cast<int>(n));
        XFlush(display_);
        t->sent += n;
        t->ended = n == 0;
        ++pieces_;
        return;
    }
}

}  // namespace orvix::test
