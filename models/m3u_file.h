#pragma once
// The M3U playlist file with the "#EXTINF:" info line and its fade extension:
//     #EXTM3U
//     #EXTINF:215,Song,FADE(2,500)
//     /home/ann/Music/song.mp3
// Lines are written with CR LF and read ending in LF, CR LF or a lone CR.
//
// The file holds what other programs can read: songs as native paths (relative to the
// list's folder when a user's list lies above them); URLs and CD tracks as kept. Reading
// takes those, "file:" URIs, and our older drive form ("M:\Music\song.mp3"); the entries
// come back in the program's drive form.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace platform {
class pending_file;
}

namespace orvix {

// A line longer than this is no path of a playlist: reading skips the rest of it.
inline constexpr std::size_t max_m3u_line_length = 32768;

// One entry of a playlist: its path (a file in the program's drive form, a CD track or an
// HTTP URL) and its info line ("" when it has none).
struct playlist_entry {
    std::string path;
    std::string info;
};

// entry.info := "#EXTINF:" duration "," title, with ",FADE(" type "," time ")" when both fade
// parts are given. An empty duration is written "0", an empty title "-".
void build_extinf_line(playlist_entry& entry, const std::string& duration, const std::string& title,
                       const std::string& fade_type, const std::string& fade_time);
// Splits entry.info into its four parts; a part that is not found is "".
void parse_extinf_line(const playlist_entry& entry, std::string& duration, std::string& title,
                       std::string& fade_type, std::string& fade_time);

// The file's entries in file order; false for a file that cannot be read. An info line
// ("#EXTINF:") takes the next line that is no comment as its path; an info line at the end of
// the file is dropped. Every other line starting with "#" is a comment. A UTF-8
// byte-order mark is skipped. "file:" URIs (percent-decoded; no host or "localhost") and
// native absolute paths come back in the drive form. With `full_paths` (a list of the user's
// or of another program) an entry written relative to the file's folder, as M3U files have
// it, comes back as a full path; without, it stays as written.
bool read_m3u_entries(const std::string& file, std::vector<playlist_entry>& out, bool full_paths = false);
// The entries of M3U lines held in memory, as read_m3u_entries gives those of a file (without
// full paths).
void read_m3u_lines(const std::string& text, std::vector<playlist_entry>& out);
// The path line of an entry path: a file as its native absolute path, or relative to the
// native folder `relative_to` when it lies below it ("" : always absolute). URLs, CD tracks,
// relative paths and paths that map to no folder stay as they are.
std::string m3u_path_line(const std::string& path, const std::string& relative_to);
// The native folder of a list file ("" when it maps to none).
std::string m3u_folder_of(const std::string& file);
// False for a path a list file cannot hold: one with a line break, which would come back as
// other entries, or with a NUL.
bool m3u_can_hold(const std::string& path);
// Takes the paths a list file cannot hold out of `paths` and gives them back, in order.
std::vector<std::string> take_paths_m3u_cannot_hold(std::vector<std::string>& paths);
// Appends the entry's lines to `out` (CR LF ends): its info line when not empty, then its
// path line (m3u_path_line) when the path is not empty. An info line whose length is "0"
// (unknown) takes the length measured this run, when there is one. An entry without a path
// is left out unless `keep_lone_info`; one whose path or info spans lines is always left out.
void append_m3u_lines(std::string& out, const playlist_entry& entry, bool keep_lone_info,
                      const std::string& relative_to = {});

// Which drive letters name CD drives, each looked up once for the lines of one list instead of
// once per line.
class m3u_cd_drives {
public:
    // True for a CD track: a ".cda" name, or a path on a CD drive.
    bool holds(const std::string& path);

private:
    enum kind : unsigned char { unknown, cdrom, other };
    std::array<kind, 26> known_{};  // all unknown
};

// A list's file as its save writes it, made while the entries are held (with the lengths
// measured this run) so that the write to the disk needs them no more: "#EXTM3U", then each
// entry's lines as append_m3u_lines gives them (its path absolute).
class m3u_snapshot {
public:
    // `entries`: about how many will be added.
    m3u_snapshot(std::size_t entries, bool keep_lone_info);
    void add(const playlist_entry& entry);
    // Any thread; false when a write failed.
    bool write(platform::pending_file& out) const;

private:
    bool keep_lone_info_;
    m3u_cd_drives drives_;
    std::string text_;  // the file's bytes
};

}  // namespace orvix
