// The playlist document and the edits of the current playlist.
#include "models/playlist_document.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "companion/zun_kom.h"
#include "core/log_line.h"
#include "core/path_utils.h"
#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "platform/file_system.h"
#include "platform/main_thread.h"
#include "platform/paths.h"

namespace orvix {

playlist_document current_playlist;
std::string current_playlist_file;
std::map<std::string, int> duration_cache;
std::string playlist_total_time;

namespace {

// The lines of entries added by the user, in the writer's form.
std::string new_entry_lines(const std::vector<playlist_entry>& added) {
    std::string text;
    for (const auto& entry : added) append_m3u_lines(text, entry, false);
    return text;
}

// The working copy whose last write failed, until the player has told the user. Set by the
// writer's thread.
std::mutex failed_write_lock;
playlist_write_failure failed_write;

// `error` is the errno value of the failure. The file is named as the user finds it: its full
// native path.
void note_failed_write(const std::string& file, int error) {
    if (error == 0) error = EIO;
    playlist_write_failure failure{file, std::strerror(error), error};
    if (!file.empty()) {
        failure.file = platform::to_native(file);
        std::error_code ignored;
        if (failure.file[0] != '/') failure.file = std::filesystem::absolute(failure.file, ignored).string();
    }
    log_error_line("cannot write the playlist " + failure.file + ": " + failure.reason);
    std::lock_guard guard(failed_write_lock);
    failed_write = std::move(failure);
}

// On the writer's thread, as a write of a document's own file ends.
void tell_write_ended(const std::string& file, platform::write_state state) {
    if (state == platform::write_state::written) {
        log_line("playlist saved: " + file);
        return;
    }
    note_failed_write(file, errno);
    // The player tells it at a tick, and its ticks may rest until the loop has work.
    platform::queue_on_main_thread([] {});
}

// An entry whose path and info line a removal emptied: no file holds it.
bool emptied(const playlist_entry& entry) { return entry.path.empty() && entry.info.empty(); }

// Guards duration_cache against the writer's thread, which reads it; the main thread reads it
// without.
std::mutex duration_cache_lock;

// Entries shared with the writer's thread. The writer makes a file's lines from them while it
// holds `lock`; an edit (main thread) counts itself in `wanted` and takes the lock. The writer
// looks at `wanted` every 1024 entries and gives the lock up at once, to make the lines again
// once no edit is open: an edit waits at most for that look, and nothing is copied. One lock for
// all documents: there is one writer thread, and the edits are the main thread's.
struct entry_sharing {
    std::mutex lock;
    std::atomic<int> wanted{0};
    bool held_for_fork = false;

    entry_sharing() {
        pthread_atfork([] { instance().hold_for_fork(); }, [] { instance().release_after_fork(true); },
                       [] { instance().release_after_fork(false); });
    }

    static entry_sharing& instance() {
        // Never destroyed: a write may still run while the program's statics go.
        static auto* sharing = new entry_sharing;
        return *sharing;
    }

    void hold() {
        wanted.fetch_add(1);
        lock.lock();
    }

    void release(bool notify = true) {
        lock.unlock();
        if (wanted.fetch_sub(1) == 1 && notify) wanted.notify_all();
    }

