#pragma once
// Named events (manual and auto reset), shared between processes.
//
// An event is a small shared block holding a robust mutex, the signalled state and a wake-up
// word. Created owner-only (mode 0600) like every shared block.
#include <memory>
#include <string>

namespace platform {

class shared_memory;

class named_event {
public:
    enum class reset_kind { manual, automatic };

    named_event();
    ~named_event();
    named_event(named_event&&) noexcept;
    named_event& operator=(named_event&&) noexcept;

    // Creates the event, or opens it when it already exists (its reset kind is kept then).
    // Throws std::runtime_error when it fails.
    static named_event create(const std::string& name, reset_kind kind, bool signalled = false);
    // Opens an existing event; throws when there is none.
    static named_event open(const std::string& name);

    explicit operator bool() const { return block_ != nullptr; }
    void set();
    void reset();
    // Waits until signalled or `timeout_ms` passed (negative: no limit). An auto-reset event
    // is reset by the wait that sees it. Returns false on time-out.
    bool wait(int timeout_ms);
    void close();

private:
    struct layout;
    layout* state() const;
    std::unique_ptr<shared_memory> block_;
};

}  // namespace platform
