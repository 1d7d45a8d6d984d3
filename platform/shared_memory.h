#pragma once
// Named shared memory, the kernel objects the program and its engines share by name.
//
// Names are per user and display: "MMorvix" becomes the POSIX object
// "/orvix.<uid>.<scope>.MMorvix", the scope being the display (display_choice.h), after the
// value of ORVIX_KERNEL_SCOPE when that is set, so that tests running side by side keep
// apart. Blocks are created exclusively with mode 0600; a block that already
// exists is used only when it belongs to us and nobody else may open it.
#include <cstddef>
#include <string>

namespace platform {

// The per-user, per-scope name under which a kernel object called `name` lives.
std::string kernel_object_name(const std::string& name);

// A private folder for this user, display and scope (mode 0700): lock files and window sockets.
// Throws std::runtime_error when no safe folder can be made.
std::string private_runtime_folder();

// Removes every shared block and event of the current ORVIX_KERNEL_SCOPE and of the scopes
// named inside it ("<scope>_<n>"), on every display (tests clean up with it).
void remove_scope_objects();

// Removes every shared block and event of this user, scope and display: the one player's
// and its engines'. For the player that holds the instance lock: at its end, and at its
// start (what a player that died left). Mappings stay valid until released.
void remove_own_objects();

class shared_memory {
public:
    shared_memory() = default;
    ~shared_memory();
    shared_memory(shared_memory&& other) noexcept;
    shared_memory& operator=(shared_memory&& other) noexcept;
    shared_memory(const shared_memory&) = delete;
    shared_memory& operator=(const shared_memory&) = delete;

    // Creates the block, or maps the existing one when it is ours. New blocks are zero.
    // Throws std::runtime_error with a text when it fails.
    static shared_memory create(const std::string& name, std::size_t size);
    // Maps an existing block; throws when there is none or it is not ours.
    static shared_memory open(const std::string& name, std::size_t size);
    // Removes the name; mappings stay valid until released.
    static void remove(const std::string& name);

    void* data() const { return data_; }
    std::size_t size() const { return size_; }
    // True when this call made the block (the caller then initialises it).
    bool created() const { return created_; }
    explicit operator bool() const { return data_ != nullptr; }
    void release();

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
    bool created_ = false;
};

}  // namespace platform
