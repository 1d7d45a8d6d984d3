#pragma once
// Files put in place whole (pending_file) on a thread of their own, one after another, so that
// whoever asks for a write does not wait for the disk (and files flushed there likewise). Until a write is put in place the
// target keeps its previous whole content, also when the process is killed.
//
// A write of a target that is still waiting when a newer one of the same target is queued is
// dropped: only the newest content would stay. Writes of one target are put in place in the
// order they were queued.
#include <functional>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace platform {

enum class write_state { waiting, written, failed, superseded };

// What became of one queued write.
class background_write {
public:
    write_state state() const;
    // Blocks until the write has been put in place, has failed or was dropped for a newer one.
    write_state wait() const;
    // The target's stamp once it was put in place (written only).
    file_stamp stamp() const;

private:
    friend class background_writer;
    write_state state_ = write_state::waiting;
    file_stamp stamp_;
};

// Fills the opened pending file with the target's content; false when it could not.
using file_filler = std::function<bool(pending_file&)>;
// Called on the writer's thread as the write ends (written or failed, never when dropped),
// before waiters see its state; after a failure errno holds the system's cause.
using write_ended = std::function<void(write_state)>;

// Queues a whole write of `path` (Windows form or native). A relative path names the file below
// the current folder at this call, whatever the folder is when the write runs; the queries
// below resolve `path` the same way.
std::shared_ptr<const background_write> write_in_background(const std::string& path, file_filler fill,
                                                            write_ended ended = {});
// The newest write of `path` that is waiting or running; null when there is none.
std::shared_ptr<const background_write> unfinished_write(const std::string& path);
// Waits until no write of `path` is waiting or running; "" waits for the writes of every file
// and the flushes.
void finish_background_writes(const std::string& path = {});
// Takes the descriptor over: its file is flushed to the disk and the descriptor closed, in turn
// with the writes. For bytes already in the file for every reader, which only a crash of the
// whole system before the flush could take back.
void flush_in_background(int fd);

}  // namespace platform
