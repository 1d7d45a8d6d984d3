#include "platform/cd_media_watch.h"

#include <sys/stat.h>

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
    look(false);
    thread_ = std::thread([this] { run(); });
}

cd_media_watch::~cd_media_watch() { stop(); }

void cd_media_watch::stop() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void cd_media_watch::run() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, period_, [this] { return stopping_; })) {
        lock.unlock();
        look(true);
        lock.lock();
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
