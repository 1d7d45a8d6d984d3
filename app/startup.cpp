// Start-up and shutdown.
//
// Thread rules: everything here runs on the main thread. The engine start threads, the
// commander thread and the update thread are started here and never joined; they reach the
// controls only through the main-thread request queue. The interpreter's start and the
// reading of the font configuration run on threads of their own beside the start and touch
// no control. The CD media watch looks on a thread
// of its own, hands its reports to that queue too, and is stopped when the message loop ends.
#include "app/startup.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "app/desktop_link.h"
#include "app/file_types.h"
#include "app/language.h"
#include "app/online_update.h"
#include "app/python_interpreter.h"
#include "app/script_module_kiv.h"
#include "app/single_instance.h"
#include "app/startup_chores.h"
#include "companion/zun_kom.h"
#include "core/commander.h"
#include "core/database_reader.h"
#include "core/engine_job.h"
#include "core/engine_processes.h"
#include "core/fatal_error.h"
#include "core/log_line.h"
#include "core/process_values.h"
#include "core/random_generator.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "framework/failure_cause.h"
#include "framework/framework_links.h"
#include "framework/message_box.h"
#include "framework/message_texts.h"
#include "framework/native_window.h"
#include "framework/persistent_values.h"
#include "framework/startup_window.h"
#include "framework/window_control.h"
#include "framework/window_map.h"
#include "framework/window_procedure.h"
#include "gfx/bitmap.h"
#include "gfx/box_words.h"
#include "gfx/file_dialog_window.h"
#include "gfx/font.h"
#include "gfx/message_box_window.h"
#include "models/node_builder.h"
#include "platform/background_writes.h"
#include "platform/cd_media_watch.h"
#include "platform/file_system.h"
#include "platform/headless.h"
#include "platform/main_thread.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/settings_trouble.h"
#include "platform/shared_memory.h"
#include "platform/window.h"
#include "platform/window_registry.h"

namespace orvix {
namespace {

std::atomic<bool> engines_started{false};
std::atomic<bool> engine_link_closed{false};
// Set by a termination signal: the session is ending, nobody answers a box.
std::atomic<bool> session_ending{false};

// The shared memory of this player and its engines goes with the run; a player that gave
// its lock away (a restart) leaves them to the next one.
void remove_kernel_objects() {
    if (single_instance_mutex().held()) platform::remove_own_objects();
}

[[noreturn]] void end_process() {
    // A list still being written is put in place whole before the run ends.
    platform::finish_background_writes();
    remove_kernel_objects();
    platform::close_window_registry();  // its socket file goes with the run
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(0);
}

// A fatal box after the engines were started still closes the link (the box's caller ends
// the process when this returns).
void fatal_box_closing_engines(const std::string& text, const std::string& caption) {
    platform::message_box(0, text, caption);
    close_engine_link();
}

// SIGINT and SIGTERM close the main window, so the run ends in order. The session is ending:
// nobody is there to answer a question.
void close_main_window() {
    session_ending = true;
    if (Window* main = as_window(control_manager::instance().find_control(skin::W_MainScreen)))
        main->native.quit();
    else
        platform::post_quit_message(0);
}

// A start-up step that failed unexpectedly: the engines are told to end, and the failure is
// not reported as success.
[[noreturn]] void fail_start(const std::string& what) {
    std::cerr << "start-up failed : " << what << std::endl;
    close_engine_link();
    remove_kernel_objects();
    platform::close_window_registry();
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(1);
}

// A disc put into or taken out of a CD drive reaches every window as a device change, on the
// main thread.
void report_cd_change(const std::string&, platform::cd_media_change change) {
    const unsigned code = change == platform::cd_media_change::arrived ? platform::dbt::device_arrival
                                                                       : platform::dbt::device_remove_complete;
    platform::queue_on_main_thread([code] { platform::broadcast_device_change(code); });
}

std::string initial_folder() {
    std::error_code failed;
    auto folder = std::filesystem::current_path(failed);
    return failed ? std::string() : folder.string();
}

// The link to the engines lives in shared memory, which a file-size limit bounds too: a
// start without it could play nothing, and says why.
void require_engine_link() {
    char status[2];
    if (KomGetString(status, sizeof status, 1)) return;
    std::string why = "no link to the engines: their shared memory cannot be made";
    if (const std::optional<std::uint64_t> limit = platform::file_size_limit())
        why += " under the file-size limit (ulimit -f) of " + std::to_string(*limit) + " bytes";
    fail_start(why);
}

void start_engines() {
    require_engine_link();
    create_engine_done_event();
    DisableAudioCdAutoStart();
    engines_started = true;
    set_fatal_handler(fatal_box_closing_engines);
    start_technik_threads();
}

void load_databases() {
    // Interpreter and commander start inside the load.
    python_interpreter::install_links();
    commander_links().start = [] { commander::start(); };
    control_manager::instance().load_databases();
    std::string version = get_property(prog_id, prog_id, "Version");
    if (!version.empty()) {
        control_manager::instance().set_value("Database.Database.Program", prog_id);
        control_manager::instance().set_value("Database.Database.Version", version);
    }
}

void link_file_types() {
    register_file_type(prog_id, "Option.Toggle.LinkMP3", "mp3");
    register_file_type(prog_id, "Option.Toggle.LinkWAV", "wav");
    register_file_type(prog_id, "Option.Toggle.LinkCDA", "cda");
    register_file_type(prog_id, "Option.Toggle.LinkM3U", "m3u");
}

// The desktop shows the skin's program picture for our windows.
void show_program_icon() {
    const char* const file = "orvix.bmp";
    if (!platform::file_exists(file)) return;
    bitmap icon;
    icon.load(file);
    if (!icon.empty()) platform::set_program_icon(icon.view());
}

// The version the skin's database gives the program: ".Version" in its own entry (read as
// text, without the database's locale texts); "" when it has none.
std::string program_version() {
    std::ifstream in(platform::executable_folder() + "/zundb.txt", std::ios::binary);
    std::string line;
    int depth = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "(" + prog_id && depth < 2) ++depth;
        else if (line == ")") depth = 0;
        else if (depth == 2 && line.rfind(".Version = ", 0) == 0) return line.substr(11);
    }
    return "";
}

