// Start-up time of the player under a private Xvfb: from starting `orvix` (a copy of the
// program folder, default skin) to the first painted main window, beside a bare Xlib window
// that this probe starts and paints itself, in the same run. "Painted" means the window's
// first non-uniform pixels on the screen, read with XGetImage from the root window wherever
// no other window lies above it (the start-up picture does). Prints milliseconds.
//
//     startup_bench [runs]        (default 5; the median and the fastest run are printed)
//
// With --big-list, the player starts on a big current list instead and the probe also follows
// its processes through /proc until they settle, and times mpv reading the same list. With
// --use, it follows the idle player (and Audacious) and the playing player (and mpv) on their
// second start: processor use and wake-ups.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_tree.h"
#include "tests/support/xvfb.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr int window_width = 480, window_height = 270;  // the default skin's main window
const char* const bare_title = "startup_bench bare window";

// --- processes ------------------------------------------------------------------------------

struct process {
    pid_t pid = 0;
    // SIGTERM, then SIGKILL when it has not ended within `grace`.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(10)) {
        if (!pid) return;
        kill(pid, SIGTERM);
        for (auto end = clock_type::now() + grace; clock_type::now() < end;) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = 0;
    }
};

// Starts a program in `folder` with the environment plus `extra`, output to `log`.
process spawn(const std::string& program, const std::vector<std::string>& args, const fs::path& folder,
              const std::map<std::string, std::string>& extra, const fs::path& log) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string item = *e;
        auto eq = item.find('=');
        if (eq != std::string::npos) env[item.substr(0, eq)] = item.substr(eq + 1);
    }
    for (const auto& [k, v] : extra) env[k] = v;
    std::vector<std::string> env_items, argv_items = {program};
    for (const auto& [k, v] : env) env_items.push_back(k + "=" + v);
    argv_items.insert(argv_items.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argv_items) argv.push_back(a.data());
    for (auto& e : env_items) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    process p;
    if (posix_spawn(&p.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) p.pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return p;
}

// --- the probe ------------------------------------------------------------------------------

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

