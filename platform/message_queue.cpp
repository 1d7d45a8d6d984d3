// The message queue, timers, the default procedure, registered messages and the pump.
//
// Thread rules: the queue is the only part other threads touch (post_message from the
// registry's or an engine-facing thread); it has its own mutex, taken for nothing else.
// Everything else here runs on the main thread.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cctype>
#include <csignal>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>

#include "platform/main_thread.h"
#include "platform/text_encoding.h"
#include "platform/window_system.h"

namespace platform::detail {

namespace {

struct queue_state {
    std::mutex lock;
    std::deque<message> posted;
    bool quit_posted = false;
    int quit_code = 0;
    int wake_fd = -1;
};

queue_state& q() {
    static queue_state* s = [] {
        auto* n = new queue_state;
        n->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        return n;
    }();
    return *s;
}

std::mutex& registered_lock() {
    static std::mutex m;
    return m;
}
std::map<std::string, unsigned>& registered() {
    static std::map<std::string, unsigned> names;
    return names;
}

int signal_pipe[2] = {-1, -1};
// Set after the pipe is written: the loop reads the pipe only when a signal came.
volatile std::sig_atomic_t signal_came = 0;
std::function<void()> termination_hook;

void on_signal(int) {
    char c = 1;
    if (signal_pipe[1] >= 0) [[maybe_unused]] auto n = write(signal_pipe[1], &c, 1);
    signal_came = 1;
}

void drain_fd(int fd) {
    char buf[64];
    while (read(fd, buf, sizeof buf) > 0) {
    }
}

void serve_termination() {
    if (signal_pipe[0] < 0 || !signal_came) return;
    signal_came = 0;
    char buf[16];
    bool requested = false;
    while (read(signal_pipe[0], buf, sizeof buf) > 0) requested = true;
    if (!requested) return;
    if (termination_hook) {
        termination_hook();
    } else {
        window_handle main = sys().main_window;
        if (find(main)) post_message(main, msg::close, 0, 0);
        else post_quit_message(0);
    }
}

bool matches(const message& m, window_handle filter) {
    if (!filter) return true;
    if (m.id == msg::quit) return true;
    return m.window == filter;
}

// The screen is brought up to date whenever the queue runs empty, and at the latest this long
// after the last time.
constexpr std::uint32_t present_interval_ms = 100;
std::uint32_t last_present = 0;

void present_now() {
    present_damage();
    last_present = now();
}

bool present_overdue() { return now() - last_present >= present_interval_ms; }

// A posted or input message, or the quit message.
bool take_posted(message& out, window_handle filter, bool remove) {
    auto& s = q();
    std::lock_guard<std::mutex> guard(s.lock);
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (!matches(*it, filter)) continue;
        out = *it;
        if (remove) s.posted.erase(it);
        return true;
    }
    if (!s.quit_posted) return false;
    out = message{};
    out.id = msg::quit;
    out.w = static_cast<wparam>(s.quit_code);
    if (remove) s.quit_posted = false;
    return true;
}

// Posted and input messages first, then paints, then timers.
bool take_next(message& out, window_handle filter, bool remove) {
    if (take_posted(out, filter, remove)) {
        wake_resting_timers();
        return true;
    }
    if (make_paint_message(out, filter)) return true;
    // A loop that lets one message through at a time (a long job's progress loop) rarely
    // finds the queue empty: what was drawn still reaches the screen a few times a second.
    if (present_overdue()) present_now();
    if (remove) return make_due_timer(out, filter);
    message probe;
    if (make_due_timer(probe, filter)) {
        // Looking only: the timer stays due.
        auto* w = find(probe.window);
        if (w) w->timers[static_cast<unsigned>(probe.w)].due = probe.time;
        out = probe;
        return true;
    }
    return false;
}

void gather_input() {
    auto& s = sys();
    serve_termination();
    s.display->process_input();
}

// The next timer's due time as a timerfd, so the loop sleeps in one poll on the display,
// the posted events and the timers together.
struct timer_clock {
    int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    bool armed = false;
    std::uint32_t armed_for = 0;