constexpr const char* usage_text =
    "Usage: orvix [FILE | URL]...\n"
    "Plays the files, playlists (.m3u) and streams named, in order, in the one ORVIX\n"
    "of this display: a running player takes them over.\n\n"
    "  --help     show this text and end\n"
    "  --version  show the version and end\n";

// An option the program does not know is a mistake of the caller, told as Linux programs
// tell it: the usage on standard error and exit code 2, before anything starts.
void refuse_unknown_options(int argc, char** argv) {
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string word = argv[i];
        if (word.size() < 2 || word[0] != '-' || word == "--help" || word == "--version") continue;
        std::cerr << "orvix: unknown option '" << word << "'\n" << usage_text << std::flush;
        std::_Exit(2);
    }
}

// "--help" and "--version" answer on standard output and end the process: they neither start
// a player nor reach a running one.
void answer_information_switches(int argc, char** argv) {
    refuse_unknown_options(argc, argv);
    if (argc != 2 || !argv[1]) return;
    const std::string word = argv[1];
    if (word == "--help") {
        std::cout << usage_text << std::flush;
        std::_Exit(0);
    }
    if (word == "--version") {
        const std::string version = program_version();
        std::cout << "ORVIX" << (version.empty() ? "" : " " + version) << std::endl;
        std::_Exit(0);
    }
}

}  // namespace

void install_graphics_links() {
    // Drawn boxes need a real display; headless runs answer boxes from their script.
    if (!platform::headless::active()) {
        install_drawn_message_boxes();
        install_drawn_file_dialogs();
    }
    // Their buttons, labels and own hints in the interface's language.
    box_word_source() = [](const std::string& key) { return texte::text(skin::T_Texte, key); };
    message_box_link& boxes = message_box_links();
    boxes.main_window = [] { return main_window_handle; };
    boxes.repaint_windows = [](platform::window_handle owner) {
        if (owner) platform::update_window(owner);
        update_windows();
    };
    install_window_links();
}

void first_player_commands(const std::string& files) {
    auto& manager = control_manager::instance();
    // Files named on the command line are played at once, without the playlist question.
    if (!files.empty()) {
        startup_sound = false;
        manager.set("PlayerCommand", skin::PC_PlayerCommand, "PlayListAsk", "false");
        manager.set("PlayerCommand", skin::PC_PlayerCommand, "PlayShell", files);
    } else {
        manager.set("PlayerCommand", skin::PC_PlayerCommand, "Stop", "true");
    }
    manager.set("PlayerCommand", skin::PC_PlayerCommand, "Engine", "load");
    manager.set("PlayerCommand", skin::PC_PlayerCommand, "PlayListAsk", "true");
    take_hand_overs();
}

void read_options(const std::string& language) {
    control_manager::instance().set("Script", skin::PY_Options, "Option.Language", language);
    std::string delay = get_property("Database", "Database", "QuickTipTime");
    if (!delay.empty()) quick_tip_delay = parse_int_or_zero(delay);  // leading digits, else 0
    if (get_property("Script", skin::PY_Options, "Option.Toggle.QuickTips") == "false") quick_tips_on = false;
    if (get_property("Script", skin::PY_Options, "Option.Toggle.Animations") == "false") animations_on = false;
}

void close_engine_link() {
    if (!engines_started || engine_link_closed.exchange(true)) return;
    close_technik();
    close_engine_done_event();
    EnableAudioCdAutoStart();
    // An update check cut short by the exit leaves the dial-up setting off otherwise.
    restore_autodial();
}