Window find_window(Display* d, const std::string& title) {
    Window root_return, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            if (title == name) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

struct box {
    int x, y, w, h;
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The screen rectangles of the viewable windows stacked above `w`.
std::vector<box> windows_above(Display* d, Window w) {
    std::vector<box> out;
    Window root_return, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) return out;
    bool above = false;
    for (unsigned i = 0; i < count; ++i) {
        if (children[i] == w) {
            above = true;
            continue;
        }
        XWindowAttributes a;
        if (above && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
            out.push_back({a.x, a.y, a.width, a.height});
    }
    if (children) XFree(children);
    return out;
}

// True when the uncovered part of the window shows more than one colour on the screen.
bool painted(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
    const std::vector<box> covers = windows_above(d, w);
    XImage* image = XGetImage(d, DefaultRootWindow(d), a.x, a.y, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return false;
    bool have_first = false, different = false;
    unsigned long first = 0;
    for (int y = 0; y < a.height && !different; y += 2)
        for (int x = 0; x < a.width && !different; x += 2) {
            if (std::any_of(covers.begin(), covers.end(), [&](const box& b) { return b.contains(a.x + x, a.y + y); }))
                continue;
            const unsigned long p = XGetPixel(image, x, y);
            if (!have_first) {
                first = p;
                have_first = true;
            } else if (p != first) {
                different = true;
            }
        }
    XDestroyImage(image);
    return different;
}

// Milliseconds from `start` until the window titled `title` is painted; -1 after 10 s.
double time_to_paint(Display* d, const std::string& title, const std::function<process()>& start,
                     process& started) {
    const auto t0 = clock_type::now();
    started = start();
    if (!started.pid) return -1;
    Window w = 0;
    while (clock_type::now() - t0 < std::chrono::seconds(10)) {
        if (!w) w = find_window(d, title);
        if (w && painted(d, w))
            return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return -1;
}

// --- the bare window ------------------------------------------------------------------------

// What this probe measures against: open the display, map a window, paint a gradient on the
// first expose, then wait to be ended.
int run_bare_window() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    const int screen = DefaultScreen(d);
    const int x = (DisplayWidth(d, screen) - window_width) / 2, y = (DisplayHeight(d, screen) - window_height) / 2;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = ExposureMask;
    Window w = XCreateWindow(d, RootWindow(d, screen), x, y, window_width, window_height, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    XStoreName(d, w, bare_title);
    XMapWindow(d, w);
    std::vector<unsigned> pixels(window_width * window_height);
    for (int r = 0; r < window_height; ++r)
        for (int c = 0; c < window_width; ++c) pixels[r * window_width + c] = (r & 0xFF) << 8 | (c & 0xFF);
    XImage* image = XCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data()), window_width, window_height, 32, 0);
    for (XEvent e;;) {
        XNextEvent(d, &e);
        if (e.type == Expose && e.xexpose.count == 0) {
            XPutImage(d, w, DefaultGC(d, screen), image, 0, 0, 0, 0, window_width, window_height);
            XFlush(d);
        }
    }
}

// --- the run --------------------------------------------------------------------------------

// A writable copy of the program folder (the player writes beside itself).
bool copy_program(const fs::path& to) {
    std::error_code failed;
    fs::create_directories(to, failed);
    for (const auto& item : fs::directory_iterator(ORVIX_PROGRAM_DIR, failed)) {
        const std::string name = item.path().filename().string();
        if (name == "config" || name == "language" || name == "texte.txt" || name == "debug" || name == "play") continue;
        fs::copy(item.path(), to / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing, failed);
        if (failed) return false;
    }
    return fs::exists(to / "orvix");
}

struct figures {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    bool complete(int runs) const {
        return static_cast<int>(ms.size()) == runs && std::none_of(ms.begin(), ms.end(), [](double v) { return v < 0; });
    }
    // -1 when a run failed: a start that does not paint is no figure to compare.
    double median() const {
        if (std::any_of(ms.begin(), ms.end(), [](double v) { return v < 0; })) return -1;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s.empty() ? -1 : s[s.size() / 2];
    }
    double fastest() const { return ms.empty() ? -1 : *std::min_element(ms.begin(), ms.end()); }
};

// A playlist of `entries` songs with their info lines, as the player writes its current list.
void write_current_list(const fs::path& file, int entries) {
    fs::create_directories(file.parent_path());
    std::string text = "#EXTM3U\r\n";
    for (int i = 0; i < entries; ++i) {
        const std::string n = std::to_string(i);
        text += "#EXTINF:" + std::to_string(120 + i % 200) + ",Artist " + std::to_string(i % 97) + " - Song " + n + "\r\n";
        text += "C:\\music\\album " + std::to_string(i / 12) + "\\song " + n + ".mp3\r\n";
    }
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Where the runs happen: a copy of the program folder, the player's own folders, a private
// Xvfb and the probe's connection to it.
struct site {
    fs::path folder, program, home, log;
    orvix::test::xvfb server;
    Display* display = nullptr;
    std::map<std::string, std::string> env;

    ~site() {
        if (display) XCloseDisplay(display);
    }
    bool open() {
        char folder_template[] = "/tmp/orvix_startup_bench_XXXXXX";
        if (!mkdtemp(folder_template)) return false;
        folder = folder_template;
        program = folder / "program";
        if (!copy_program(program)) {
            std::fprintf(stderr, "startup_bench: build the program folder first (%s)\n", ORVIX_PROGRAM_DIR);
            return false;
        }
        if (!server.running()) {
            std::fprintf(stderr, "startup_bench: Xvfb did not start\n");
            return false;
        }
        display = XOpenDisplay(server.name().c_str());
        if (!display) return false;
        XSetErrorHandler(ignore_x_errors);  // windows may vanish between query and read
        // The player's own folders: home, settings, lists and its private runtime folder.
        home = folder / "home";
        log = folder / "output";
        fs::create_directories(home / "run");
        fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
        env = {
            {"HOME", home.string()},
            {"XDG_CONFIG_HOME", (home / "config").string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"XDG_CACHE_HOME", (home / "cache").string()},
            {"XDG_RUNTIME_DIR", (home / "run").string()},
            {"DISPLAY", server.name()},
            {"ORVIX_DISPLAY", ""},
            {"ORVIX_AUDIO", "null"},
            {"ORVIX_CONFIG_HOME", (folder / "registry").string()},
            {"ORVIX_KERNEL_SCOPE", "startup_bench_" + std::to_string(getpid())},
        };
        return true;
    }
    fs::path current_list() const { return home / "data" / "orvix" / "temp.m3u"; }
    process start_player(const std::vector<std::string>& args = {}) const {
        return spawn((program / "orvix").string(), args, program, env, log);
    }
    // A peer program with a home and settings folders of its own, on the same server.
    process start_peer(const std::string& program_path, const std::vector<std::string>& args) const {
        const fs::path peer_home = folder / "peer-home";
        std::map<std::string, std::string> peer_env = env;
        for (const char* sub : {"config", "data", "cache"}) fs::create_directories(peer_home / sub);
        peer_env["HOME"] = peer_home.string();
        peer_env["XDG_CONFIG_HOME"] = (peer_home / "config").string();
        peer_env["XDG_DATA_HOME"] = (peer_home / "data").string();
        peer_env["XDG_CACHE_HOME"] = (peer_home / "cache").string();
        return spawn(program_path, args, folder, peer_env, log);
    }
};

// The title of Audacious' main window (its 10x10 leader window is "audacious").
const char* const audacious_title = "Audacious";

// Starts a program once, lets it paint and settle, and ends it in order: its settings exist
// for the next start, as on any start but a user's first.
void first_start(Display* d, const std::string& title, const std::function<process()>& start) {
    process p;
    time_to_paint(d, title, start, p);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    p.stop();
    XSync(d, False);
}

// --- the big current list -------------------------------------------------------------------

constexpr auto idle_window = std::chrono::seconds(2);
constexpr auto idle_limit = std::chrono::seconds(60);
constexpr double idle_share = 0.01;  // of one core

struct big_list_run {
    double paint_ms = -1, idle_ms = -1;
    double busy_percent = -1;  // the tree's share of a core over its last window
    double program_mb = 0, engines_mb = 0;
    int engines = 0;
};

// Milliseconds from t0 to `at`.
double ms_since(clock_type::time_point t0, clock_type::time_point at) {
    return std::chrono::duration<double, std::milli>(at - t0).count();
}

// The player on the current list as it is: the first paint of its main window, then the
// start of the first `idle_window` in which all its processes together use under
// `idle_share` of a core; the peak memory of the player and of the processes it started.
big_list_run start_on_big_list(const site& s) {
    big_list_run out;
    const auto t0 = clock_type::now();
    process p = s.start_player();
    if (!p.pid) return out;
    orvix::bench::process_tree tree(p.pid);
    struct point {
        clock_type::time_point at;
        double cpu;
    };
    std::vector<point> history;
    std::size_t from = 0;  // the first sample that may open the quiet window
    Window w = 0;
    auto next_sample = t0;
    while (out.idle_ms < 0 && clock_type::now() - t0 < idle_limit) {
        const auto now = clock_type::now();
        if (out.paint_ms < 0) {
            if (!w) w = find_window(s.display, "Ombrel ORVIX");
            if (w && painted(s.display, w)) out.paint_ms = ms_since(t0, clock_type::now());
        }
        if (now >= next_sample) {
            next_sample = now + std::chrono::milliseconds(50);
            tree.sample();
            history.push_back({clock_type::now(), tree.cpu_seconds()});
            if (out.paint_ms < 0) from = history.size();
            // Each window opens at a sample after the paint and closes at the newest one.
            while (from < history.size() && history.back().at - history[from].at >= idle_window) {
                const point& open = history[from];
                const double share = (history.back().cpu - open.cpu) /
                                     std::chrono::duration<double>(history.back().at - open.at).count();
                out.busy_percent = share * 100;
                if (share < idle_share) {
                    out.idle_ms = ms_since(t0, open.at);
                    break;
                }
                ++from;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(out.paint_ms < 0 ? 2 : 20));
    }
    tree.sample();
    for (const auto& each : tree.processes()) {
        if (each.pid == p.pid) {
            out.program_mb = each.peak_mb;
        } else {
            out.engines_mb += each.peak_mb;
            ++out.engines;
        }
    }
    p.stop();
    // The engines end with the player; one that did not is ended, still under its name.
    for (pid_t pid : tree.live_descendants()) kill(pid, SIGTERM);
    XSync(s.display, False);
    return out;
}

struct peer_run {
    double ms = -1, rss_mb = 0;
};

// mpv on the same list: it reads the whole list, then tries its last entry only (a missing
// file) and ends. Start-up included, as on the player's side. -1 ms when it took over a minute.
peer_run peer_on_big_list(const site& s, const std::string& mpv, const fs::path& list, int entries) {
    peer_run out;
    const auto t0 = clock_type::now();
    process p = spawn(mpv,
                      {"--no-config", "--idle=no", "--vo=null", "--ao=null", "--frames=0",
                       "--playlist-start=" + std::to_string(std::max(0, entries - 1)), "--playlist=" + list.string()},
                      list.parent_path(), s.env, s.log);
    if (!p.pid) return out;
    rusage usage{};
    int status = 0;
    while (clock_type::now() - t0 < idle_limit) {
        if (wait4(p.pid, &status, WNOHANG, &usage) == p.pid) {
            out.ms = ms_since(t0, clock_type::now());
            out.rss_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
            p.pid = 0;
            return out;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    p.stop();
    return out;
}

// -1 when a run failed (a figure of -1).
double median_of(std::vector<double> v) {
    if (std::any_of(v.begin(), v.end(), [](double x) { return x < 0; })) return -1;
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// startup_bench --big-list ENTRIES [runs] [--peer MPV]: the player started on a current list of
// ENTRIES missing files, as "name value" lines (medians of the times, the largest memory).
int big_list(site& s, int entries, int runs, const std::string& mpv) {
    std::vector<double> paint, idle, busy, peer_ms;
    double program_mb = 0, engines_mb = 0, peer_mb = 0;
    int engines = 0;
    bool ok = true;
    const fs::path peer_list = s.folder / "peer" / "temp.m3u";
    for (int i = 0; i < runs; ++i) {
        write_current_list(s.current_list(), entries);  // the player may rewrite it when it ends
        const big_list_run r = start_on_big_list(s);
        ok = ok && r.paint_ms >= 0 && r.idle_ms >= 0;
        paint.push_back(r.paint_ms);
        idle.push_back(r.idle_ms < 0 ? std::chrono::duration<double, std::milli>(idle_limit).count() : r.idle_ms);
        busy.push_back(r.busy_percent);
        program_mb = std::max(program_mb, r.program_mb);
        engines_mb = std::max(engines_mb, r.engines_mb);
        engines = std::max(engines, r.engines);
        if (!mpv.empty()) {
            write_current_list(peer_list, entries);
            const peer_run q = peer_on_big_list(s, mpv, peer_list, entries);
            ok = ok && q.ms >= 0;
            peer_ms.push_back(q.ms);
            peer_mb = std::max(peer_mb, q.rss_mb);
        }
    }
    const bool idle_reached = std::none_of(idle.begin(), idle.end(),
                                           [](double v) { return v >= std::chrono::duration<double, std::milli>(idle_limit).count(); });
    std::printf("big_entries %d\nbig_runs %d\nbig_paint_ms %.1f\nbig_idle_ms %.1f\nbig_idle_reached %d\n"
                "big_busy_percent %.2f\nbig_program_rss_mb %.1f\nbig_engines %d\nbig_engine_rss_mb %.1f\n",
                entries, runs, median_of(paint), median_of(idle), idle_reached ? 1 : 0, median_of(busy), program_mb,
                engines, engines_mb);
    if (!mpv.empty()) std::printf("peer_ms %.1f\npeer_rss_mb %.1f\n", median_of(peer_ms), peer_mb);
    if (!ok) std::fprintf(stderr, "some runs did not paint, settle or end in time; the output is in %s\n", s.log.c_str());
    return ok ? 0 : 1;
}

// --- a quiet or playing program --------------------------------------------------------------

struct use_figures {
    double cpu_seconds = -1, cpu_percent = -1;  // percent of one core
    double wakeups = -1, main_wakeups = -1;     // a second: all threads, the main thread
};

// The process tree of `p` over `span`, after `settle`: processor time and wake-ups. The
// tree is read every half second, so threads that come and go in the span are counted.
use_figures follow(process& p, std::chrono::seconds settle, std::chrono::seconds span) {
    use_figures out;
    if (!p.pid) return out;
    orvix::bench::process_tree tree(p.pid);
    const auto settled = clock_type::now() + settle;
    while (clock_type::now() < settled) {
        tree.sample();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    tree.sample();
    const double cpu = tree.cpu_seconds();
    const auto wakeups = tree.wakeups(), main_wakeups = tree.main_thread_wakeups();
    const auto t0 = clock_type::now();
    while (clock_type::now() - t0 < span) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (waitpid(p.pid, nullptr, WNOHANG) == p.pid) {  // it ended: no figure
            p.pid = 0;
            return out;
        }
        tree.sample();
    }
    const double seconds = std::chrono::duration<double>(clock_type::now() - t0).count();
    out.cpu_seconds = tree.cpu_seconds() - cpu;
    out.cpu_percent = out.cpu_seconds * 100 / seconds;
    out.wakeups = static_cast<double>(tree.wakeups() - wakeups) / seconds;
    out.main_wakeups = static_cast<double>(tree.main_thread_wakeups() - main_wakeups) / seconds;
    return out;
}

void print_use(const char* prefix, const use_figures& u) {
    std::printf("%s_cpu_seconds %.3f\n%s_cpu_percent %.3f\n%s_wakeups %.1f\n%s_main_wakeups %.1f\n", prefix,
                u.cpu_seconds, prefix, u.cpu_percent, prefix, u.wakeups, prefix, u.main_wakeups);
}

constexpr auto use_settle = std::chrono::seconds(5);
constexpr auto idle_span = std::chrono::seconds(10);
constexpr auto play_span = std::chrono::seconds(30);

// startup_bench --use [--audacious PROGRAM] [--play FILE] [--peer MPV]: on their second start
// (settings exist), the player idle on an empty list beside Audacious idle, then the player
// playing FILE beside mpv playing it (no video, silent output paced as a sound card is), each
// measured after 5 s of start-up. The figures are -1 for a program that ended too early.
int use(site& s, const std::string& audacious, const std::string& song, const std::string& mpv) {
    Display* d = s.display;
    write_current_list(s.current_list(), 0);
    first_start(d, "Ombrel ORVIX", [&] { return s.start_player(); });
    bool ok = true;
    auto measure = [&](const char* name, const std::string& title, const std::function<process()>& start,
                       std::chrono::seconds span) {
        process p;
        // From the first paint on, where there is a window: a user's idle program shows one.
        if (!title.empty()) ok = time_to_paint(d, title, start, p) >= 0 && ok;
        else p = start();
        const use_figures u = follow(p, use_settle, span);
        ok = ok && u.cpu_seconds >= 0;
        print_use(name, u);
        orvix::bench::process_tree tree(p.pid);
        if (p.pid) tree.sample();
        p.stop();
        // The engines end with the player; one that did not is ended, still under its name.
        for (pid_t pid : tree.live_descendants()) kill(pid, SIGTERM);
        XSync(d, False);
    };
    measure("idle", "Ombrel ORVIX", [&] { return s.start_player(); }, idle_span);
    if (!audacious.empty()) {
        first_start(d, audacious_title, [&] { return s.start_peer(audacious, {}); });
        measure("audacious_idle", audacious_title, [&] { return s.start_peer(audacious, {}); }, idle_span);
    }
    if (!song.empty()) {
        measure("play", "Ombrel ORVIX", [&] { return s.start_player({song}); }, play_span);
        if (!mpv.empty())
            measure("mpv_play", "",
                    [&] { return s.start_peer(mpv, {"--no-config", "--no-video", "--ao=null", song}); }, play_span);
    }
    if (!ok) std::fprintf(stderr, "some programs did not paint or ended early; their output is in %s\n", s.log.c_str());
    return ok ? 0 : 1;
}

}  // namespace

// startup_bench [runs]: the table for people. startup_bench --figures [runs] [--run SCRIPT]
// [--audacious PROGRAM]: "name milliseconds" lines for scripts/bench, with the player started
// on an empty current list and on one of 10 000 entries, and, given a script, from `SCRIPT`
// (scripts/run on a built tree) to the painted main window; given Audacious, it to its painted
// main window. startup_bench --big-list ENTRIES [runs] [--peer MPV]: see big_list.
// startup_bench --use ...: see use.
int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--bare") return run_bare_window();
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool as_figures = !args.empty() && args[0] == "--figures";
    if (as_figures) args.erase(args.begin());
    const bool as_big_list = args.size() >= 2 && args[0] == "--big-list";
    int entries = 0;
    if (as_big_list) {
        entries = std::max(0, std::atoi(args[1].c_str()));
        args.erase(args.begin(), args.begin() + 2);
    }
    const bool as_use = !args.empty() && args[0] == "--use";
    if (as_use) args.erase(args.begin());
    std::string run_script, peer, audacious, song;
    const std::map<std::string, std::string*> options = {
        {"--run", &run_script}, {"--peer", &peer}, {"--audacious", &audacious}, {"--play", &song}};
    for (std::size_t i = 0; i + 1 < args.size();) {
        const auto option = options.find(args[i]);
        if (option == options.end()) {
            ++i;
            continue;
        }
        *option->second = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    }
    const int runs = !args.empty() ? std::max(1, std::atoi(args[0].c_str())) : (as_big_list ? 1 : 5);

    site s;
    if (!s.open()) return 1;
    if (as_big_list || as_use) {
        const int result = as_use ? use(s, audacious, song, peer) : big_list(s, entries, runs, peer);
        if (result == 0) fs::remove_all(s.folder);
        return result;
    }
    Display* d = s.display;
    const std::string self = fs::canonical("/proc/self/exe").string();
    auto player_run = [&](figures& into) {
        process p;
        into.add(time_to_paint(d, "Ombrel ORVIX", [&] { return s.start_player(); }, p));
        p.stop();  // SIGTERM: an orderly shutdown, the engines are told to end
        XSync(d, False);
    };
    figures bare, player, listed, scripted;
    // Every start measured is a second start, the peer's too: settings exist.
    if (as_figures) {
        write_current_list(s.current_list(), 0);
        first_start(d, "Ombrel ORVIX", [&] { return s.start_player(); });
    }
    for (int i = 0; i < runs; ++i) {
        process p;
        bare.add(time_to_paint(d, bare_title, [&] { return spawn(self, {"--bare"}, s.folder, s.env, s.log); }, p));
        p.stop();
        XSync(d, False);
        write_current_list(s.current_list(), 0);
        player_run(player);
        if (as_figures) {
            write_current_list(s.current_list(), 10000);
            player_run(listed);
        }
        if (!run_script.empty()) {
            write_current_list(s.current_list(), 0);
            const fs::path root = fs::path(run_script).parent_path().parent_path();
            scripted.add(time_to_paint(d, "Ombrel ORVIX", [&] { return spawn(run_script, {}, root, s.env, s.log); }, p));
            p.stop();
            XSync(d, False);
        }
    }

    // Audacious to its first paint on the same server, from its second start on.
    figures peer_paint;
    if (!audacious.empty()) {
        first_start(d, audacious_title, [&] { return s.start_peer(audacious, {}); });
        for (int i = 0; i < runs; ++i) {
            process p;
            peer_paint.add(time_to_paint(d, audacious_title, [&] { return s.start_peer(audacious, {}); }, p));
            p.stop();
            XSync(d, False);
        }
    }
    const bool ok = bare.complete(runs) && player.complete(runs) && (!as_figures || listed.complete(runs)) &&
                    (run_script.empty() || scripted.complete(runs)) && (audacious.empty() || peer_paint.complete(runs));
    if (as_figures) {
        // Medians: one slow run on a busy machine does not decide.
        std::printf("bare_ms %.1f\nempty_ms %.1f\nlist_ms %.1f\n", bare.median(), player.median(), listed.median());
        if (!run_script.empty()) std::printf("run_ms %.1f\n", scripted.median());
        if (!audacious.empty()) std::printf("audacious_ms %.1f\n", peer_paint.median());
    } else {
        std::printf("start to first painted window under Xvfb, %d runs (median / fastest):\n", runs);
        std::printf("  bare Xlib window       %8.1f ms %8.1f ms\n", bare.median(), bare.fastest());
        std::printf("  orvix, default skin    %8.1f ms %8.1f ms   (aim: 250 ms or less)\n", player.median(),
                    player.fastest());
    }
    if (!ok) std::fprintf(stderr, "some runs did not paint within 10 s; the player's output is in %s\n", s.log.c_str());
    else fs::remove_all(s.folder);
    return ok ? 0 : 1;
}
