// Thread rules: the channel block is shared by every process of the user's session; its
// mutex guards the job ring and the status text. Within one process, the link's mutex guards
// the mapping and this process's read position.
#include "companion/zun_kom.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "platform/shared_memory.h"
#include "platform/shared_sync.h"

namespace {

// The creating process stores this mark last, after the mutex and the defaults are set. Other
// processes treat the block as usable only once they see it.
constexpr std::uint32_t ready_mark = 0x4b4f4d31;  // "KOM1"
// Jobs sit in a ring indexed by the written count modulo this number. For example, the 18th job (n
// = 17) lands in slot 1 and overwrites the 2nd job.
constexpr std::uint32_t kom_job_slots = 16;
// put_job refuses a text whose length reaches this size, so the longest job is one byte shorter.
constexpr std::size_t kom_slot_size = 64 * 1024;
constexpr std::size_t kom_status_size = 8 * 1024;
constexpr int kom_variables = 16;
constexpr int kom_ring_width = 176400;  // one second of 16-bit stereo at 44100 Hz

// Every process maps the memory named ZUN_KOM with this same layout. A change to it must be made
// in every process that opens the block.
struct channel_block {
    std::atomic<std::uint32_t> ready;
    platform::robust_mutex mutex;
    std::atomic<std::uint32_t> written;  // jobs written so far; readers sleep on it
    std::uint32_t cleared_at;            // value of `written` at the last clearing
    std::int32_t volume;
    std::int32_t variables[kom_variables];
    std::uint32_t status_length;
    char status[kom_status_size];
    std::uint32_t job_length[kom_job_slots];
    char jobs[kom_job_slots][kom_slot_size];
};

// This code never reads or writes taken or read_offset. They sit right before ring so that callers
// of KomGetPointer reach them at negative offsets from the pointer.
struct sample_block {
    std::int32_t taken;        // 8 bytes before the ring
    std::int32_t read_offset;  // 4 bytes before the ring
    unsigned char ring[kom_ring_width];
};

// This is per-process state. next_job and reader_started give each process its own read position
// in the shared ring, so each engine process takes every job once.
struct kom_link {
    std::mutex mutex;
    platform::shared_memory channels;
    platform::shared_memory samples;
    bool reader_started = false;
    std::uint32_t next_job = 0;
};

kom_link& the_link() {
    static kom_link* l = new kom_link;  // engines may call in from threads until the process ends
    return *l;
}

void wait_ready(channel_block* b) {
    // This waits at most 500 times 2 ms, about one second, for the creator to publish the mark. If
    // the mark never appears, channels() returns null.
    for (int i = 0; i < 500 && b->ready.load(std::memory_order_acquire) != ready_mark; ++i)
        platform::wait_on_word(b->ready, 0, 2);
}

// Maps the channels on first use; null when shared memory is not available.
channel_block* channels() {
    kom_link& l = the_link();
    if (!l.channels) {
        try {
            l.channels = platform::shared_memory::create("ZUN_KOM", sizeof(channel_block));
        } catch (const std::runtime_error&) {
            return nullptr;
        }
        auto* b = static_cast<channel_block*>(l.channels.data());
        // Only the creator initialises the block, with volume 80 and variable 0 at 44100 Hz. The
        // release store of ready comes after these, so readers that see the mark also see the
        // defaults.
        if (l.channels.created()) {
            b->mutex.init();
            b->volume = 80;
            b->variables[0] = 44100;
            b->ready.store(ready_mark, std::memory_order_release);
        } else {
            wait_ready(b);
        }
    }
    // The mark is checked on every call. A mapping kept after wait_ready timed out stays in the
    // link but is never handed out.
    auto* b = static_cast<channel_block*>(l.channels.data());
    return b->ready.load(std::memory_order_acquire) == ready_mark ? b : nullptr;
}

sample_block* samples() {
    kom_link& l = the_link();
    if (!l.samples) {
        try {
            l.samples = platform::shared_memory::create("ZUN_KOM_SAMPLES", sizeof(sample_block));
        } catch (const std::runtime_error&) {
            return nullptr;
        }
    }
    return static_cast<sample_block*>(l.samples.data());
}

// An empty text also counts as blanks only, so an empty string is a clearing too.
bool only_blanks(const char* text) {
    for (; *text; ++text)
        if (*text != ' ') return false;
    return true;
}

// The copy is cut to size - 1 bytes and always ends with a NUL. A null buffer or a size of zero or
// less writes nothing.
void copy_out(char* buffer, int size, const char* text, std::size_t length) {
    if (!buffer || size <= 0) return;
    std::size_t n = std::min(length, static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

int put_job(channel_block* b, const char* text) {
    if (only_blanks(text)) {
        platform::robust_lock lock(b->mutex);
        // This affects only processes whose first read comes later. Readers that have already
        // started keep their own position.
        b->cleared_at = b->written.load();
        return 1;
    }
    std::size_t length = std::strlen(text);
    if (length >= kom_slot_size) return 0;
    {
        platform::robust_lock lock(b->mutex);
        std::uint32_t n = b->written.load();
        // The slot is filled under the mutex and then published by the release store. wake_word
        // runs outside the lock and rouses readers sleeping in KomWaitString.
        std::memcpy(b->jobs[n % kom_job_slots], text, length);
        b->job_length[n % kom_job_slots] = static_cast<std::uint32_t>(length);
        b->written.store(n + 1, std::memory_order_release);
    }
    platform::wake_word(b->written);
    return 1;
}

// The next job for this process; a reader that fell a whole ring behind skips to the oldest.
int take_job(channel_block* b, char* buffer, int size) {
    kom_link& l = the_link();
    platform::robust_lock lock(b->mutex);
    std::uint32_t written = b->written.load();
    // A process's first read starts at the last clearing. For example, cleared_at 5 with written 9
    // yields jobs 5 to 8.
    if (!l.reader_started) {
        l.next_job = b->cleared_at;
        l.reader_started = true;
    }
    // The difference is unsigned, so it holds across wrap of the counter. For example, next_job 3
    // with written 30 gives 27 > 16, so reading resumes at 14, the oldest job still in a slot.
    if (written - l.next_job > kom_job_slots) l.next_job = written - kom_job_slots;
    if (l.next_job == written) {
        copy_out(buffer, size, "", 0);
        return 0;
    }
    std::uint32_t slot = l.next_job++ % kom_job_slots;
    copy_out(buffer, size, b->jobs[slot], b->job_length[slot]);
    return 1;
}

}  // namespace

extern "C" {

int KomSetString(const char* text, int channel) {
    if (!text) return 0;
    std::lock_guard guard(the_link().mutex);
    channel_block* b = channels();
    if (!b) return 0;
    if (channel == 0) return put_job(b, text);
    // Channel 1 replaces the status text, cut to kom_status_size - 1 bytes. Any other channel
    // number is refused.
    if (channel != 1) return 0;
    platform::robust_lock lock(b->mutex);
    std::size_t n = std::min(std::strlen(text), kom_status_size - 1);
    std::memcpy(b->status, text, n);
    b->status_length = static_cast<std::uint32_t>(n);
    return 1;
}

int KomGetString(char* buffer, int size, int channel) {
    std::lock_guard guard(the_link().mutex);
    channel_block* b = channels();
    if (!b) {
        copy_out(buffer, size, "", 0);
        return 0;
    }
    if (channel == 0) return take_job(b, buffer, size);
    if (channel != 1) {
        copy_out(buffer, size, "", 0);
        return 0;
    }
    platform::robust_lock lock(b->mutex);
    copy_out(buffer, size, b->status, std::min<std::size_t>(b->status_length, kom_status_size));
    return 1;
}

// The read position is taken under the link mutex, but the wait runs without it, so other calls
// from this process are not blocked. It returns 1 at once when written already differs from next.
int KomWaitString(int channel, int timeout_ms) {
    if (channel != 0) return 0;
    channel_block* b;
    std::uint32_t next;
    {
        std::lock_guard guard(the_link().mutex);
        b = channels();
        if (!b) return 0;
        kom_link& l = the_link();
        if (!l.reader_started) {
            platform::robust_lock lock(b->mutex);
            l.next_job = b->cleared_at;
            l.reader_started = true;
        }
        next = l.next_job;
    }
    std::uint32_t seen = b->written.load(std::memory_order_acquire);
    if (seen != next) return 1;
    platform::wait_on_word(b->written, seen, timeout_ms);
    // The count is read again after the wait, so the result depends on written itself and not on
    // why the wait ended.
    return b->written.load(std::memory_order_acquire) != next ? 1 : 0;
}

int KomGetBreite(void) { return kom_ring_width; }

void* KomGetPointer(void) {
    std::lock_guard guard(the_link().mutex);
    sample_block* s = samples();
    return s ? s->ring : nullptr;
}

void KomSetVar(int index, int value) {
    std::lock_guard guard(the_link().mutex);
    channel_block* b = channels();
    if (b && index >= 0 && index < kom_variables) b->variables[index] = value;
}

int KomGetVar(int index) {
    std::lock_guard guard(the_link().mutex);
    channel_block* b = channels();
    return b && index >= 0 && index < kom_variables ? b->variables[index] : 0;
}

void SetVol(int volume) {
    std::lock_guard guard(the_link().mutex);
    if (channel_block* b = channels()) b->volume = std::clamp(volume, 0, 100);
}

int GetVol(void) {
    std::lock_guard guard(the_link().mutex);
    channel_block* b = channels();
    return b ? b->volume : 0;
}

void DisableAudioCdAutoStart(void) {}
void EnableAudioCdAutoStart(void) {}

// This releases both mappings and clears reader_started. The next call maps again, and the next
// read starts from the latest clearing, which overwrites the stale next_job.
void KomClose(void) {
    std::lock_guard guard(the_link().mutex);
    kom_link& l = the_link();
    l.channels.release();
    l.samples.release();
    l.reader_started = false;
}

}  // extern "C"