void message_loop() {
    platform::message m;
    while (platform::get_message(m)) {
        platform::translate_message(m);
        platform::dispatch_message(m);
    }
}

void run_program(int argc, char** argv) {
    platform::fail_writes_past_file_size_limit();
    answer_information_switches(argc, argv);
    program_random().seed(static_cast<std::uint32_t>(std::time(nullptr)));
    // The lock is taken atomically, so two starts at once cannot both be first.
    const bool another_instance = !acquire_single_instance();
    // What a player of this display that died left in shared memory is of no use to anyone.
    if (!another_instance) platform::remove_own_objects();
    const std::string start_folder = initial_folder();
    set_working_directory();
    use_user_folders();
    // A second start hands its files to the running player and ends; it goes on as the player
    // only when that one ended before it could take them.
    if (another_instance) {
        hand_over_to_running_instance(parse_command_line(argc, argv, start_folder), main_window_class,
                                      main_window_title, song_update_message_name);
        platform::remove_own_objects();
    }
    // The display connection is made while the start goes on; the window system takes it over.
    platform::begin_opening_window_system();
    remove_left_temporaries();
    const std::string files = parse_command_line(argc, argv, start_folder);
    // The interpreter starts beside the rest of the start, which waits for it only at its
    // first script; "enginec_kiv" is there from the start on.
    python_interpreter::instance().start_in_background(
        [] { python_interpreter::instance().register_module("enginec_kiv", enginec_kiv_table()); });
    std::thread(prepare_fonts).detach();
    const std::string language = select_language();
    use_locale_texts(text_table(language));
    init_debug_flags();
    desktop_link_hook() = [](const std::string& ext, bool on) {
        link_desktop_type_later(ext, on, platform::to_native(program_path));
    };
    register_progids(prog_id, program_path);
    // Without a display the program stops here, before any engine runs.
    platform::set_main_thread();
    platform::open_window_system();
    install_main_window_links();
    install_application_links();
    install_graphics_links();
    show_program_icon();
    platform::set_termination_hook(close_main_window);
    start_engines();
    try {
        start_with_engines(files, language);
    } catch (...) {
        fail_start(current_failure());
    }
    platform::cd_media_watch cd_changes(report_cd_change);
    try {
        message_loop();
    } catch (...) {
        // The run ends in order all the same: controls saved, engines closed.
        log_line("message loop failed: " + current_failure());
    }
    cd_changes.stop();
    shutdown();
}

// The rest of the start, once the engines run.
void start_with_engines(const std::string& files, const std::string& language) {
    procedure_state().song_update_message = platform::register_window_message(song_update_message_name);
    load_databases();
    // No start scene: the run ends quietly, the engines are told to end.
    const std::string start = get_property("Database", "Database", "Start");
    if (start.empty()) {
        close_engine_link();
        end_process();
    }
    // A TreeView's drops and "FillPlaylist" build their nodes through the same builders.
    install_node_builder_links();
    if (!files.empty()) startup_sound = false;
    control_manager::instance().set("Szene", start, "Visible", "true");
    link_file_types();
    control_manager::instance().set("Szene", start, "ProgramPath", program_folder);
    first_player_commands(files);
    screen_width = platform::screen_width();
    start_update_thread(prog_id);
    read_options(language);
    destroy_startup_window();
    add_font_resource("Tahoma.ttf");
}

void save_settings_at_exit(bool ask) {
    control_manager& manager = control_manager::instance();
    manager.set("Szene", skin::S_Main, "Engine", "save");
    // The controls write their persistent values again as they go, their windows with them:
    // written here first, a folder that refuses them is told while the windows are there.
    for (control* c : manager.live_controls()) save_persistent(*c->properties);
    // The writers logged what failed; taken either way, told only when someone can answer.
    const std::vector<platform::settings_notice> notices = platform::take_settings_notices();
    if (!ask) return;
    for (const platform::settings_notice& notice : notices) {
        if (notice.what == platform::settings_notice::kind::unwritable)
            message_box_main("SettingsUnsaved", buttons_ok, {notice.place, failure_cause(notice.error)});
        else
            message_box_main("SettingsDamaged", buttons_ok, {notice.place, notice.detail});
    }
}

void shutdown() {
    shutting_down = true;
    // Save the main scene and delete the controls before the engines go.
    try {
        save_settings_at_exit(!session_ending);
        control_manager::instance().delete_controls();
    } catch (...) {
        log_line("saving the controls at shutdown failed: " + current_failure());
    }
    try {
        close_engine_link();
        remove_kernel_objects();
        // The next instance reads the lists this one still writes.
        platform::finish_background_writes();
        single_instance_mutex().release();
        remove_font_resource("Tahoma.ttf");
    } catch (...) {
        log_line("closing the engines at shutdown failed: " + current_failure());
    }
    if (run_update_at_exit) platform::spawn_detached("update.exe", {}, {});
    end_process();
}

}  // namespace orvix
