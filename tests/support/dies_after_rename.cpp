// Loaded into the programs of a test (LD_PRELOAD): the program named by
// ORVIX_DIES_AFTER_RENAME_PROGRAM, having just renamed a file into place, ends outright (SIGKILL)
// when it can remove the file named by ORVIX_DIES_AFTER_RENAME. That is the moment in which a
// crash leaves the new version on the disk before the program could tell anyone. Removing the
// file arms nothing for the next run: the program started after it lives on.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

void die_when_armed() {
    const char* program = getenv("ORVIX_DIES_AFTER_RENAME_PROGRAM");
    const char* armed = getenv("ORVIX_DIES_AFTER_RENAME");
    if (!program || !armed || !*armed || strcmp(program, program_invocation_short_name) != 0) return;
    const int error = errno;
    if (remove(armed) == 0) raise(SIGKILL);
    errno = error;
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int rename(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    const int result = real(from, to);
    if (result == 0) die_when_armed();
    return result;
}

int renameat(int from_folder, const char* from, int to_folder, const char* to) {
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    const int result = real(from_folder, from, to_folder, to);
    if (result == 0) die_when_armed();
    return result;
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned int flags) {
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    const int result = real(from_folder, from, to_folder, to, flags);
    if (result == 0) die_when_armed();
    return result;
}
}
