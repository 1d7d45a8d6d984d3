#include "tests/e2e/desktop.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/window_registry.h"

namespace orvix::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Files a run writes into the program folder; a developer's run may have left them there.
const char* const written_by_runs[] = {"language", "texte.txt", "ombrel.html", "play", "config", "debug",
                                       "debug_log", "temp.m3u", "cddb.db", "uptmp", "version", "sound.txt",
                                       "Archive"};

void copy_program_folder(const fs::path& to) {
    fs::create_directories(to);
    for (const auto& item : fs::directory_iterator(ORVIX_PROGRAM_DIR)) {
        const std::string name = item.path().filename().string();
        if (std::find(std::begin(written_by_runs), std::end(written_by_runs), name) != std::end(written_by_runs))
            continue;
        fs::copy(item.path(), to / name, fs::copy_options::recursive);
    }
}

}  // namespace

void desktop::SetUp() {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb";
    dir_ = folder_.path() / "program";
    copy_program_folder(dir_);
    ASSERT_TRUE(fs::exists(dir_ / "orvix")) << "build the program first";
    fs::create_directories(folder_.path() / "registry");
    platform::set_registry_folder((folder_.path() / "registry").string());
    server_ = std::make_unique<xvfb>(screen_geometry());
    ASSERT_FALSE(server_->name().empty()) << "Xvfb did not start";
    // A desktop always has a window manager: it frames, stacks and focuses the windows.
    std::string why;
    ASSERT_TRUE(server_->start_window_manager(why)) << why;
    hands_ = std::make_unique<x_input>(server_->name());
    ASSERT_TRUE(hands_->connected());
}

void desktop::TearDown() {
    if (run_ && run_->running()) {
        // As a session's end: the program ends in order without asking about what the test
        // left unsaved.
        kill(run_->pid(), SIGTERM);
        run_->wait(15s);
    }
    // Whatever the user did, the skin named no control it lacks and no text it lacks.
    if (run_) {
        const std::string out = run_->output();
        EXPECT_EQ(out.find("cannot find control database entry"), std::string::npos) << out;
        EXPECT_EQ(out.find(" > missing"), std::string::npos) << out;
        // ...and drew nothing before its window was there.
        EXPECT_EQ(out.find("window not found for"), std::string::npos) << out;
    }
    run_.reset();
    platform::set_registry_folder("");
    // Engines a failed run left behind are ended here, so they do not outlive the test.
    end_stray_engines();
    platform::close_window_registry();
    hands_.reset();
    server_.reset();
}

std::map<std::string, std::string> desktop::environment() const {
    std::map<std::string, std::string> variables = extra_environment;
    variables.insert({{"DISPLAY", server_->name()},
            {"ORVIX_DISPLAY", ""},
            {"ORVIX_AUDIO", "null"},
            {"ORVIX_CONFIG_HOME", (folder_.path() / "registry").string()},
            {"XDG_CONFIG_HOME", (folder_.path() / "config").string()},
            {"XDG_DATA_HOME", (folder_.path() / "data").string()},
            {"HOME", folder_.path().string()},
            {"LANG", "C"},
            {"LC_ALL", ""},
            {"LC_MESSAGES", ""}});
    return variables;
}

bool desktop::start(const std::vector<std::string>& arguments) {
    fixed_.clear();
    run_ = std::make_unique<program_run>(dir_ / "orvix", arguments, dir_, environment(), folder_.path() / "output",
                                         file_size_limit);
    const bool looping = eventually(
        [&] { return send({"get", "Szene", "S_Main", "Status"}).find("\nopen\n") != std::string::npos; }, 30s);
    if (!looping) {
        ADD_FAILURE() << "the main scene was not open within 30 s" << (run_->running() ? "" : "; the program ended");
        return false;
    }
    if (eventually([&] { return hands_->window_origin(main_title).has_value(); }, 10s)) return true;
    ADD_FAILURE() << "no window \"" << main_title << "\" on the screen within 10 s; shown: " << hands_->describe_windows();
    return false;
}

std::string desktop::display_name() const { return server_ ? server_->name() : std::string(); }

int desktop::wait_for_end() { return run_ ? run_->wait(15s) : -1; }

std::string desktop::run_again(const std::vector<std::string>& arguments, int& code) {
    return run_to_end(dir_ / "orvix", arguments, dir_, environment(), code, 20s, file_size_limit);
}

std::optional<std::string> desktop::exchange(const std::vector<std::string>& request) {
    std::vector<std::string> arguments{"--send"};
    arguments.insert(arguments.end(), request.begin(), request.end());
    int code = 0;
    // A busy program may take seconds to answer. The messenger gives up by itself after its
    // own wait and withdraws a request not yet taken; ended by us halfway, it could leave one
    // to be served after we gave up on it. Its exit code tells an answer from none.
    std::string answer = run_to_end(dir_ / "technik", arguments, dir_, environment(), code, 10s);
    if (code != 0) return std::nullopt;
    return answer;
}

std::string desktop::send(const std::vector<std::string>& request) { return exchange(request).value_or(""); }

std::string desktop::ask(const std::string& typ, const std::string& name, const std::string& property,
                         const std::string& question) {
    // A question that did not arrive leaves the answer to the one before: no answer then.
    if (!exchange({"set", typ, name, property, question})) return {};
    return get(typ, name, property);
}

