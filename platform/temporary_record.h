#pragma once
// The record of temporaries in flight, so that a write killed before its commit leaves nothing
// behind for good, whatever folder it wrote into and whichever process wrote it (the player or
// an engine). The record is a folder below the user's data folder ("pending"), one small file
// per temporary naming its native path. Its writer holds a lock on that file while the
// temporary may exist; the lock goes with the writer, however it ends, so a start that finds
// an entry it can lock knows the write is over and removes what it names. Nothing else is
// ever removed: only the exact path recorded (absolute, by its folder's real path, reached
// without following a link), and only while it is still a temporary.
//
// Without a data folder (the user folders are not in use) nothing is recorded.
#include <string>

namespace platform {

// One temporary in the record: noted before the temporary is made, dropped once it is gone
// (renamed into place or removed).
class recorded_temporary {
public:
    recorded_temporary() = default;
    ~recorded_temporary() { drop(); }
    recorded_temporary(const recorded_temporary&) = delete;
    recorded_temporary& operator=(const recorded_temporary&) = delete;

    // Records `temporary` (a native path) as written by this process. A record that cannot
    // take it (a full disk) does not stop the write: false, and the write goes unrecorded.
    bool note(const std::string& temporary);
    void drop();

private:
    int fd_ = -1;
    std::string entry_;
};

// Removes the temporaries whose writers ended before their commit, and their entries; an
// entry whose writer still runs (this user's other players, their engines) stays.
void remove_recorded_temporaries();
// The same for the temporaries of one writer that has ended (its entries are named for it):
// what it left goes now, not at the next start.
void remove_recorded_temporaries_of(int process);
// Whether the record holds an entry of this writer: a temporary it may still be writing.
bool records_temporaries_of(int process);

}  // namespace platform
