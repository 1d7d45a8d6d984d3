#pragma once
// Starting, watching and closing the two engine programs.
//
// An engine counts as running exactly while its window exists: "technik" shows class
// "OmbrelORVIX" titled "OmbrelORVIXw1"; "technik2" a window titled "OmbrelORVIXw2" of class
// "ThunderForm" or "ThunderRT5Form". The system keeps no process handle.
#include <cstdint>

namespace orvix {

// The lock a running technik holds from its start to its end (the system drops it however the
// engine ends).
inline constexpr const char* technik_lock_name = "technik";

// Two threads: one starts "technik.exe" as restart_technik_1 does but without technik2, the
// other runs restart_technik_2; so each engine is started once. Nothing waits.
void start_technik_threads();
// Blank run, then "technik.exe" (with its own output when the file "stream" exists) and
// "technik2.exe"; writes "restart technik 1".
void restart_technik_1();
// Blank run, "restart technik 2", then "technik2.exe".
void restart_technik_2();
// The watchdog's look-up: restarts a missing technik2, then a missing technik. Returns at
// once; the look-up runs on a thread of its own unless the engines' kept window tables show
// both running. An engine that does not answer in time counts as running. A restart keeps a
// job written since technik was last seen running. An engine that crashes or is killed has
// this look-up at once, from the thread that collects its end (at most once a watchdog
// period), and is so replaced without waiting for the watchdog's ticks.
void check_technik();
// The restarts with a blank run of `blanks` (none when 0) instead of the start's.
void restart_technik_1_clearing(int blanks);
void restart_technik_2_clearing(int blanks);
// How many times the watchdog has started technik again. Counted after the restart's
// clearing and before the new engine starts: a job sent once the count has moved reaches it,
// and every status read before the count moved came from the engine that went missing.
int technik_restarts();
// True while both engines were last seen running in their kept window tables and the
// watchdog's thread waits on those tables' connections: an engine that ends (or a change of
// its windows) wakes the main thread's loop, so until then no look-up is needed.
bool engines_guarded();

// The engine a long job was given, watched by the loop that waits for the job on the main
// thread: that loop holds up the ticks that carry the watchdog's look-ups, so it asks the
// engine's lock itself, which answers at once, busy engine or not.
class job_engine {
public:
    job_engine();
    // True once the engine seen running since the job went out has ended (its lock is free,
    // or the watchdog has started another in its place), or when no engine has held the lock
    // for `grace_ms` (an engine that starts takes it at once): no engine runs the job.
    // `now_ms` is the caller's clock.
    bool gone(std::uint32_t now_ms);
    // True once the watchdog has started another engine: a status read after this came from
    // the new engine, not from the one the job went to.
    bool replaced() const;
    // Once gone: removes the temporaries the job's engine was writing when it ended (its
    // partial files beside their targets and in the cache), after waiting a moment for its
    // end to be complete. Another writer's are left alone. Once the job is withdrawn (the stop
    // sent), also waits a while for an engine the watchdog started in its place, which may
    // have taken the job up before the stop, to drop its own.
    void remove_left_work() const;

    static constexpr std::uint32_t grace_ms = 1000;

private:
    // Remembers the engine that holds the lock, the job's, while no other has replaced it.
    void note_engine();

    int restarts_;
    int process_ = 0;  // the job's engine, once known
    bool engine_at_start_;
    bool engine_seen_;
    bool free_ = false;
    std::uint32_t free_since_ = 0;
};

// Shutdown of the link (from then on an engine's end starts no look-up): drop the status, blank run, job "ende", 200
// ms, close the library.
void close_technik();

}  // namespace orvix