std::string desktop::get(const std::string& typ, const std::string& name, const std::string& property) {
    std::istringstream answer(send({"get", typ, name, property}));
    std::string line;
    for (int i = 0; i < 4; ++i) std::getline(answer, line);  // "get", "true", "0", the value
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string desktop::scene_status(const std::string& scene) {
    const std::string answer = send({"get", "Szene", scene, "Status"});
    for (const char* word : {"open", "show", "hide", "closed"})
        if (answer.find(std::string("\n") + word + "\n") != std::string::npos) return word;
    return answer;
}

bool desktop::scene_shown(const std::string& scene) {
    return eventually([&] { const auto s = scene_status(scene); return s == "open" || s == "show"; }, 5s);
}

std::optional<x_input::area> desktop::wait_for_window(const std::string& title) {
    std::optional<x_input::area> found;
    eventually([&] { return (found = hands_->window_area(title)).has_value(); }, 10s);
    return found;
}

bool desktop::click_box_button(const std::string& caption, int index, int buttons) {
    // The drawn box's buttons: 80 x 26 pixels, 8 apart, centred in a row 14 pixels above its
    // bottom edge.
    const auto box = wait_for_window(caption);
    if (!box) return false;
    const int row = buttons * 88 - 8;
    const int x = box->x + (box->width - row) / 2 + index * 88 + 40;
    const int y = box->y + box->height - 14 - 13;
    hands_->click(x, y);
    // This box goes; the answer may open the next one of the same caption at once.
    return eventually([&] { return !hands_->still_shown(*box); }, 5s);
}

x_input::point desktop::main_origin() {
    if (auto o = hands_->window_origin(main_title)) last_origin_ = *o;
    return last_origin_;
}

namespace {

int decimal(const std::string& text) { return std::atoi(text.c_str()); }

}  // namespace

int desktop::number(const std::string& typ, const std::string& name, const std::string& property) {
    // A place computed from no answer would send the click to the window's corner.
    std::string value;
    eventually([&] { return !(value = get(typ, name, property)).empty(); }, 10s);
    return decimal(value);
}

std::string desktop::fixed(const std::string& typ, const std::string& name, const std::string& property) {
    const std::string key = typ + "." + name + "." + property;
    if (const auto known = fixed_.find(key); known != fixed_.end()) return known->second;
    std::string value = get(typ, name, property);
    // No answer at all (the program was busy) is asked again next time; only an answer stays.
    if (value.empty()) return value;
    if (value == "$%$") value.clear();  // what the channel answers for an empty or missing value
    // A control's window is known once its scene has shown it.
    if (!value.empty() || typ == "Window") fixed_[key] = value;
    return value;
}

x_input::point desktop::on_window(const std::string& window, int x, int y) {
    // Child windows sit at their X/Y in their parent; a top-level or popup window is where
    // the display shows it (its title finds it), else at its own X/Y.
    std::string w = window;
    for (int depth = 0; !w.empty() && depth < 16; ++depth) {
        const std::string parent = fixed("Window", w, "Parent");
        const bool own = parent.empty() || fixed("Window", w, "Style") == "Popup";
        if (own) {
            const std::string title = fixed("Window", w, "Title");
            if (title == main_title) {
                const auto o = main_origin();
                return {o.x + x, o.y + y};
            }
            if (const auto a = hands_->window_area(title)) return {a->x + x, a->y + y};
        }
        x += number("Window", w, "X");
        y += number("Window", w, "Y");
        if (own) break;
        w = parent;
    }
    return {x, y};
}

x_input::area desktop::place_of(const std::string& typ, const std::string& name) {
    if (typ == "Window") {
        const auto o = on_window(name, 0, 0);
        return {o.x, o.y, number(typ, name, "Width"), number(typ, name, "Height")};
    }
    const auto o = beside(typ, name, number(typ, name, "X"), number(typ, name, "Y"));
    return {o.x, o.y, number(typ, name, "Width"), number(typ, name, "Height")};
}

x_input::point desktop::centre_of(const std::string& typ, const std::string& name) {
    const auto a = place_of(typ, name);
    return {a.x + a.width / 2, a.y + a.height / 2};
}

x_input::point desktop::point_in(const std::string& typ, const std::string& name, int x, int y) {
    const auto a = place_of(typ, name);
    return {a.x + x, a.y + y};
}

x_input::point desktop::row_point(const std::string& typ, const std::string& name, int row, int x) {
    std::string view = fixed(typ, name, "View");  // "ListView.LV_Name"
    const auto dot = view.find('.');
    const std::string view_typ = dot == std::string::npos ? "ListView" : view.substr(0, dot);
    view = view.substr(dot == std::string::npos ? 0 : dot + 1);
    // A row has its place once the view has drawn it.
    std::string top;
    eventually([&] {
        top = ask(typ, name, "Model", "Y." + std::to_string(row));
        return !top.empty() && top != "$%$";
    }, 5s);
    return beside(view_typ, view, number(view_typ, view, "X") + x, decimal(top) + 5);
}

void desktop::write(const std::string& name, const std::string& content) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << content;
}

}  // namespace orvix::test