    // Arms the descriptor for `due` (ticks), `from_now` milliseconds away; set again only
    // when the due time moved.
    void arm(std::uint32_t due, int from_now) {
        if (fd < 0 || (armed && armed_for == due)) return;
        timespec now_at{};
        clock_gettime(CLOCK_MONOTONIC, &now_at);
        itimerspec when{};
        const long long ns = now_at.tv_nsec + static_cast<long long>(from_now) * 1000000LL;
        when.it_value.tv_sec = now_at.tv_sec + static_cast<time_t>(ns / 1000000000LL);
        when.it_value.tv_nsec = static_cast<long>(ns % 1000000000LL);
        armed = timerfd_settime(fd, TFD_TIMER_ABSTIME, &when, nullptr) == 0;
        armed_for = due;
    }
    void disarm() {
        if (fd < 0 || !armed) return;
        itimerspec off{};
        timerfd_settime(fd, 0, &off, nullptr);
        armed = false;
    }
    // After poll: an expiry read disarms it.
    void drain() {
        std::uint64_t expiries;
        if (fd >= 0 && read(fd, &expiries, sizeof expiries) == sizeof expiries) armed = false;
    }
};

timer_clock& timers_clock() {
    static timer_clock c;
    return c;
}

void wait_for_something(window_handle filter) {
    auto& s = sys();
    present_now();
    // A present that waited for the display may have read input meanwhile: it is taken now,
    // not when the display next sends something.
    if (s.display->input_read_ahead()) return;
    std::uint32_t due = 0;
    int timeout = -1;
    auto& clock = timers_clock();
    if (next_timer_due(due)) {
        std::uint32_t t = now();
        const int left = due > t ? static_cast<int>(due - t) : 0;
        if (left > 0 && !s.display->clock_is_real()) {
            s.display->jump_clock(due);
            return;
        }
        if (left == 0) timeout = 0;
        else if (clock.fd >= 0) clock.arm(due, left);
        else timeout = left;
    } else {
        clock.disarm();
    }
    pollfd fds[5];
    int n = 0;
    fds[n++] = {q().wake_fd, POLLIN, 0};
    if (int fd = s.display->input_fd(); fd >= 0) fds[n++] = {fd, POLLIN, 0};
    if (signal_pipe[0] >= 0) fds[n++] = {signal_pipe[0], POLLIN, 0};
    fds[n++] = {main_thread_wake_fd(), POLLIN, 0};
    const int timer_slot = clock.armed ? n : -1;
    if (timer_slot >= 0) fds[n++] = {clock.fd, POLLIN, 0};
    if (poll(fds, n, timeout) <= 0) return;
    if (fds[0].revents) {
        drain_fd(q().wake_fd);
        wake_resting_timers();
    }
    if (timer_slot >= 0 && fds[timer_slot].revents) clock.drain();
}

}  // namespace

void queue_input(const message& m) {
    auto& s = q();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.posted.push_back(m);
    }
    wake_main_loop();
}

void queue_reset() {
    auto& s = q();
    std::lock_guard<std::mutex> guard(s.lock);
    s.posted.clear();
    s.quit_posted = false;
    s.quit_code = 0;
}

void wake_main_loop() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(q().wake_fd, &one, sizeof one);
}

std::uint32_t now() { return sys().display->ticks(); }

bool make_due_timer(message& out, window_handle filter) {
    std::uint32_t t = now();
    // The one that fell due first, when a late loop finds several.
    window_handle first_window = 0;
    timer_record* first = nullptr;
    unsigned first_id = 0;
    for (auto& [handle, w] : sys().windows) {
        if (w->destroyed || (filter && handle != filter)) continue;
        for (auto& [id, timer] : w->timers) {
            if (timer.resting || static_cast<std::int32_t>(t - timer.due) < 0) continue;
            if (first && static_cast<std::int32_t>(timer.due - first->due) >= 0) continue;
            first_window = handle;
            first = &timer;
            first_id = id;
        }
    }
    if (!first) return false;
    out = message{};
    out.window = first_window;
    out.id = msg::timer;
    out.w = first_id;
    out.time = first->due;
    out.cursor = sys().cursor;
    // One message however late: the next one a full period from now.
    first->due = t + first->period;
    return true;
}

bool next_timer_due(std::uint32_t& due) {
    bool any = false;
    for (auto& [handle, w] : sys().windows) {
        if (w->destroyed) continue;
        for (auto& [id, timer] : w->timers) {
            if (timer.resting) continue;
            if (!any || static_cast<std::int32_t>(timer.due - due) < 0) due = timer.due;
            any = true;
        }
    }
    return any;
}

void wake_resting_timers() {
    // Woken together, the timers tick together: one wake-up of the loop for all of them.
    const std::uint32_t t = now();
    for (auto& [handle, w] : sys().windows)
        for (auto& [id, timer] : w->timers)
            if (timer.resting) {
                timer.resting = false;
                timer.due = t + timer.period;
            }
}

void kill_window_timers(window_handle window) {
    if (auto it = sys().windows.find(window); it != sys().windows.end()) it->second->timers.clear();
    auto& s = q();
    std::lock_guard<std::mutex> guard(s.lock);
    s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(),
                                  [&](const message& m) { return m.window == window; }),
                   s.posted.end());
}

