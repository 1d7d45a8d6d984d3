#pragma once
// Event records and handler tables.
//
// An event record is a plain structure; its routing key is the `type` field, which the
// builder stamps with the identity of the class it means (`base::type_of<C>()`). Routing
// is exact: there is no inheritance between event classes. Records live on their
// sender's stack and are handed down by reference; nothing queues them.
//
// Builders write:
//     base::mousedownevent e;
//     e.type = base::type_of<base::mousedownevent>();
// or use `base::make<base::mousedownevent>()`, which does the same.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace orvix::base {

// The identity of an event class; null means "not stamped".
using event_type = const std::type_info*;

template <class E>
event_type type_of() {
    return &typeid(E);
}

struct event {
    event_type type = nullptr;
    unsigned char consumed = 0;
    std::string text;

    // True when the record was stamped as class E.
    template <class E>
    bool is() const {
        return type && *type == typeid(E);
    }
};

// Mouse modifiers (mouse records) and key modifiers (key records) never overlap, so a
// handler serving both can tell them apart.
enum mouse_modifier : std::int32_t { mouse_none = 0, mouse_shift = 1, mouse_ctrl = 2, mouse_alt = 3 };
enum key_modifier : std::int32_t { key_none = 0, key_shift = 5, key_ctrl = 6 };
enum mouse_button : std::int32_t { button_none = 0, button_left = 1, button_right = 2, button_middle = 3 };
// What moved the focus (fokusevent::cause).
enum fokus_cause : std::int32_t { fokus_set = 0, fokus_tab = 1, fokus_mouse = 2 };

// Key codes of keydownevent::key_code; 0 means "a character, not a key".
enum key_code : std::int32_t {
    key_left = 1, key_right, key_up, key_down, key_home, key_end, key_insert,
    key_page_up, key_page_down, key_right_windows, key_left_windows, key_delete,
    key_backspace, key_space, key_escape, key_tab,
    key_f1, key_f2, key_f3, key_f4, key_f5, key_f6, key_f7, key_f8, key_f9, key_f10,
    key_f11, key_f12,
    key_return, key_apps
};

struct mouse_fields {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t double_click = 0;
    std::int32_t button = button_none;
    std::int32_t modifier = mouse_none;
};

struct mousedownevent : event, mouse_fields {};
struct mouseupevent : event, mouse_fields {};
struct mousemoveevent : event, mouse_fields {};
struct mousewheelevent : event, mouse_fields {
    std::int32_t delta = 0;
};

struct menuevent : event {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct quicktipevent : event {
    std::int32_t x = 0;
    std::int32_t y = 0;
    unsigned char show = 1;
};

struct keydownevent : event {
    unsigned char character = 0;
    std::int32_t key_code = 0;
    std::int32_t modifier = key_none;
};

struct commandevent : event {
    std::string command;  // "timer", "cdchanged", "cdremoved" or "filedrop"
};

struct dropexternevent : event {
    std::string kind = "filelist";
    std::string second;
    std::vector<std::string> files;
    std::int32_t x = 0;
    std::int32_t y = 0;
    unsigned char taken = 0;
};

struct debugevent : event {
    std::string category;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct resizeevent : event {
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t flag_a = 0;
    std::int32_t flag_b = 1;
    std::string cause;  // name of the control that caused the resize
};

// The focus change of the native window: the control losing or gaining the focus.
struct fokusevent : event {
    std::string from;
    std::string to;
    std::int32_t cause = fokus_set;  // a "SetFokus" action, the Tab key or a mouse button
    unsigned char gained = 0;        // 1: the receiver gets the focus; 0: it loses it
};

// The drag-and-drop controls fill these; x, y in window coordinates.
struct dragevent : event {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::string source;
    std::string command;
};
struct dropevent : event {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::string source;
    std::string command;
    // The source's Typ, Name and what it drags, until a target under the pointer writes its own.
    std::string typ;
    std::string name;
    std::string what;
};

// Never built; names and routing keys only.
struct keyupevent : event {};
struct timerevent : event {};
struct moveevent : event {};
struct updateevent : event {};
// Fallback key of a native window's table.
struct dispatchevent : event {};

// A stamped record of class E.
template <class E>
E make() {
    E e;
    e.type = type_of<E>();
    return e;
}

// The concrete record behind a reference whose type field names E (checked by the caller).
template <class E>
E& as(event& e) {
    return static_cast<E&>(e);
}

// Name of an event class for traces and test messages ("mousedownevent"); "" when unknown.
const char* event_name(event_type type);

}  // namespace orvix::base

namespace orvix {

// Maps an event class to one member handler of the owner. The owner is the object that
// holds the receiver (a control or a native window); the receiver calls the handlers on it.
// Handlers of derived classes are bound through `set_handler`, which converts them to
// handlers of the owner's base class.
template <class Owner>
class handler_table {
public:
    using handler = bool (Owner::*)(base::event&);

    void set(base::event_type type, handler h) { handlers_[std::type_index(*type)] = h; }

    handler get(base::event_type type) const {
        if (!type) return nullptr;
        auto it = handlers_.find(std::type_index(*type));
        return it == handlers_.end() ? nullptr : it->second;
    }

    void clear() { handlers_.clear(); }
    const std::map<std::type_index, handler>& map() const { return handlers_; }

private:
    std::map<std::type_index, handler> handlers_;
};

// First part of every control and of every native window.
template <class Owner>
class event_receiver {
public:
    using handler = typename handler_table<Owner>::handler;

    event_receiver() : table_(std::make_unique<handler_table<Owner>>()) {}
    ~event_receiver() { table_->clear(); }
    event_receiver(const event_receiver&) = delete;
    event_receiver& operator=(const event_receiver&) = delete;

    // Binds `h` to the class, replacing an earlier binding.
    void set_handler(base::event_type type, handler h) { table_->set(type, h); }

    // The same for a member of a class derived from Owner.
    template <class Derived>
    void set_handler(base::event_type type, bool (Derived::*h)(base::event&)) {
        table_->set(type, static_cast<handler>(h));
    }

    handler get_handler(base::event_type type) const { return table_->get(type); }

    // Calls the bound handler on the owner; false when none is bound.
    bool dispatch(base::event& e) {
        handler h = table_->get(e.type);
        if (!h) return false;
        return (static_cast<Owner*>(this)->*h)(e);
    }

    const handler_table<Owner>& handlers() const { return *table_; }

private:
    std::unique_ptr<handler_table<Owner>> table_;
};

}  // namespace orvix
