#include "platform/cd_media_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/cd_drive_sources.h"

namespace platform {
namespace {

std::string toc_signature(const cd_contents& disc) {
    std::string text = std::to_string(disc.tracks.size());
    for (const auto& t : disc.tracks) text += " " + std::to_string(msf_to_frames(t.start));
    return text + " " + std::to_string(msf_to_frames(disc.lead_out));
}

std::string device_identity(const std::string& device, const std::string& before) {
    const device_disc state = device_disc_state(device);
    if (state == device_disc::none) return "";
    if (state == device_disc::present && !before.empty()) return before;
    cd_contents disc;
    return read_cdio_cd(device, false, disc) ? toc_signature(disc) : "";
}

// The image file itself: taking it away empties the drive, writing it anew changes the disc.
std::string image_identity(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
    return std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

// A folder holds a disc while its table of contents reads; the table's text tells discs apart.
std::string folder_identity(const std::string& folder) {
    cd_contents disc;
    if (!read_simulated_cd(folder, disc)) return "";
    std::ifstream in(folder + "/toc.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

char letter(const std::string& name) {
    const char c = name.empty() ? 0 : name[0];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string cd_disc_identity(const drive_entry& drive, const std::string& before) {
    switch (cd_medium_of(drive)) {
        case cd_medium::device:
            return device_identity(drive.target, before);
        case cd_medium::image:
            return image_identity(drive.target);
        case cd_medium::folder:
            return folder_identity(drive.target);
        case cd_medium::none:
            break;
    }
    return "";
}

cd_media_watch::cd_media_watch(report on_change, std::chrono::milliseconds period)
    : report_(std::move(on_change)), period_(period) {
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    changes_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    listener_ = add_drive_table_listener([this] {
        {
            std::lock_guard guard(mutex_);
            table_changed_ = true;
        }
        wake();
    });
    // Watched before the first look: a change right after it is seen.
    table_changed_ = false;
    watched_at_start_ = watch_drives();
    look(false);
    thread_ = std::thread([this] { run(); });
}

cd_media_watch::~cd_media_watch() {
    stop();
    if (wake_fd_ >= 0) close(wake_fd_);
    if (changes_fd_ >= 0) close(changes_fd_);
}

void cd_media_watch::stop() {
    if (listener_) remove_drive_table_listener(listener_);
    listener_ = 0;
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable()) thread_.join();
}

void cd_media_watch::wake() {
    std::uint64_t one = 1;
    if (wake_fd_ >= 0) [[maybe_unused]] auto n = write(wake_fd_, &one, sizeof one);
}

bool cd_media_watch::watch_drives() {
    if (changes_fd_ < 0 || wake_fd_ < 0) return false;
    // Watching a path again keeps its watch (removing one would be an event of its own); a
    // drive gone from the table costs at most a look too many.
    // What makes a disc come or go: a file written, made, removed or renamed, in the folder
    // itself and in the one holding it (the folder or image may come and go as a whole).
    constexpr std::uint32_t events =
        IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
    bool all = true;
    auto watch = [&](const std::string& path) {
        return inotify_add_watch(changes_fd_, path.c_str(), events) >= 0;
    };
    for (const drive_entry& drive : drives()) {
        const std::string parent = drive.target.substr(0, drive.target.find_last_of('/') + 1);
        switch (cd_medium_of(drive)) {
            case cd_medium::device:
                all = false;  // a drive tells no one about its disc: look every period
                break;
            case cd_medium::image:
                all = watch(parent.empty() ? "." : parent) && all;
                break;
            case cd_medium::folder:
                // A folder not there yet is seen coming through the one holding it.
                watch(drive.target);
                all = watch(parent.empty() ? "." : parent) && all;
                break;
            case cd_medium::none:
                break;
        }
    }
    return all;
}

void cd_media_watch::run() {
    bool watched = watched_at_start_;
    for (;;) {
        const int timeout = watched ? -1 : static_cast<int>(period_.count());
        pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {changes_fd_, POLLIN, 0}};
        if (wake_fd_ < 0) std::this_thread::sleep_for(period_);
        else poll(fds, changes_fd_ >= 0 ? 2 : 1, timeout);
        std::uint64_t count;
        if (wake_fd_ >= 0) [[maybe_unused]] auto r = read(wake_fd_, &count, sizeof count);
        // A folder made or removed changes what can be watched: watch again after any event,
        // before looking, so nothing that changes meanwhile goes unseen.
        bool again = false;
        alignas(inotify_event) char events[4096];
        if (changes_fd_ >= 0)
            while (read(changes_fd_, events, sizeof events) > 0) again = true;
        {
            std::lock_guard guard(mutex_);
            if (stopping_) return;
            again = again || table_changed_ || !watched;
            table_changed_ = false;
        }
        if (again) watched = watch_drives();
        look(true);
    }
}

void cd_media_watch::look(bool report_changes) {
    std::map<char, std::string> now;
    for (const drive_entry& drive : drives()) {
        if (cd_medium_of(drive) == cd_medium::none) continue;
        const auto seen = held_.find(letter(drive.name));
        const std::string before = seen == held_.end() ? "" : seen->second;
        const std::string held = cd_disc_identity(drive, before);
        if (report_changes && seen != held_.end() && held != before) {
            if (!before.empty()) report_(drive.name, cd_media_change::removed);
            if (!held.empty()) report_(drive.name, cd_media_change::arrived);
        }
        now[letter(drive.name)] = held;
    }
    held_ = std::move(now);
}

}  // namespace platform
