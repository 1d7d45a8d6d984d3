/*
 * Builds POSIX shared-memory names from the user id, the optional test scope and the display, and
 * creates, opens, maps and removes blocks under those names. create tries an exclusive creation
 * first and falls back to open when the name exists. open accepts only a block that this user owns
 * and that has no group or other permission bits, then waits for its creator to give it its size.
 * The runtime folder and both cleanup functions derive the same scope; cleanup lists /dev/shm and
 * unlinks entries by name prefix. shared_memory owns one mapping: moving it hands the mapping
 * over, and destruction unmaps it.
 */
#include "platform/shared_memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/display_choice.h"

namespace platform {
namespace {

// Turns '/' and '.' into '_' so a scope cannot add path parts or the dots that separate a name's
// fields: "a.b/c" becomes "a_b_c".
std::string clean(std::string text) {
    for (char& c : text)
        if (c == '/' || c == '.') c = '_';
    return text;
}

// The scope that tests set, without the display.
std::string test_scope() {
    const char* s = std::getenv("ORVIX_KERNEL_SCOPE");
    return clean(s ? s : "");
}

// One player (with its engines, channels and windows) per user and display.
std::string scope() {
    std::string base = test_scope();
    const std::string display = clean(display_key());
    if (display.empty()) return base;
    // For example, test scope "t1" on display "x" gives "t1-x", and with no test scope the display
    // alone is used.
    return base.empty() ? display : base + "-" + display;
}

std::string user_prefix() { return "orvix." + std::to_string(getuid()) + "."; }

std::string prefix() {
    std::string s = scope();
    // For uid 1000 and scope "t1-x" this gives "orvix.1000.t1-x.", and with no scope just
    // "orvix.1000.".
    return s.empty() ? user_prefix() : user_prefix() + s + ".";
}

// A block is ours when we own it and nobody else may touch it.
bool owned_privately(int fd) {
    struct stat st {};
    // fstat checks the descriptor itself, so the object checked is the one that gets mapped, not
    // whatever the name points to later.
    return fstat(fd, &st) == 0 && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// A block created by another process may not have its size yet; wait briefly for it.
bool wait_for_size(int fd, std::size_t size) {
    // 200 tries with 5 ms pauses give the creator about one second to size the block.
    for (int i = 0; i < 200; ++i) {
        struct stat st {};
        if (fstat(fd, &st) != 0) return false;
        if (static_cast<std::size_t>(st.st_size) >= size) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void* map(int fd, std::size_t size) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool make_private_folder(const std::string& path) {
    // An existing path is accepted only when lstat shows a real directory (not a link) owned by
    // this user with no group or other bits; looser bits make it fail rather than be changed.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string kernel_object_name(const std::string& name) {
    // Only '/' is replaced here, so dots in the name stay: "a/b.c" becomes "/orvix.1000.a_b.c"
    // when there is no scope.
    std::string clean = name;
    for (char& c : clean)
        if (c == '/') c = '_';
    return "/" + prefix() + clean;
}

std::string private_runtime_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base;
    // Falls back to /tmp/orvix-<uid> when XDG_RUNTIME_DIR is unset, empty or not writable.
    if (runtime && *runtime && access(runtime, W_OK) == 0) {
        base = std::string(runtime) + "/orvix";
    } else {
        base = "/tmp/orvix-" + std::to_string(getuid());
    }
    if (!make_private_folder(base)) throw std::runtime_error("no private folder: " + base);
    std::string s = scope();
    if (s.empty()) return base;
    std::string scoped = base + "/" + s;
    if (!make_private_folder(scoped)) throw std::runtime_error("no private folder: " + scoped);
    return scoped;
}

void remove_scope_objects() {
    // The test scope's objects on every display, and those of the scopes made inside it
    // ("<scope>_1", ...).
    const std::string base = test_scope(), p = user_prefix() + base;
    if (DIR* dir = opendir("/dev/shm")) {
        while (dirent* e = readdir(dir)) {
            std::string n = e->d_name;
            if (n.rfind(p, 0) != 0) continue;
            // The character after the prefix must be '.', '-' or '_', so scope "t1" removes "t1.",
            // "t1-x." and "t1_1" names but not "t10". An empty test scope matches every block of
            // this user.
            const char next = n.size() > p.size() ? n[p.size()] : '\0';
            if (base.empty() || next == '.' || next == '-' || next == '_') shm_unlink(("/" + n).c_str());
        }
        closedir(dir);
    }
}

void remove_own_objects() {
    // Without a scope our names cannot be told from other scopes': nothing is removed.
    if (scope().empty()) return;
    const std::string p = prefix();
    if (DIR* dir = opendir("/dev/shm")) {
        while (dirent* e = readdir(dir)) {
            const std::string n = e->d_name;
            if (n.rfind(p, 0) == 0) shm_unlink(("/" + n).c_str());
        }
        closedir(dir);
    }
}

shared_memory::~shared_memory() { release(); }

// The source is left empty, so its destructor unmaps nothing; created_ is copied as is.
shared_memory::shared_memory(shared_memory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      created_(other.created_) {}

shared_memory& shared_memory::operator=(shared_memory&& other) noexcept {
    if (this != &other) {
        // The current mapping is unmapped before the other's is taken, so it is not leaked.
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        created_ = other.created_;
    }
    return *this;
}

shared_memory shared_memory::create(const std::string& name, std::size_t size) {
    std::string path = kernel_object_name(name);
    shared_memory block;
    // O_EXCL lets exactly one process create the name. ftruncate then extends the new object with
    // zero bytes, which is why new blocks read as zero.
    int fd = shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        fchmod(fd, 0600);  // the umask may have taken bits away, never added any
        // On failure the name is unlinked, so other processes are not left waiting on a block that
        // will never get its size.
        if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
            close(fd);
            shm_unlink(path.c_str());
            throw std::runtime_error("shared_memory: cannot size " + name);
        }
        block.created_ = true;
    } else if (errno == EEXIST) {
        // The block already exists, so it goes through open's ownership and size checks, and
        // created_ stays false.
        return open(name, size);
    } else {
        throw std::runtime_error("shared_memory: cannot create " + name + ": " + std::strerror(errno));
    }
    block.data_ = map(fd, size);
    // The descriptor is not needed once mapped; the mapping stays valid after close.
    close(fd);
    if (!block.data_) throw std::runtime_error("shared_memory: cannot map " + name);
    block.size_ = size;
    return block;
}

shared_memory shared_memory::open(const std::string& name, std::size_t size) {
    std::string path = kernel_object_name(name);
    int fd = shm_open(path.c_str(), O_RDWR, 0);
    if (fd < 0) throw std::runtime_error("shared_memory: no block " + name);
    if (!owned_privately(fd)) {
        close(fd);
        throw std::runtime_error("shared_memory: block " + name + " is not private to this user");
    }
    shared_memory block;
    // When the size never arrives, data_ stays null and the throw below reports it.
    if (wait_for_size(fd, size)) block.data_ = map(fd, size);
    close(fd);
    if (!block.data_) throw std::runtime_error("shared_memory: cannot map " + name);
    block.size_ = size;
    return block;
}

void shared_memory::remove(const std::string& name) { shm_unlink(kernel_object_name(name).c_str()); }

void shared_memory::release() {
    if (data_) munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace platform