    // A forked child has no writer thread: were it forked while the writer held the lock, no one
    // would give it back there. So a fork waits for the lock, unless the forking thread is in an
    // edit and holds it already.
    void hold_for_fork();
    void release_after_fork(bool parent) {
        if (!std::exchange(held_for_fork, false)) return;
        // No thread of a child waits for the entries.
        release(parent);
    }
};

// Edits open on this thread; only the outermost holds the lock.
thread_local int edits_held = 0;

void entry_sharing::hold_for_fork() {
    if (edits_held > 0) return;
    hold();
    held_for_fork = true;
}

// On the writer's thread: the lines of the entries; false when an edit wants them first.
bool make_lines(const playlist_entries& entries, m3u_snapshot& lines) {
    const entry_sharing& sharing = entry_sharing::instance();
    std::size_t made = 0;
    for (const auto& [key, entry] : entries) {
        if (++made % 1024 == 0 && sharing.wanted.load(std::memory_order_relaxed) > 0) return false;
        lines.add(entry);
    }
    return true;
}

// On the writer's thread: the entries' lines, made while no edit is open, put into the file.
bool write_entries(const playlist_entries& entries, platform::pending_file& out) {
    entry_sharing& sharing = entry_sharing::instance();
    for (;;) {
        for (int open = sharing.wanted.load(); open > 0; open = sharing.wanted.load()) sharing.wanted.wait(open);
        std::unique_lock held(sharing.lock);
        if (sharing.wanted.load() > 0) continue;
        m3u_snapshot lines(entries.size(), false);
        if (!make_lines(entries, lines)) continue;
        held.unlock();
        return lines.write(out);
    }
}

}  // namespace

playlist_document::edit::edit(playlist_document& document) : document_(document) {
    if (edits_held++ == 0) entry_sharing::instance().hold();
}

playlist_document::edit::~edit() {
    if (--edits_held == 0) entry_sharing::instance().release();
}

playlist_document::entry_map& playlist_document::edit::entries() { return *document_.entries_; }

void playlist_document::edit::clear() { document_.drop_entries(); }

void playlist_document::drop_entries() { entries_ = std::make_shared<playlist_entries>(); }

namespace {

// A decimal number at the start of the text, after blanks; false when there is none.
bool read_leading_int(const std::string& text, int& value) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    return std::from_chars(first, last, value).ec == std::errc();
}

}  // namespace

int song_length_ms(const std::string& path) {
    const std::string full_path = normalize_path(path);
    auto cached = duration_cache.find(full_path);
    if (cached != duration_cache.end()) return cached->second;
    // The companion library keeps a drive table of its own, without the drives the program
    // adds (the music folder's): it is handed the native path.
    const std::string native = platform::to_native(full_path);
    const int length = native.empty() ? 0 : SoundDuration(native.c_str());
    std::lock_guard guard(duration_cache_lock);
    duration_cache[full_path] = length;
    return length;
}

int measured_length_ms(const std::string& path) {
    const std::string full_path = normalize_path(path);
    std::lock_guard guard(duration_cache_lock);
    const auto cached = duration_cache.find(full_path);
    return cached == duration_cache.end() ? -1 : cached->second;
}

playlist_entry fresh_playlist_entry(const std::string& path) {
    playlist_entry entry{path, ""};
    build_extinf_line(entry, std::to_string(song_length_ms(path) / 1000), "", "", "");
    return entry;
}

playlist_document::playlist_document() : entries_(std::make_shared<playlist_entries>()) { changed(); }

playlist_document::playlist_document(const playlist_document& other)
    : entries_(std::make_shared<playlist_entries>(other.entries())) {
    take_state(other, false);
}

playlist_document::playlist_document(playlist_document&& other)
    : entries_(std::exchange(other.entries_, std::make_shared<playlist_entries>())) {
    take_state(other, true);
    other.let_go();
}

playlist_document::~playlist_document() {
    // The file holds what the document saved last once it is gone.
    finish_saving();
}

void playlist_document::changed() {
    // One count for all documents: a document assigned over another never repeats its number.
    static std::uint64_t last = 0;
    generation = ++last;
}

playlist_document& playlist_document::operator=(const playlist_document& other) {
    if (this == &other) return *this;
    // The replaced document's write would otherwise land later, and its end be taken in as
    // this document's.
    finish_saving();
    entries_ = std::make_shared<playlist_entries>(other.entries());
    take_state(other, false);
    return *this;
}

playlist_document& playlist_document::operator=(playlist_document&& other) {
    if (this == &other) return *this;
    finish_saving();
    // The other's pending write reads the entries that are now this document's.
    entries_ = std::exchange(other.entries_, std::make_shared<playlist_entries>());
    take_state(other, true);
    other.let_go();
    return *this;
}

void playlist_document::take_state(const playlist_document& other, bool carry_write) {
    holds_emptied = other.holds_emptied;
    holds_lone_info = other.holds_lone_info;
    modified = other.modified;
    file_name = other.file_name;
    next_position = other.next_position;
    if (carry_write) {
        generation = other.generation;
        written_stamp = other.written_stamp;
        mirrored_stamp = other.mirrored_stamp;
        mirrored_generation = other.mirrored_generation;
        ends_whole = other.ends_whole;
        last_insertion = other.last_insertion;
        saving = other.saving;
        behind = other.behind;
        return;
    }
    // A copy knows nothing of the file: its next load reads it.
    written_stamp = mirrored_stamp = platform::file_stamp{};
    mirrored_generation = 0;
    ends_whole = true;
    last_insertion = insertion{};
    saving.reset();
    behind = false;
    changed();
}

