#include "tests/support/x_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <utility>

namespace orvix::test {

x_clipboard::x_clipboard(const std::string& display, std::string text, bool answers)
    : text_(std::move(text)), answers_(answers) {
    display_ = XOpenDisplay(display.c_str());
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
    XSetSelectionOwner(display_, clipboard, window_, CurrentTime);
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
    while (!stop_) {
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
            if (e.type != SelectionRequest) continue;
            ++asked_;
            if (answers_) answer(&e.xselectionrequest);
        }
        pollfd p{ConnectionNumber(display_), POLLIN, 0};
        poll(&p, 1, 50);
    }
}

void x_clipboard::answer(const void* request) {
    const auto& r = *static_cast<const XSelectionRequestEvent*>(request);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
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
    reply.property = None;
    if (r.target == targets) {
        const Atom offered[] = {targets, utf8, XA_STRING};
        XChangeProperty(display_, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 3);
        reply.property = property;
    } else if (r.target == utf8 || r.target == XA_STRING) {
        // The same bytes for both: the tests' texts are ASCII.
        XChangeProperty(display_, r.requestor, property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text_.data()), static_cast<int>(text_.size()));
        reply.property = property;
        ++answered_;
    }
    XSendEvent(display_, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
}

}  // namespace orvix::test
