#include "core/file_listing.h"

#include "core/path_utils.h"
#include "core/string_utils.h"
#include "platform/cd_drive.h"
#include "platform/file_system.h"
#include "platform/paths.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace orvix {
namespace {

int kind_of(platform::drive_kind kind) {
    switch (kind) {
        case platform::drive_kind::fixed: return kind_fixed_drive;
        case platform::drive_kind::removable: return kind_removable_drive;
        case platform::drive_kind::cdrom: return kind_cdrom_drive;
        case platform::drive_kind::remote: return kind_remote_drive;
        default: return kind_other_drive;
    }
}

bool title_less(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<signed char>(upper_char(a[i]));
        auto y = static_cast<signed char>(upper_char(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// Two words whose order is that of a group number and then of the first fifteen characters
// of the title upper-cased (big-endian, each byte flipped so that unsigned order is that of
// signed chars, zeros past the end, which never sort after a character): the group in the top
// byte. Made once per item, they keep a long folder's sort in the cache; only items alike in
// both compare their titles.
struct key_words {
    std::uint64_t head = 0;
    std::uint64_t next = 0;
};

key_words key_of(int group, std::string_view title) {
    std::uint64_t words[2] = {static_cast<std::uint64_t>(group) << 56, 0};
    const std::size_t n = std::min<std::size_t>(title.size(), 15);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t c = static_cast<unsigned char>(upper_char(title[i])) ^ 0x80u;
        words[(i + 1) / 8] |= c << (56 - 8 * ((i + 1) % 8));
    }
    return {words[0], words[1]};
}

// Byte `b` of a key's two words, 0 being the head's top byte.
template <class Key>
unsigned key_byte(const Key& key, int b) {
    return static_cast<unsigned>(((b < 8 ? key.head : key.next) >> (56 - 8 * (b % 8))) & 0xff);
}

// Sorts `n` keys with head and next words in listing order; `title`(key) gives a key's title
// and `scratch` holds as many keys. A radix sort on the words' bytes, the last first, bytes
// all keys share skipped: a few passes over the keys where comparisons cost a mispredicted
// branch each. Keys alike in both words are then put in order by their titles.
template <class Key, class Title>
void sort_keys(Key* keys, std::size_t n, Key* scratch, Title&& title) {
    if (n < 2) return;
    std::array<std::array<std::uint32_t, 256>, 16> counts{};
    for (std::size_t i = 0; i < n; ++i)
        for (int b = 0; b < 16; ++b) ++counts[b][key_byte(keys[i], b)];
    Key* from = keys;
    Key* to = scratch;
    for (int b = 15; b >= 0; --b) {
        auto& places = counts[b];
        if (places[key_byte(from[0], b)] == n) continue;
        std::uint32_t at = 0;
        for (std::uint32_t& place : places) at += std::exchange(place, at);
        for (std::size_t i = 0; i < n; ++i) to[places[key_byte(from[i], b)]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys) std::copy(from, from + n, keys);
    const auto alike = [](const Key& a, const Key& b) { return a.head == b.head && a.next == b.next; };
    for (Key* run = keys; run != keys + n;) {
        Key* end = std::find_if_not(run + 1, keys + n, [&](const Key& k) { return alike(*run, k); });
        if (end - run > 1)
            std::sort(run, end, [&title](const Key& a, const Key& b) { return title_less(title(a), title(b)); });
        run = end;
    }
}

// A file's title: its name up to the last "."; a folder's is its name.
std::size_t title_size(std::string_view name, int kind) {
    return kind == kind_file ? std::min(name.rfind('.'), name.size()) : name.size();
}

}  // namespace

bool file_entry_less(const file_entry& a, const file_entry& b) {
    if (a.kind == kind_folder && b.kind == kind_file) return true;
    if (a.kind == kind_file && b.kind == kind_folder) return false;
    return title_less(a.title, b.title);
}

void sort_file_entries(std::vector<file_entry>& entries) {
    if (entries.size() < 2) return;
    struct sort_key {
        std::uint64_t head;
        std::uint64_t next;
        std::size_t index;
    };
    std::vector<sort_key> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const key_words words = key_of(entries[i].kind == kind_file, entries[i].title);
        keys.push_back({words.head, words.next, i});
    }
    std::vector<sort_key> scratch(keys.size());
    sort_keys(keys.data(), keys.size(), scratch.data(),
              [&entries](const sort_key& key) -> std::string_view { return entries[key.index].title; });
    std::vector<file_entry> sorted;
    sorted.reserve(entries.size());
    for (const sort_key& key : keys) sorted.push_back(std::move(entries[key.index]));
    entries.swap(sorted);
}

folder_listing::folder_listing(folder_listing&& other) noexcept
    : block_(std::move(other.block_)),
      names_size_(std::exchange(other.names_size_, 0)),
      records_at_(std::exchange(other.records_at_, 0)),
      count_(std::exchange(other.count_, 0)),
      join_(std::exchange(other.join_, std::nullopt)) {}

folder_listing& folder_listing::operator=(folder_listing&& other) noexcept {
    block_ = std::move(other.block_);
    names_size_ = std::exchange(other.names_size_, 0);
    records_at_ = std::exchange(other.records_at_, 0);
    count_ = std::exchange(other.count_, 0);
    join_ = std::exchange(other.join_, std::nullopt);
    return *this;
}

void folder_listing::clear() {
    names_size_ = 0;
    records_at_ = 0;
    count_ = 0;
    join_.reset();
}

namespace {

constexpr std::size_t name_header = 3;  // the kind, then the size in two bytes

}  // namespace

void folder_listing::add(std::string_view name, int kind) {
    // No file system gives a name this long; the offsets stay small.
    if (name.size() > UINT16_MAX || names_size_ + name_header + name.size() > UINT32_MAX) return;
    block_.reserve(names_size_ + name_header + name.size());
    char* at = block_.data() + names_size_;
    at[0] = static_cast<char>(kind);
    at[1] = static_cast<char>(name.size() & 0xff);
    at[2] = static_cast<char>(name.size() >> 8);
    std::memcpy(at + name_header, name.data(), name.size());
    names_size_ += name_header + name.size();
    ++count_;
}

void folder_listing::make_records() {
    records_at_ = (names_size_ + alignof(record) - 1) / alignof(record) * alignof(record);
    block_.reserve(records_at_ + count_ * sizeof(record));
    record* out = records();
    for (std::size_t at = 0; at < names_size_;) {
        const auto* header = reinterpret_cast<const unsigned char*>(block_.data() + at);
        const int kind = header[0];
        const std::size_t size = header[1] | std::size_t(header[2]) << 8;
        const std::string_view name(block_.data() + at + name_header, size);
        const std::size_t title = title_size(name, kind);
        const key_words key = key_of(kind, name.substr(0, title));
        new (out++) record{key.head, key.next, static_cast<std::uint32_t>(at + name_header),
                           static_cast<std::uint16_t>(size), static_cast<std::uint16_t>(title)};
        at += name_header + size;
    }
}

void folder_listing::list_drives() {
    clear();
    for (const auto& drive : platform::drives()) {
        if (drive.name == "a:") continue;  // the first floppy, when reported in lower case
        add(drive.name, kind_of(drive.kind));
    }
    make_records();
}

void folder_listing::list_directory(const std::string& folder) {
    clear();
    const std::string cleaned = listing_folder(folder);
    // The folder's size tells about what its names and records take: room made at once lets
    // a large listing take huge pages from the start. It is only a hint (a folder that once
    // held many names keeps its size, and some file systems report any): the listing grows as
    // it reads beyond it.
    constexpr std::uint64_t most_room_at_once = std::uint64_t{16} << 20;
    block_.reserve(static_cast<std::size_t>(std::min(platform::folder_size(cleaned), most_room_at_once)));
    const bool read = platform::list_folder(cleaned, [this](std::string_view name, bool is_folder, bool) {
        add(name, is_folder ? kind_folder : kind_file);
    });
    if (!read) {
        clear();
        return;
    }
    make_records();
    join_.emplace(cleaned);
    // The sort's scratch room follows the records.
    block_.reserve(records_at_ + 2 * count_ * sizeof(record));
    sort_keys(records(), count_, records() + count_,
              [this](const record& r) { return std::string_view(block_.data() + r.name_at, r.title_size); });
}

std::string_view folder_listing::name(std::size_t i) const {
    const record& r = records()[i];
    return {block_.data() + r.name_at, r.name_size};
}

std::string_view folder_listing::title(std::size_t i) const { return name(i).substr(0, records()[i].title_size); }

std::string_view folder_listing::extension(std::size_t i) const {
    const int k = kind(i);
    if (k == kind_folder) return "<dir>";
    const std::size_t title = records()[i].title_size;
    const std::string_view whole = name(i);
    return k == kind_file && title < whole.size() ? whole.substr(title + 1) : std::string_view();
}

std::string folder_listing::full_path(std::size_t i) const {
    const int k = kind(i);
    return join_ && (k == kind_folder || k == kind_file) ? (*join_)(name(i)) : std::string(name(i));
}

file_entry folder_listing::entry(std::size_t i) const {
    return {std::string(name(i)), std::string(title(i)), std::string(extension(i)), full_path(i), kind(i)};
}

file_listing::file_listing() {
    list_drives();
    cursor = 0;
}

namespace {

// Every item of the listing, made whole.
std::vector<file_entry> entries_of(const folder_listing& listing) {
    std::vector<file_entry> entries;
    entries.reserve(listing.size());
    for (std::size_t i = 0; i < listing.size(); ++i) entries.push_back(listing.entry(i));
    return entries;
}

}  // namespace

void file_listing::list_drives() {
    folder_listing drives;
    drives.list_drives();
    entries = entries_of(drives);
}

std::string listing_folder(const std::string& folder) {
    std::string cleaned = normalize_path(folder);
    if (!platform::in_native_form(cleaned)) std::replace(cleaned.begin(), cleaned.end(), '\\', '/');
    return cleaned;
}

path_joiner::path_joiner(const std::string& cleaned_folder)
    : folder_(cleaned_folder + "/"), prefix_(normalize_path(folder_ + "x")) {
    prefix_.pop_back();
}

// Cleaning works character by character, so a name without "\\" is the cleaned folder part
// followed by the name unchanged. A name with one is a native name: its path is the native
// one, which keeps the "\\" in the name.
std::string path_joiner::operator()(std::string_view name) const {
    if (name.find('\\') != std::string_view::npos) {
        std::string native = platform::to_native(folder_);
        if (!native.empty() && native[0] == '/') {
            if (native.back() != '/') native += '/';
            return native.append(name);
        }
    } else if (!name.empty()) {
        // Made at its full length at once: "+" would grow the copy of the prefix again.
        std::string path;
        path.reserve(prefix_.size() + name.size());
        path.append(prefix_).append(name);
        return path;
    }
    std::string joined = folder_;
    joined.append(name);
    return normalize_path(joined);
}

file_entry file_entry_of(std::string name, std::string full_path) {
    file_entry e;
    e.title.assign(name, 0, title_size(name, kind_file));
    if (e.title.size() < name.size()) e.extension.assign(name, e.title.size() + 1);
    e.name = std::move(name);
    e.full_path = std::move(full_path);
    e.kind = kind_file;
    return e;
}

void file_listing::list_directory(const std::string& folder) {
    folder_listing items;
    items.list_directory(folder);
    entries = entries_of(items);
}

void file_listing::list_cd_tracks(const std::string& drive) {
    entries.clear();
    platform::cd_contents contents;
    if (!platform::read_cd_contents(drive, contents) || !contents.tracks[0].audio ||
        contents.tracks.size() < 2)
        return;
    for (std::size_t n = 1; n <= contents.tracks.size(); ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Track%02zu.cda", n);
        entries.push_back(file_entry_of(name, normalize_path(drive + "/" + name)));
    }
    sort_file_entries(entries);
}

}  // namespace orvix