void playlist_document::let_go() {
    // Empty, with no write: a load reads the own file afresh.
    saving.reset();
    mirrored_generation = 0;
    next_position = 0;
    holds_emptied = holds_lone_info = false;
    changed();
}

bool playlist_document::set_file_name(const std::string& name) {
    file_name = name;
    return true;
}

bool playlist_document::mirrors_own_file() {
    if (own_write_last()) return true;
    if (mirrored_generation != generation || file_name.empty()) return false;
    // Another document's write lands after it (a playlist copied over the working copy).
    if (platform::unfinished_write(file_name)) platform::finish_background_writes(file_name);
    return file_as_mirrored();
}

bool playlist_document::own_write_last() const {
    if (!saving || mirrored_generation != generation || file_name.empty()) return false;
    return platform::unfinished_write(file_name) == saving;
}

bool playlist_document::file_as_mirrored() {
    settle_save();
    platform::file_stamp now;
    return mirrored_generation == generation && !file_name.empty() && !behind && platform::stamp_of(file_name, now) &&
           now == mirrored_stamp;
}

bool playlist_document::load() {
    settle_save();
    // Read back, the old file would take what the user did off the screen; and a long list is
    // not read again when nothing has changed it since.
    if (behind || own_write_last()) {
        drop_emptied();
        return true;
    }
    // The one wait for the own file's writes: whatever follows sees the file they leave.
    if (!file_name.empty()) platform::finish_background_writes(file_name);
    if (file_as_mirrored()) {
        drop_emptied();
        return true;
    }
    platform::file_stamp before;
    const bool stamped = platform::stamp_of(file_name, before);
    if (!read_m3u_now(file_name)) return false;
    if (!stamped) return true;
    mirrored_stamp = before;
    mirrored_generation = generation;
    return true;
}

bool playlist_document::keyed_in_order() const {
    const entry_map& all = entries();
    return !holds_emptied &&
           (all.empty() || (all.begin()->first == 0 && all.rbegin()->first == static_cast<int>(all.size()) - 1));
}

void playlist_document::drop_emptied() {
    if (keyed_in_order()) {
        next_position = static_cast<int>(entries().size());
        return;
    }
    // The file never held the emptied entries: a document that mirrored it still does.
    const bool mirrored = mirrored_generation == generation;
    insert_in_memory({}, -1);
    if (mirrored) mirrored_generation = generation;
}

void playlist_document::mirror(const platform::file_stamp& stamp) {
    written_stamp = mirrored_stamp = stamp;
    mirrored_generation = generation;
}

bool playlist_document::append_to_own_file(const std::vector<playlist_entry>& added, int position) {
    const bool last = position < 0 || static_cast<std::size_t>(position) >= entries().size();
    // Only a file as this program wrote it holds every line in its writer's form, so that
    // what is added can go onto its end; a write still to come would replace it.
    if (!last || behind || !ends_whole || mirrored_generation != generation || file_name.empty() ||
        mirrored_stamp != written_stamp || platform::unfinished_write(file_name))
        return false;
    const std::string text = new_entry_lines(added);
    platform::file_stamp after;
    if (!platform::append_after_line_end(file_name, text, mirrored_stamp, after)) return false;
    // Only the new lines are read back: they take the form in which the file gives them.
    std::vector<playlist_entry> read;
    read_m3u_lines(text, read);
    {
        edit editing(*this);
        entry_map& entries = editing.entries();
        const insertion put{generation, 0, entries.size(), read.size()};
        for (auto& entry : read) entries.emplace_hint(entries.end(), next_position++, std::move(entry));
        last_insertion = put;
    }
    changed();
    last_insertion.to = generation;
    mirror(after);
    modified = true;
    return true;
}

