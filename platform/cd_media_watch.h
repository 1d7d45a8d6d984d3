#pragma once
// Watches the cdrom drives of the drive table for discs that arrive or go, the way a desktop
// tells programs about media changes: a device's disc state as the drive reports it, a disc
// image file appearing, changing or going, a simulated drive folder's "toc.txt" likewise.
// A disc swapped between two looks is reported as removed, then arrived.
//
// Files and folders are watched through inotify: the watch looks when one of them changed or
// the drive table did. Only a device drive (or a path that cannot be watched) makes it look
// every period besides.
//
// Thread rules: the watch looks on a thread of its own and calls `report` there; the drive
// table is read through its own lock.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/paths.h"

namespace platform {

enum class cd_media_change { arrived, removed };

class cd_media_watch {
public:
    using report = std::function<void(const std::string& drive, cd_media_change change)>;

    // What the drives hold now is the starting point: it is taken before this returns and
    // not reported. A drive added to the table later starts from what it holds when first seen.
    explicit cd_media_watch(report on_change,
                            std::chrono::milliseconds period = std::chrono::milliseconds(500));
    ~cd_media_watch();
    cd_media_watch(const cd_media_watch&) = delete;
    cd_media_watch& operator=(const cd_media_watch&) = delete;

    // Ends the watch; no report runs after it returns.
    void stop();

private:
    void run();
    void look(bool report_changes);
    // Watches what the cdrom drives stand on; true when every one of them could be watched.
    bool watch_drives();
    void wake();

    report report_;
    std::chrono::milliseconds period_;
    std::map<char, std::string> held_;  // drive letter -> what it holds ("" none)
    std::mutex mutex_;
    bool stopping_ = false;
    bool table_changed_ = false;
    bool watched_at_start_ = false;
    int wake_fd_ = -1;     // an eventfd: stop, or the drive table changed
    int changes_fd_ = -1;  // inotify
    int listener_ = 0;
    std::thread thread_;
};

// What a cdrom drive holds now, as a text that changes with the disc; "" when it holds none.
// `before` is the last answer for the drive: a device that reports no media change keeps it,
// so its disc is not read again at every look.
std::string cd_disc_identity(const drive_entry& drive, const std::string& before);

}  // namespace platform
