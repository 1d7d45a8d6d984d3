#include "platform/file_system.h"

#include "platform/cd_drive.h"
#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <filesystem>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Only links and unknown types cost a status call; readdir tells the rest.
void classify(int dir_fd, const dirent* d, folder_item& item) {
    if (d->d_type == DT_DIR) {
        item.folder = true;
        return;
    }
    if (d->d_type != DT_LNK && d->d_type != DT_UNKNOWN) return;
    struct stat st;
    if (d->d_type == DT_UNKNOWN) {
        if (fstatat(dir_fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
        if (!S_ISLNK(st.st_mode)) {
            item.folder = S_ISDIR(st.st_mode);
            return;
        }
    }
    item.link = true;
    item.folder = fstatat(dir_fd, d->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool read_native(const std::string& native, std::vector<folder_item>& out) {
    DIR* dir = opendir(native.c_str());
    if (!dir) return false;
    int fd = dirfd(dir);
    while (const dirent* d = readdir(dir)) {
        if (d->d_name[0] == '.' && (d->d_name[1] == 0 || (d->d_name[1] == '.' && d->d_name[2] == 0)))
            continue;
        folder_item item;
        item.name = d->d_name;
        classify(fd, d, item);
        out.push_back(std::move(item));
    }
    closedir(dir);
    return true;
}

bool is_cd_root(const std::string& path) {
    drive_entry e;
    return find_drive(path, e) && e.kind == drive_kind::cdrom &&
           path.find_first_not_of("\\/", 2) == std::string::npos;
}

// An audio CD's root shows one "TrackNN.cda" file per track.
bool list_cd_root(const std::string& drive, std::vector<folder_item>& out) {
    cd_contents contents;
    if (!read_cd_contents(drive, contents) || contents.tracks.empty() || !contents.tracks[0].audio)
        return false;
    for (std::size_t i = 1; i <= contents.tracks.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Track%02zu.cda", i);
        out.push_back({name, false, false});
    }
    return true;
}

bool native_status(const std::string& path, struct stat& st) {
    std::string native = to_native(path);
    return !native.empty() && ::stat(native.c_str(), &st) == 0;
}

bool walk_native(const std::string& native,
                 const std::function<bool(const std::string&, const folder_item&)>& visit,
                 bool& stopped) {
    std::vector<folder_item> items;
    if (!read_native(native, items)) return false;
    std::string prefix = native.back() == '/' ? native : native + "/";
    for (const auto& item : items) {
        std::string child = prefix + item.name;
        if (!visit(child, item)) {
            stopped = true;
            return true;
        }
        if (item.folder && !item.link) {
            walk_native(child, visit, stopped);
            if (stopped) return true;
        }
    }
    return true;
}

}  // namespace

bool list_folder(const std::string& path, std::vector<folder_item>& out) {
    if (is_cd_root(path)) return list_cd_root(path, out);
    std::string native = path.empty() ? std::string(".") : to_native(path);
    return !native.empty() && read_native(native, out);
}

bool file_exists(const std::string& path) {
    struct stat st;
    return native_status(path, st) && !S_ISDIR(st.st_mode);
}

bool folder_exists(const std::string& path) {
    struct stat st;
    return native_status(path, st) && S_ISDIR(st.st_mode);
}

bool file_size(const std::string& path, std::uint64_t& size) {
    struct stat st;
    if (!native_status(path, st)) return false;
    size = std::uint64_t(st.st_size);
    return true;
}

bool copy_file(const std::string& from, const std::string& to, bool overwrite) {
    std::string source = to_native(from), target = to_native(to);
    if (source.empty() || target.empty()) return false;
    std::error_code ec;
    auto option = overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none;
    return fs::copy_file(source, target, option, ec) && !ec;
}

bool delete_path(const std::string& path) {
    std::string native = to_native(path);
    if (native.empty()) return false;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(native, ec))) return false;
    fs::remove_all(native, ec);  // removes links themselves, never what they point to
    return !ec;
}

bool walk_folder(const std::string& path,
                 const std::function<bool(const std::string&, const folder_item&)>& visit) {
    std::string native = path.empty() ? std::string(".") : to_native(path);
    bool stopped = false;
    return !native.empty() && walk_native(native, visit, stopped);
}

bool write_file(const std::string& path, const std::string& bytes, write_options options) {
    const std::string target = to_native(path);
    if (target.empty()) return false;
    const std::string temporary = target + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          options.private_to_user ? 0600 : 0666);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    if (ok && options.sync) ok = ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), target.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

}  // namespace platform