bool playlist_document::save() {
    if (file_name.empty()) {
        behind = true;
        note_failed_write(file_name, 0);
        return false;
    }
    if (holds_lone_info) {
        // An info line without its path is not written: it goes at the next load, as a read
        // of the file would drop it.
        {
            edit editing(*this);
            for (auto& [key, entry] : editing.entries())
                if (entry.path.empty()) entry.info.clear();
        }
        holds_lone_info = false;
        holds_emptied = true;
        changed();
    }
    // The writer reads the entries themselves: edited before it is done, it writes the newer
    // ones, which their own save writes again anyway.
    write_later([entries = std::shared_ptr<const playlist_entries>(entries_)](platform::pending_file& out) {
        return write_entries(*entries, out);
    });
    modified = false;
    return true;
}

void playlist_document::write_later(platform::file_filler fill) {
    saving = platform::write_in_background(
        file_name, std::move(fill), [file = file_name](platform::write_state state) { tell_write_ended(file, state); });
    // The entries are what the file will hold.
    mirrored_generation = generation;
    ends_whole = true;
}

void playlist_document::settle_save() {
    if (!saving) return;
    switch (saving->state()) {
    case platform::write_state::waiting:
        return;
    case platform::write_state::written:
        written_stamp = mirrored_stamp = saving->stamp();
        behind = false;
        break;
    case platform::write_state::failed:
        behind = true;
        break;
    case platform::write_state::superseded:
        // Another document's write replaces the file: the stamps tell the next load to read it.
        break;
    }
    saving.reset();
}

bool playlist_document::finish_saving() {
    if (saving) saving->wait();
    settle_save();
    return !behind;
}

playlist_write_failure playlist_take_failed_write() {
    std::lock_guard guard(failed_write_lock);
    return std::exchange(failed_write, playlist_write_failure());
}

bool playlist_failed_write_waiting() {
    std::lock_guard guard(failed_write_lock);
    return !failed_write.file.empty();
}

bool playlist_document::insert(const std::string& path, int position) {
    return insert(std::vector<playlist_entry>{fresh_playlist_entry(path)}, position);
}

bool playlist_document::insert(const std::vector<playlist_entry>& added, int position) {
    if (file_name.empty()) return false;
    // A path that spans lines cannot be stored as one entry.
    for (const auto& entry : added)
        if (entry.path.find_first_of("\r\n") != std::string::npos) return false;
    settle_save();
    if (append_to_own_file(added, position)) return true;
    if (holds_lone_info || !(behind || mirrors_own_file())) return insert_through_file(added, position);
    insert_in_memory(added, position);
    save();
    modified = true;
    return true;
}

void playlist_document::insert_in_memory(const std::vector<playlist_entry>& added, int position) {
    // The new entries take the form in which the file gives them back.
    std::vector<playlist_entry> fresh;
    read_m3u_lines(new_entry_lines(added), fresh);
    const bool in_order = keyed_in_order();
    edit editing(*this);
    entry_map& entries = editing.entries();
    if (in_order) {
        // Only the entries after the new ones move up.
        const std::size_t count = entries.size();
        const int before =
            position < 0 || static_cast<std::size_t>(position) > count ? static_cast<int>(count) : position;
        const insertion put{generation, 0, static_cast<std::size_t>(before), fresh.size()};
        entries.insert_before(static_cast<std::size_t>(before), before, std::move(fresh));
        next_position = static_cast<int>(entries.size());
        changed();
        last_insertion = put;
        last_insertion.to = generation;
        return;
    }
    {
        // The entries move over with their new keys: nothing is copied.
        entry_map old;
        old.swap(entries);
        next_position = 0;
        const auto kept = static_cast<std::size_t>(
            std::count_if(old.begin(), old.end(), [](const auto& e) { return !emptied(e.second); }));
        const std::size_t before =
            position < 0 || static_cast<std::size_t>(position) > kept ? kept : static_cast<std::size_t>(position);
        std::size_t index = 0;
        auto put_fresh = [&] {
            for (auto& entry : fresh) entries.emplace(next_position++, std::move(entry));
        };
        for (auto& [key, entry] : old) {
            if (emptied(entry)) continue;
            if (index++ == before) put_fresh();
            entries.emplace(next_position++, std::move(entry));
        }
        if (before == kept) put_fresh();
        holds_emptied = false;
    }
    changed();
}