void install_signal_handlers() {
    if (signal_pipe[0] >= 0) return;
    if (pipe2(signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void raise_termination_request() { on_signal(SIGTERM); }

}  // namespace platform::detail

namespace platform {

using namespace detail;

void set_termination_hook(std::function<void()> hook) {
    sys();
    termination_hook = std::move(hook);
}

bool get_message(message& out, window_handle filter) {
    sys();
    for (;;) {
        if (serve_main_thread_requests() > 0) wake_resting_timers();
        gather_input();
        if (take_next(out, filter, true)) return out.id != msg::quit;
        wait_for_something(filter);
    }
}

bool peek_message(message& out, window_handle filter, bool remove) {
    sys();
    if (serve_main_thread_requests() > 0) wake_resting_timers();
    gather_input();
    if (take_next(out, filter, remove)) return true;
    present_now();
    return false;
}

bool post_message(window_handle window, unsigned id, wparam w, lparam l) {
    message m;
    m.window = window;
    m.id = id;
    m.w = w;
    m.l = l;
    // Other threads touch nothing but the queue; a dead window's message is dropped when
    // it is dispatched.
    if (is_main_thread()) {
        if (window && !find(window)) return false;
        m.time = now();
        m.cursor = sys().cursor;
    }
    queue_input(m);
    return true;
}

lresult send_message(window_handle window, unsigned id, wparam w, lparam l) {
    auto* rec = find(window);
    if (!rec || !rec->cls.procedure) return 0;
    return rec->cls.procedure(window, id, w, l);
}

lresult dispatch_message(const message& m) {
    if (m.id == msg::quit || !m.window) return 0;
    return send_message(m.window, m.id, m.w, m.l);
}

bool translate_message(const message& m) {
    if (!m.character || !find(m.window)) return false;
    if (m.id != msg::key_down && m.id != msg::sys_key_down) return false;
    // The character comes next, before any later input: one message per byte of its UTF-8,
    // so that texts hold what Linux names hold.
    message c = m;
    c.id = m.id == msg::key_down ? msg::character : msg::sys_character;
    c.character = 0;
    const std::string bytes = m.character < 0x80 ? std::string(1, static_cast<char>(m.character))
                                                 : utf8_of(static_cast<char32_t>(m.character));
    auto& s = q();
    std::lock_guard<std::mutex> guard(s.lock);
    for (auto b = bytes.rbegin(); b != bytes.rend(); ++b) {
        c.w = static_cast<unsigned char>(*b);
        s.posted.push_front(c);
    }
    return true;
}

void post_quit_message(int exit_code) {
    auto& s = q();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.quit_posted = true;
        s.quit_code = exit_code;
    }
    wake_main_loop();
}

bool quit_posted() {
    auto& s = q();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.quit_posted;
}

int quit_code() {
    auto& s = q();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.quit_code;
}

lresult default_window_proc(window_handle window, unsigned id, wparam w, lparam l) {
    auto* rec = find(window);
    if (!rec) return 0;
    switch (id) {
    case msg::close:
        destroy_window(window);
        return 0;
    case msg::paint:
        begin_paint(window);
        end_paint(window);
        return 0;
    case msg::erase_background: {
        if (!rec->cls.background) return 0;
        // System colour 6 (window frame) and 7 are black on our skinless desktop.
        if (!rec->surface.empty()) std::memset(rec->surface.data(), 0, rec->surface.size());
        damage_whole(*rec);
        return 1;
    }
    case msg::set_cursor:
        set_cursor(rec->class_cursor ? rec->class_cursor : load_cursor(cursor_shape::arrow));
        return 1;
    default:
        return 0;
    }
}

unsigned register_window_message(const std::string& name) {
    std::string key = name;
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::lock_guard<std::mutex> guard(registered_lock());
    auto& names = registered();
    auto it = names.find(key);
    if (it != names.end()) return it->second;
    unsigned id = msg::first_registered + 1 + static_cast<unsigned>(names.size());
    names[key] = id;
    return id;
}

bool pump_one_message() {
    message m;
    if (!peek_message(m, 0, true)) return true;
    if (m.id == msg::quit) {
        post_quit_message(static_cast<int>(m.w));
        return false;
    }
    translate_message(m);
    dispatch_message(m);
    return true;
}

bool run_nested_loop(const std::function<bool()>& done) {
    message m;
    while (!done()) {
        if (!get_message(m)) {
            // The outer loop must see the quit too.
            post_quit_message(static_cast<int>(m.w));
            return false;
        }
        translate_message(m);
        dispatch_message(m);
    }
    return true;
}

bool set_timer(window_handle window, unsigned id, unsigned milliseconds) {
    auto* w = find(window);
    if (!w) return false;
    const unsigned period = std::max(1u, milliseconds);
    w->timers[id] = timer_record{period, now() + period, false};
    return true;
}

bool rest_timer(window_handle window, unsigned id) {
    auto* w = find(window);
    if (!w) return false;
    auto it = w->timers.find(id);
    if (it == w->timers.end()) return false;
    it->second.resting = true;
    return true;
}

void wake_timers() { wake_resting_timers(); }

bool kill_timer(window_handle window, unsigned id) {
    auto* w = find(window);
    return w && w->timers.erase(id) > 0;
}

std::uint32_t get_tick_count() { return now(); }

void sleep_milliseconds(unsigned milliseconds) { sys().display->sleep(milliseconds); }

}  // namespace platform
