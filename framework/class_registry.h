#pragma once
// Control classes by name. Each class registers its factory at static initialisation with
// one line at the bottom of its own file:
//
//     ORVIX_REGISTER_CONTROL_CLASS("Button", button);
//
// where `button` derives from `control` and its default constructor binds the class's
// actions and event handlers. Control classes are built as CMake OBJECT libraries so the
// registration line is always linked.
#include <functional>
#include <new>
#include <map>
#include <string>
#include <vector>

namespace orvix {

class control;

// A new control of one class, owned by the caller; null when memory runs out.
using control_factory = control* (*)();

class class_registry {
public:
    static class_registry& instance();

    // Inserts or replaces the factory of `name`.
    void add(const std::string& name, control_factory factory);
    // The factory of `name` (case-sensitive), or null.
    control_factory find(const std::string& name) const;
    // Every registered name in byte order.
    std::vector<std::string> names() const;

private:
    std::map<std::string, control_factory> factories_;
};

// The factory of a class with a default constructor.
template <class T>
control* make_control() {
    return new (std::nothrow) T();
}

struct class_registration {
    class_registration(const char* name, control_factory factory) {
        class_registry::instance().add(name, factory);
    }
};

}  // namespace orvix

#define ORVIX_REGISTER_CONTROL_CLASS_JOIN2(a, b) a##b
#define ORVIX_REGISTER_CONTROL_CLASS_JOIN(a, b) ORVIX_REGISTER_CONTROL_CLASS_JOIN2(a, b)
#define ORVIX_REGISTER_CONTROL_CLASS(name, type)                                             \
    static const ::orvix::class_registration ORVIX_REGISTER_CONTROL_CLASS_JOIN(              \
        orvix_class_registration_, __LINE__){name, &::orvix::make_control<type>}