bool playlist_document::insert_through_file(const std::vector<playlist_entry>& added, int position) {
    // The own file is read afresh; the entries in memory are dropped.
    std::vector<playlist_entry> read;
    if (behind) {
        for (const auto& [key, entry] : entries())
            if (!entry.path.empty()) read.push_back(entry);
    }
    const bool readable = behind || read_m3u_entries(file_name, read);
    drop_entries();
    holds_lone_info = holds_emptied = false;
    next_position = 0;
    changed();
    if (!readable) return false;
    // Rewrite it with the new entries before `position` (or last). Lines are copied as
    // read, so an info line whose path line is empty stays.
    std::size_t before = (position < 0 || static_cast<std::size_t>(position) > read.size())
                             ? read.size()
                             : static_cast<std::size_t>(position);
    auto text = std::make_shared<std::string>("#EXTM3U\r\n");
    for (std::size_t i = 0; i < before; ++i) append_m3u_lines(*text, read[i], true);
    for (const auto& entry : added) append_m3u_lines(*text, entry, false);
    for (std::size_t i = before; i < read.size(); ++i) append_m3u_lines(*text, read[i], true);
    // The entries take the form in which the file gives them back.
    read.clear();
    read_m3u_lines(*text, read);
    {
        edit editing(*this);
        entry_map& entries = editing.entries();
        for (auto& entry : read) entries.emplace_hint(entries.end(), next_position++, std::move(entry));
    }
    changed();
    write_later([text](platform::pending_file& out) { return out.write(*text); });
    modified = true;
    return true;
}

std::string current_playlist_path() { return current_playlist_file; }

bool playlist_is_modified() { return current_playlist.modified; }

void playlist_insert_file(const std::string& path, int position) {
    current_playlist.insert(path, position);
    current_playlist.modified = true;
}

std::size_t playlist_insert_files(const std::vector<std::string>& paths, int position,
                                  const std::function<bool(std::size_t done)>& step) {
    std::vector<playlist_entry> added;
    added.reserve(paths.size());
    for (const std::string& path : paths) {
        if (step && !step(added.size())) break;
        added.push_back(fresh_playlist_entry(path));
    }
    if (added.empty() || !current_playlist.insert(added, position)) return 0;
    current_playlist.modified = true;
    return added.size();
}

void playlist_append_file(const std::string& path) {
    {
        playlist_document::edit editing(current_playlist);
        editing.entries().emplace(current_playlist.next_position, playlist_entry{path, ""});
    }
    current_playlist.changed();
    ++current_playlist.next_position;
    current_playlist.save();
    current_playlist.modified = true;
}

void playlist_remove_entry(const std::string& position) {
    int key = 0;
    if (!read_leading_int(position, key)) return;
    {
        playlist_document::edit editing(current_playlist);
        auto it = editing.entries().find(key);
        if (it != editing.entries().end()) {
            it->second = playlist_entry{};
            current_playlist.holds_emptied = true;
        }
    }
    current_playlist.changed();
    current_playlist.save();
    current_playlist.modified = true;
}

void playlist_move_entry(int from, int to) {
    auto it = current_playlist.entries().find(from);
    if (it == current_playlist.entries().end()) return;
    std::string path = it->second.path;
    playlist_remove_entry(std::to_string(from));
    // `to` counts in the list before the removal; the entry lands before that row.
    current_playlist.insert(path, to - 1);
}

namespace {

enum class fade_part { type, time };

// One fade part of the entry's info line; false when no entry has the key.
bool rewrite_fade_part(int position, fade_part part, int value) {
    playlist_document::edit editing(current_playlist);
    auto it = editing.entries().find(position);
    if (it == editing.entries().end()) return false;
    playlist_entry& entry = it->second;
    std::cout << (part == fade_part::type ? "set fade on " : "set fade time on ") << entry.path << std::endl;
    std::string duration, title, fade_type, fade_time;
    parse_extinf_line(entry, duration, title, fade_type, fade_time);
    if (fade_type.empty()) fade_type = "0";
    if (fade_time.empty()) fade_time = "0";
    (part == fade_part::type ? fade_type : fade_time) = std::to_string(value);
    build_extinf_line(entry, duration, title, fade_type, fade_time);
    if (entry.path.empty()) current_playlist.holds_lone_info = true;
    return true;
}

void set_fade_part(int position, fade_part part, int value) {
    if (!rewrite_fade_part(position, part, value)) return;
    current_playlist.changed();
    current_playlist.save();
    current_playlist.load();
    current_playlist.modified = true;
}

}  // namespace

