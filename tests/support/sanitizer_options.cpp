// Built into every test program of a sanitizer build.
//
// The embedded interpreter is never shut down (scripts may run until the process ends), so
// what it allocated is still held at exit: that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libpython3\n"; }
