#pragma once
// The companion library "zun_kom": the link between the program and the engine programs.
//
// Channel 0 carries jobs from the program to the engines. Every text written to it is queued
// (up to `kom_job_slots` texts), so jobs written back to back all arrive; each engine process
// reads every job once, in order. A text of blanks only is a clearing: it queues nothing,
// and an engine that starts reading afterwards begins with the jobs written after it.
// Channel 1 carries the engine's status text: a write replaces it, a read copies it.
//
// Texts are 8-bit and NUL-terminated; copies into the caller's buffer never pass `size`.
// All channels live in shared memory that only this user can open.
#if defined(__GNUC__)
#define KOM_API __attribute__((visibility("default")))
#else
#define KOM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Writes `text` to a channel. Returns 1 when taken, 0 when refused (too long, no channel).
KOM_API int KomSetString(const char* text, int channel);
// Copies a channel into `buffer` (at most `size` bytes with the NUL). Channel 1: the current
// status text. Channel 0 (engine side): the next job for this process, "" when none is waiting.
KOM_API int KomGetString(char* buffer, int size, int channel);
// Width in bytes of the engine's sample ring.
KOM_API int KomGetBreite(void);
// The sample ring; the 32-bit word 4 bytes before it is the engine's read offset in the ring,
// the word 8 bytes before it the count of bytes the engine has taken.
KOM_API void* KomGetPointer(void);
// Library variables; variable 0 is the sampling rate in Hz.
KOM_API void KomSetVar(int index, int value);
// Output volume, 0 to 100.
KOM_API void SetVol(int volume);
KOM_API int GetVol(void);
// Length of a sound file in milliseconds (WAV now); 0 when it cannot be measured.
KOM_API int SoundDuration(const char* path);
// Audio-CD autostart of the desktop: nothing to switch on Linux; kept for the call order.
KOM_API void DisableAudioCdAutoStart(void);
KOM_API void EnableAudioCdAutoStart(void);
// Closes this process's link to the channels.
KOM_API void KomClose(void);

// Engine side: waits up to `timeout_ms` (negative: no limit) until a job is waiting for this
// process on channel 0. Returns 1 when one is, 0 on time-out.
KOM_API int KomWaitString(int channel, int timeout_ms);
// Engine side: the value of a library variable.
KOM_API int KomGetVar(int index);

#ifdef __cplusplus
}
#endif