void playlist_set_fade_type(int position, int type) { set_fade_part(position, fade_part::type, type); }

void playlist_set_fade_time(int position, int time) { set_fade_part(position, fade_part::time, time); }

void playlist_clear() {
    {
        playlist_document::edit editing(current_playlist);
        editing.clear();
    }
    current_playlist.holds_lone_info = current_playlist.holds_emptied = false;
    current_playlist.changed();
    current_playlist.save();
    current_playlist.load();
    current_playlist_file.clear();
    show_playlist_caption();
    current_playlist.modified = false;
}

bool playlist_save_as(const std::string& path) {
    const std::string file = normalize_path(path);
    if (!current_playlist.write_m3u(file, true)) return false;
    current_playlist_file = file;
    show_playlist_caption();
    current_playlist.modified = false;
    return true;
}

void show_playlist_caption() {
    if (!control_manager::instance().find_control(skin::BM_Playlist)) return;
    std::string folder, name;
    split_path(normalize_path(current_playlist_file), folder, name);
    std::size_t dot = name.rfind('.');
    std::string caption = dot == std::string::npos ? std::string(" ") : name.substr(0, dot);
    control_manager::instance().set("Bitmap", skin::BM_Playlist, "SetText", caption);
}

// --- several entries at once ------------------------------------------------------------------
// A selection of many rows is edited in memory and the working copy written once: one write
// per entry would take minutes on a long list.

namespace {

void set_fade_parts(const std::vector<int>& positions, fade_part part, int value) {
    bool any = false;
    {
        // One edit for all: a write under way gives the entries up once.
        playlist_document::edit editing(current_playlist);
        for (int position : positions) any = rewrite_fade_part(position, part, value) || any;
    }
    if (!any) return;
    current_playlist.changed();
    current_playlist.save();
    current_playlist.load();
    current_playlist.modified = true;
}

}  // namespace

void playlist_set_fade_types(const std::vector<int>& positions, int type) {
    set_fade_parts(positions, fade_part::type, type);
}

void playlist_set_fade_times(const std::vector<int>& positions, int time) {
    set_fade_parts(positions, fade_part::time, time);
}

void playlist_remove_entries(const std::vector<std::string>& positions) {
    {
        // One edit for all: a write under way gives the entries up once.
        playlist_document::edit editing(current_playlist);
        auto& entries = editing.entries();
        for (const std::string& position : positions) {
            int key = 0;
            if (!read_leading_int(position, key)) continue;
            auto it = entries.find(key);
            if (it == entries.end()) continue;
            it->second = playlist_entry{};
            current_playlist.holds_emptied = true;
        }
    }
    current_playlist.changed();
    current_playlist.save();
    current_playlist.modified = true;
}

playlist_moved playlist_move_entries(const std::vector<int>& positions, int boundary) {
    playlist_moved result;
    // Emptied entries are not written, so they take no row and do not move.
    const auto movable = [&](int key) {
        auto it = current_playlist.entries().find(key);
        return it != current_playlist.entries().end() && !it->second.path.empty();
    };
    if (std::none_of(positions.begin(), positions.end(), movable)) return result;
    auto editing = std::make_unique<playlist_document::edit>(current_playlist);
    auto& entries = editing->entries();
    const std::set<int> chosen(positions.begin(), positions.end());
    std::vector<playlist_entry> kept, moved;
    std::size_t before = 0;
    for (auto& [key, entry] : entries) {
        if (entry.path.empty()) continue;
        if (chosen.count(key)) {
            moved.push_back(std::move(entry));
            continue;
        }
        if (key < boundary) ++before;
        kept.push_back(std::move(entry));
    }
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(before), std::make_move_iterator(moved.begin()),
                std::make_move_iterator(moved.end()));
    entries.clear();
    current_playlist.holds_lone_info = current_playlist.holds_emptied = false;
    current_playlist.next_position = 0;
    for (auto& entry : kept) entries.emplace_hint(entries.end(), current_playlist.next_position++, std::move(entry));
    editing.reset();
    current_playlist.changed();
    current_playlist.save();
    current_playlist.load();
    current_playlist.modified = true;
    result.first_row = static_cast<int>(before);
    result.rows = static_cast<int>(moved.size());
    return result;
}

}  // namespace orvix
