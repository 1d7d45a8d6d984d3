// Times loading a generated control database of about 20 MB, shaped like a skin scaled
// up, and in the same run `awk -F= '{n++} END{print n}'` over the same file.
//   database_bench [megabytes]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/control_database.h"
#include "core/database_reader.h"

// Handed to `posix_spawnp` so that awk runs with this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// In each round, each entry opens one top-level group of 25 controls.
const char* const control_types[] = {
    "Window", "Szene", "Button", "Bitmap", "ListView", "Scroller", "Splitter", "PopUp", "Menu",
    "Shell", "Options", "TextOutput", "TextEdit", "ButtonBar", "DragDrop", "WindowMover",
    "MultiBitmap", "TimedEventQueue", "WindowSizer", "Cursor", "Progress", "Dialog", "ActiveX",
    "TreeView", "ArchivTree", "PlaylistTree", "ExplorerTree", "RecordTree", "ArchivLister",
    "PlaylistFileLister", "PlaylistLister", "ExplorerLister", "ScriptedLister", "PlayerCommand",
    "SoundControl", "SplineSlider", "Animation", "WaveEdit", "SzeneManager", "Texte"};

// Each control takes a consecutive run of these names, wrapping at the end, so no name repeats
// within a control.
const char* const properties[] = {
    "X", "Y", "Width", "Height", "Window", "Szene", "Bitmap", "BitmapOver", "BitmapDown",
    "Visible", "Enabled", "Font.Name", "Font.Height", "Font.Weight", "Color", "BackColor",
    "Layout.Scale.UseParent", "Layout.Scale.X", "Layout.Scale.Y", "Layout.Anchor", "Cursor",
    "ToolTip", "Persistent", "Value", "Min", "Max", "Step", "Orientation", "Border", "Mask",
    "Align", "Text", "Caption", "OnTrigger.Typ", "OnTrigger.Name", "OnTrigger.Property",
    "Filter", "Columns", "RowHeight", "Icon", "Sound", "Group", "Order", "Style"};

// References are picked below this count, so every `$TEXT_n` value has an entry in the texts file.
constexpr int text_keys = 600;

struct generated {
    std::string database;
    std::string texts;
};

// A deterministic skin-like database of at least `bytes` bytes.
generated generate(std::size_t bytes) {
    // The fixed seed makes each run produce the same bytes, so timings from different runs compare
    // like with like.
    std::mt19937 random(20261214);
    auto pick = [&](int n) { return static_cast<int>(random() % n); };
    generated out;
    for (int k = 0; k < text_keys; ++k)
        out.texts += "$TEXT_" + std::to_string(k) + "\nText number " + std::to_string(k) + "\n";

    std::string& db = out.database;
    db.reserve(bytes + 4096);
    db += "# generated skin database\n";
    const int types = sizeof control_types / sizeof *control_types;
    const int names = sizeof properties / sizeof *properties;
    // The size is checked only between type groups, so the file ends at the first group boundary
    // past `bytes` and is somewhat larger than asked.
    for (int round = 0; db.size() < bytes; ++round) {
        for (int t = 0; t < types && db.size() < bytes; ++t) {
            db += "(";
            db += control_types[t];
            db += "\n";
            for (int c = 0; c < 25; ++c) {
                // Names are unique per type across rounds: round 2, c 3 gives C_Button_53.
                db += "\t(C_" + std::string(control_types[t]) + "_" + std::to_string(round * 25 + c) + "\n";
                // 10 to 30 properties. With 44 names, first 40 and count 10 gives indices 40 to 43
                // and then 0 to 5.
                int count = 10 + pick(21);
                int first = pick(names);
                for (int p = 0; p < count; ++p) {
                    db += "\t\t.";
                    db += properties[(first + p) % names];
                    db += " = ";
                    // `pick(6)` is 0 to 5, and both 4 and 5 fall to the default, so plain numbers
                    // make up about a third of the values.
                    switch (pick(6)) {
                        case 0: db += "$TEXT_" + std::to_string(pick(text_keys)); break;
                        case 1: db += "skin\\bitmaps\\BM_" + std::to_string(pick(5000)) + ".bmp"; break;
                        case 2: db += pick(2) ? "true" : "false"; break;
                        case 3: db += "FF" + std::to_string(100000 + pick(800000)); break;
                        default: db += std::to_string(pick(1024)); break;
                    }
                    db += "\n";
                }
                // About one control in three gets an Events block of 2 to 7 items.
                if (pick(3) == 0) {
                    db += "\t\t(Events\n";
                    int items = 2 + pick(6);
                    for (int i = 0; i < items; ++i) db += "\t\t\t: MouseDown " + std::to_string(i) + "\n";
                    db += "\t\t)\n";
                }
                db += "\t)\n";
            }
            db += ")\n";
        }
    }
    return out;
}

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

double time_load(const std::string& file) {
    orvix::control_database db;
    auto start = clock_type::now();
    orvix::database_reader(file).parse(db);
    // `db` is destroyed after this return, so only the parse is timed.
    return seconds_since(start);  // releasing the tree is not part of loading
}

// Runs the fixed awk command over the file, its output to /dev/null.
double time_awk(const std::string& file) {
    // `argv` points into these strings, so `args` must outlive the spawn.
    std::vector<std::string> args = {"awk", "-F=", "{n++} END{print n}", file};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // awk's count goes to /dev/null, so printing it to the terminal does not add to the time.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto start = clock_type::now();
    pid_t pid;
    int rc = posix_spawnp(&pid, "awk", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // -1 marks failure. Because `best_of` keeps the minimum, one failed run makes the result
    // negative and `main` reports that awk could not run.
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    double s = seconds_since(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

template <typename F>
double best_of(int runs, F f) {
    // The fastest run is kept as the one least disturbed by other load.
    double best = 1e9;
    for (int i = 0; i < runs; ++i) best = std::min(best, f());
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric argument parses as 0 and falls back to 20.
    std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20;
    if (megabytes == 0) megabytes = 20;

    char pattern[] = "/tmp/orvix-database-bench-XXXXXX";
    // `mkdtemp` fills in the X's in place, so `pattern` then names the created folder.
    if (!mkdtemp(pattern)) return 1;
    fs::path folder = pattern;
    fs::path old = fs::current_path();
    // The files below are written and read by relative name, so they land in the scratch folder.
    fs::current_path(folder);

    // Megabytes to bytes: 20 << 20 is 20971520.
    generated g = generate(megabytes << 20);
    std::ofstream("zundb.txt", std::ios::binary) << g.database;
    std::ofstream("texte.txt", std::ios::binary) << g.texts;
    // Taken from the real size, which overshoots the target, so the MB/s figures match the file
    // actually read.
    double mb = g.database.size() / 1048576.0;

    double load = best_of(5, [] { return time_load("zundb.txt"); });
    double awk = best_of(5, [&] { return time_awk((folder / "zundb.txt").string()); });

    std::printf("database file: %.1f MB\n", mb);
    std::printf("database_reader: %8.1f ms  %7.1f MB/s\n", load * 1e3, mb / load);
    if (awk > 0)
        std::printf("awk -F=:         %8.1f ms  %7.1f MB/s\n", awk * 1e3, mb / awk);
    else
        std::printf("awk -F=:         could not run\n");
    if (awk > 0) std::printf("ratio reader/awk: %.2fx\n", load / awk);

    // The old working directory is restored before the folder it was inside is removed.
    fs::current_path(old);
    fs::remove_all(folder);
    return 0;
}
