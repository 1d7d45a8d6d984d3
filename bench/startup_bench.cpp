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
// --skip, Play on a big current list of missing songs is timed to the player's word that none
// could be played, its message channel asked meanwhile. With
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
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_tree.h"
#include "engine/technik/message_client.h"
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

bool viewable(Display* d, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// Milliseconds from `start` until the window titled `title` is painted; -1 after 10 s. With
// `blank_ms`, also how long it was on the screen before that, mapped but blank.
double time_to_paint(Display* d, const std::string& title, const std::function<process()>& start, process& started,
                     double* blank_ms = nullptr) {
    const auto t0 = clock_type::now();
    started = start();
    if (!started.pid) return -1;
    Window w = 0;
    std::optional<clock_type::time_point> mapped;
    while (clock_type::now() - t0 < std::chrono::seconds(10)) {
        if (!w) w = find_window(d, title);
        // Blank is the time between the first look that finds the window shown and the first
        // that finds it painted: a look that finds both counts none (a look itself takes a while).
        const auto look = clock_type::now();
        if (w && !mapped && viewable(d, w)) mapped = look;
        if (w && painted(d, w)) {
            if (blank_ms) *blank_ms = std::chrono::duration<double, std::milli>(look - mapped.value_or(look)).count();
            return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
        }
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
    process start_player(const std::vector<std::string>& args = {},
                         const std::map<std::string, std::string>& extra = {}) const {
        std::map<std::string, std::string> player_env = env;
        for (const auto& [k, v] : extra) player_env[k] = v;
        return spawn((program / "orvix").string(), args, program, player_env, log);
    }
    fs::path peer_config() const { return folder / "peer-home" / "config"; }
    // A peer program with a home and settings folders of its own, on the same server.
    process start_peer(const std::string& program_path, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& extra = {}) const {
        const fs::path peer_home = folder / "peer-home";
        std::map<std::string, std::string> peer_env = env;
        for (const auto& [k, v] : extra) peer_env[k] = v;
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
    const auto least = [](const std::vector<double>& v) {
        return v.empty() ? -1 : *std::min_element(v.begin(), v.end());
    };
    std::printf("big_paint_ms_min %.1f\nbig_idle_ms_min %.1f\n", least(paint), least(idle));
    if (!mpv.empty())
        std::printf("peer_ms %.1f\npeer_ms_min %.1f\npeer_rss_mb %.1f\n", median_of(peer_ms), least(peer_ms), peer_mb);
    if (!ok) std::fprintf(stderr, "some runs did not paint, settle or end in time; the output is in %s\n", s.log.c_str());
    return ok ? 0 : 1;
}

// --- Play on a list of missing songs ------------------------------------------------------------

// The player's message channel, as another program of the user asks it: the site's
// environment becomes this probe's.
void take_site_environment(const site& s) {
    for (const auto& [name, value] : s.env) {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
}

// One request through the channel; the answer's value line (the fourth), nothing when no
// answer came. `took_ms`: how long the answer took, 10 s when none came.
std::optional<std::string> ask_player(const std::vector<std::string>& request, double* took_ms = nullptr) {
    technik::message_client client;
    std::vector<std::string> answer;
    const auto asked = clock_type::now();
    const bool answered = client.open() && client.exchange(request, answer, 10000);
    if (took_ms) *took_ms = answered ? ms_since(asked, clock_type::now()) : 10000.0;
    if (!answered) return std::nullopt;
    return answer.size() > 3 ? answer[3] : std::string();
}

std::size_t file_size_of(const fs::path& file) {
    std::error_code failed;
    const auto size = fs::file_size(file, failed);
    return failed ? 0 : static_cast<std::size_t>(size);
}

bool log_holds_after(const fs::path& log, std::size_t from, const std::string& line) {
    std::ifstream in(log, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find(line) != std::string::npos;
}

struct skip_run {
    double skip_ms = -1;     // from the request to the player's word that nothing could play
    double slowest_ms = -1;  // the slowest answer of the channel meanwhile
};

// The player on a current list of missing songs, all rows listed, is asked to play the first
// (as the Play button does with nothing chosen): the wall time until it has passed over every
// row and says that no song could be played, and the slowest answer of its channel, asked every
// 50 ms meanwhile.
skip_run play_missing_songs(const site& s, int entries) {
    skip_run out;
    write_current_list(s.current_list(), entries);
    const std::size_t log_from = file_size_of(s.log);
    process p = s.start_player();
    if (!p.pid) return out;
    orvix::bench::process_tree tree(p.pid);
    const std::string count = std::to_string(entries);
    bool listed = false;
    for (const auto end = clock_type::now() + idle_limit; !listed && clock_type::now() < end;) {
        listed = ask_player({"set", "PlaylistFileLister", "C_PlaylistFileLister", "Model", "Count"}) &&
                 ask_player({"get", "PlaylistFileLister", "C_PlaylistFileLister", "Model"}) == count;
        if (!listed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (listed) {
        std::atomic<bool> done{false};
        double slowest = 0;
        std::thread pings([&] {
            while (!done) {
                double took = 0;
                ask_player({"get", "Szene", "S_Main", "Status"}, &took);
                slowest = std::max(slowest, took);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const auto t0 = clock_type::now();
        ask_player({"set", "PlayerCommand", "PC_PlayerCommand", "PlayModel", "C_PlaylistFileLister.0"});
        while (clock_type::now() - t0 < std::chrono::seconds(120)) {
            if (log_holds_after(s.log, log_from, "no song of the playlist could be played")) {
                out.skip_ms = ms_since(t0, clock_type::now());
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        done = true;
        pings.join();
        out.slowest_ms = slowest;
    }
    tree.sample();
    p.stop();
    for (pid_t pid : tree.live_descendants()) kill(pid, SIGTERM);
    return out;
}

// startup_bench --skip ENTRIES [runs]: Play on a current list of ENTRIES missing songs, as
// "name value" lines (medians and least of the times, the slowest answer of all runs).
int skip(site& s, int entries, int runs) {
    take_site_environment(s);
    std::vector<double> times;
    double slowest = 0;
    for (int i = 0; i < runs; ++i) {
        const skip_run r = play_missing_songs(s, entries);
        times.push_back(r.skip_ms);
        slowest = std::max(slowest, r.slowest_ms < 0 ? 10000.0 : r.slowest_ms);
    }
    const bool ok = std::none_of(times.begin(), times.end(), [](double v) { return v < 0; });
    std::printf("skip_entries %d\nskip_runs %d\nskip_ms %.1f\nskip_ms_min %.1f\nskip_slowest_answer_ms %.1f\n", entries,
                runs, median_of(times), times.empty() ? -1 : *std::min_element(times.begin(), times.end()), slowest);
    if (!ok) std::fprintf(stderr, "some runs did not end with the word in time; the output is in %s\n", s.log.c_str());
    return ok ? 0 : 1;
}

// --- a quiet or playing program --------------------------------------------------------------

struct use_figures {
    double cpu_seconds = -1, cpu_percent = -1;  // percent of one core
    double wakeups = -1, main_wakeups = -1;     // a second: all threads, the main thread
    double engine_wakeups = -1;                 // a second: the processes below the program
    double server_cpu_seconds = -1;             // the sound server's, over the same span
};

// The process tree of `p` over `span`, after `settle`: processor time and wake-ups, and the
// sound server's processor time when one is given. The tree is read every half second, so
// threads that come and go in the span are counted.
use_figures follow(process& p, std::chrono::seconds settle, std::chrono::seconds span, pid_t server = 0) {
    use_figures out;
    if (!p.pid) return out;
    orvix::bench::process_tree tree(p.pid), sound(server);
    const auto settled = clock_type::now() + settle;
    while (clock_type::now() < settled) {
        tree.sample();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    tree.sample();
    if (server) sound.sample();
    const double cpu = tree.cpu_seconds(), server_cpu = sound.cpu_seconds();
    const auto wakeups = tree.wakeups(), main_wakeups = tree.main_thread_wakeups();
    const auto engine_wakeups = tree.descendant_wakeups();
    const auto t0 = clock_type::now();
    while (clock_type::now() - t0 < span) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (waitpid(p.pid, nullptr, WNOHANG) == p.pid) {  // it ended: no figure
            p.pid = 0;
            return out;
        }
        tree.sample();
        if (server) sound.sample();
    }
    const double seconds = std::chrono::duration<double>(clock_type::now() - t0).count();
    out.cpu_seconds = tree.cpu_seconds() - cpu;
    out.cpu_percent = out.cpu_seconds * 100 / seconds;
    out.wakeups = static_cast<double>(tree.wakeups() - wakeups) / seconds;
    out.main_wakeups = static_cast<double>(tree.main_thread_wakeups() - main_wakeups) / seconds;
    out.engine_wakeups = static_cast<double>(tree.descendant_wakeups() - engine_wakeups) / seconds;
    if (server) out.server_cpu_seconds = sound.cpu_seconds() - server_cpu;
    return out;
}

// "PREFIX_NAME median" and "PREFIX_NAME_min least" for each figure of the runs; -1 for a figure
// that a run could not give.
void print_use(const std::string& prefix, const std::vector<use_figures>& runs) {
    const std::pair<const char*, double use_figures::*> fields[] = {
        {"cpu_seconds", &use_figures::cpu_seconds},
        {"cpu_percent", &use_figures::cpu_percent},
        {"wakeups", &use_figures::wakeups},
        {"main_wakeups", &use_figures::main_wakeups},
        {"engine_wakeups", &use_figures::engine_wakeups},
        {"server_cpu_seconds", &use_figures::server_cpu_seconds}};
    for (const auto& [name, field] : fields) {
        figures f;
        for (const use_figures& run : runs) f.add(run.*field);
        std::printf("%s_%s %.3f\n%s_%s_min %.3f\n", prefix.c_str(), name, f.median(), prefix.c_str(), name,
                    f.complete(static_cast<int>(runs.size())) ? f.fastest() : -1.0);
    }
}

constexpr auto use_settle = std::chrono::seconds(5);
constexpr auto idle_span = std::chrono::seconds(10);

// Audacious keeps its choice of plugins in "plugin-registry": one record per plugin, its kind
// and file first ("iface /usr/lib/.../skins.so"), "enabled 0" or "1" in it. For each kind
// named, only the plugin of the named file is enabled. False when one of them is not there.
bool choose_audacious_plugins(const fs::path& registry, const std::map<std::string, std::string>& chosen) {
    std::ifstream in(registry);
    std::string text, kind, file;
    std::map<std::string, bool> found;
    for (std::string line; std::getline(in, line); text += line + "\n") {
        const auto space = line.find(' ');
        if (space != std::string::npos && line.compare(space + 1, 1, "/") == 0) {
            kind = line.substr(0, space);
            file = fs::path(line.substr(space + 1)).filename().string();
        } else if (line.rfind("enabled ", 0) == 0 && chosen.count(kind)) {
            const bool on = chosen.at(kind) == file;
            line = on ? "enabled 1" : "enabled 0";
            if (on) found[kind] = true;
        }
    }
    in.close();
    std::ofstream(registry) << text;
    return found.size() == chosen.size();
}

// Audacious with its skinned interface (the peer of a skinned player) playing through ALSA,
// on its second start: the first start makes its settings, the choice is written into them,
// and the skinned interface starts once to make its own.
bool prepare_skinned_audacious(const site& s, const std::string& audacious) {
    const auto start = [&] { return s.start_peer(audacious, {}); };
    first_start(s.display, audacious_title, start);
    const bool chosen = choose_audacious_plugins(s.peer_config() / "audacious" / "plugin-registry",
                                                 {{"iface", "skins.so"}, {"output", "alsa.so"}});
    if (!chosen) std::fprintf(stderr, "startup_bench: Audacious has no skinned interface or ALSA output\n");
    first_start(s.display, audacious_title, start);
    return chosen;
}

// A sound server of this run's own: PulseAudio with a null sink, reached through its socket.
struct sound_server {
    process server;
    std::string address;  // for PULSE_SERVER
    bool start(const site& s, const std::string& pulseaudio) {
        const fs::path folder = s.folder / "pulse";
        fs::create_directories(folder / "run");
        fs::permissions(folder / "run", fs::perms::owner_all, fs::perm_options::replace);
        const fs::path socket = folder / "native";
        std::map<std::string, std::string> env = s.env;
        env["HOME"] = folder.string();
        env["XDG_RUNTIME_DIR"] = (folder / "run").string();
        env["XDG_CONFIG_HOME"] = (folder / "config").string();
        server = spawn(pulseaudio,
                       {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                        "--load=module-null-sink sink_name=bench",
                        "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket.string()},
                       folder, env, s.log);
        for (auto end = clock_type::now() + std::chrono::seconds(10); clock_type::now() < end;) {
            if (fs::exists(socket)) {
                address = "unix:" + socket.string();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    ~sound_server() { server.stop(); }
};

struct use_options {
    std::string audacious, song, mpv, pulseaudio;
    int runs = 3;
    std::chrono::seconds play_span{30};
};

// startup_bench --use [--audacious PROGRAM] [--play FILE] [--peer MPV] [--pulseaudio PROGRAM]
// [--play-seconds N] [runs]: on their second start (settings exist), each program `runs` times
// (3 by default), measured after 5 s of start-up: the player idle on an empty list beside
// skinned Audacious idle; the player playing FILE beside mpv, both into null outputs that take
// the same bursts (100 ms) from a buffer of the same size (120 ms); and, given PulseAudio, the
// player, skinned Audacious and mpv playing FILE through ALSA into a null sink of a sound
// server of this run, whose processor time is counted beside each. Figures are -1 for a
// program that ended too early.
int use(site& s, const use_options& o) {
    Display* d = s.display;
    write_current_list(s.current_list(), 0);
    first_start(d, "Ombrel ORVIX", [&] { return s.start_player(); });
    bool ok = true;
    auto measure = [&](const std::string& name, const std::string& title, const std::function<process()>& start,
                       std::chrono::seconds span, pid_t server = 0) {
        std::vector<use_figures> runs;
        for (int i = 0; i < o.runs; ++i) {
            process p;
            // From the first paint on, where there is a window: a user's idle program shows one.
            if (!title.empty())
                ok = time_to_paint(d, title, start, p) >= 0 && ok;
            else
                p = start();
            runs.push_back(follow(p, use_settle, span, server));
            ok = ok && runs.back().cpu_seconds >= 0;
            orvix::bench::process_tree tree(p.pid);
            if (p.pid) tree.sample();
            p.stop();
            // The engines end with the player; one that did not is ended, still under its name.
            for (pid_t pid : tree.live_descendants()) kill(pid, SIGTERM);
            XSync(d, False);
        }
        print_use(name, runs);
    };
    const bool audacious = !o.audacious.empty() && prepare_skinned_audacious(s, o.audacious);
    ok = ok && (o.audacious.empty() || audacious);
    measure("idle", "Ombrel ORVIX", [&] { return s.start_player(); }, idle_span);
    if (audacious)
        measure(
            "audacious_idle", audacious_title, [&] { return s.start_peer(o.audacious, {}); }, idle_span);
    if (o.song.empty()) return ok ? 0 : 1;
    measure(
        "play", "Ombrel ORVIX", [&] { return s.start_player({o.song}); }, o.play_span);
    if (!o.mpv.empty())
        measure(
            "mpv_play", "",
            [&] {
                return s.start_peer(o.mpv, {"--no-config", "--no-video", "--ao=null", "--ao-null-buffer=0.12",
                                            "--ao-null-outburst=4410", o.song});
            },
            o.play_span);
    if (!o.pulseaudio.empty()) {
        sound_server server;
        if (!server.start(s, o.pulseaudio)) {
            std::fprintf(stderr, "startup_bench: the sound server did not start\n");
            return 1;
        }
        const std::map<std::string, std::string> real = {{"ORVIX_AUDIO", ""}, {"PULSE_SERVER", server.address}};
        const pid_t pid = server.server.pid;
        measure(
            "real_play", "Ombrel ORVIX", [&] { return s.start_player({o.song}, real); }, o.play_span, pid);
        if (audacious)
            measure(
                "audacious_real_play", audacious_title, [&] { return s.start_peer(o.audacious, {o.song}, real); },
                o.play_span, pid);
        if (!o.mpv.empty())
            measure(
                "mpv_real_play", "",
                [&] {
                    return s.start_peer(o.mpv, {"--no-config", "--no-video", "--ao=alsa", o.song}, real);
                },
                o.play_span, pid);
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
    const bool as_skip = args.size() >= 2 && args[0] == "--skip";
    int entries = 0;
    if (as_big_list || as_skip) {
        entries = std::max(0, std::atoi(args[1].c_str()));
        args.erase(args.begin(), args.begin() + 2);
    }
    const bool as_use = !args.empty() && args[0] == "--use";
    if (as_use) args.erase(args.begin());
    std::string run_script, peer, audacious, song, pulseaudio, play_seconds;
    const std::map<std::string, std::string*> options = {
        {"--run", &run_script},        {"--peer", &peer},
        {"--audacious", &audacious},   {"--play", &song},
        {"--pulseaudio", &pulseaudio}, {"--play-seconds", &play_seconds}};
    for (std::size_t i = 0; i + 1 < args.size();) {
        const auto option = options.find(args[i]);
        if (option == options.end()) {
            ++i;
            continue;
        }
        *option->second = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    }
    int runs = as_big_list || as_skip ? 1 : as_use ? 3 : 5;
    if (!args.empty()) runs = std::max(1, std::atoi(args[0].c_str()));

    site s;
    if (!s.open()) return 1;
    if (as_skip) {
        const int result = skip(s, entries, runs);
        if (result == 0) fs::remove_all(s.folder);
        return result;
    }
    if (as_big_list || as_use) {
        use_options o{audacious, song, peer, pulseaudio, runs};
        if (!play_seconds.empty()) o.play_span = std::chrono::seconds(std::max(1, std::atoi(play_seconds.c_str())));
        const int result = as_use ? use(s, o) : big_list(s, entries, runs, peer);
        if (result == 0) fs::remove_all(s.folder);
        return result;
    }
    Display* d = s.display;
    const std::string self = fs::canonical("/proc/self/exe").string();
    figures blank;  // how long the player's window was mapped but blank
    auto player_run = [&](figures& into) {
        process p;
        double blank_ms = -1;
        into.add(time_to_paint(
            d, "Ombrel ORVIX", [&] { return s.start_player(); }, p, &blank_ms));
        blank.add(blank_ms);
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

    // Skinned Audacious to its first paint on the same server, from its second start on.
    figures peer_paint;
    if (!audacious.empty() && prepare_skinned_audacious(s, audacious)) {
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
        // Medians, and the least: one slow run on a busy machine does not decide.
        const auto print = [](const char* name, const figures& f) {
            std::printf("%s_ms %.1f\n%s_min_ms %.1f\n", name, f.median(), name, f.fastest());
        };
        print("bare", bare);
        print("empty", player);
        print("list", listed);
        print("blank", blank);
        if (!run_script.empty()) print("run", scripted);
        if (!audacious.empty()) print("audacious", peer_paint);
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
