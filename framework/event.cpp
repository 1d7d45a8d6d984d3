/*
 * Turns an event class identity into its printable class name by a linear search of a fixed table,
 * built on the first call. A null or unlisted type gives "".
 */
#include "framework/event.h"

#include <utility>

namespace orvix::base {

namespace {

// One name table, so traces and test failures print names, not numbers.
template <class E>
std::pair<event_type, const char*> row(const char* name) {
    // Pairs the identity stamped by type_of with the name printed for it.
    return {type_of<E>(), name};
}

}  // namespace

const char* event_name(event_type type) {
    static const std::pair<event_type, const char*> names[] = {
        row<mousedownevent>("mousedownevent"),   row<mouseupevent>("mouseupevent"),
        row<mousemoveevent>("mousemoveevent"),   row<mousewheelevent>("mousewheelevent"),
        row<keydownevent>("keydownevent"),       row<keyupevent>("keyupevent"),
        row<commandevent>("commandevent"),       row<timerevent>("timerevent"),
        row<dragevent>("dragevent"),             row<dropevent>("dropevent"),
        row<dropexternevent>("dropexternevent"), row<fokusevent>("fokusevent"),
        row<quicktipevent>("quicktipevent"),     row<menuevent>("menuevent"),
        row<resizeevent>("resizeevent"),         row<moveevent>("moveevent"),
        row<updateevent>("updateevent"),         row<dispatchevent>("dispatchevent"),
        row<debugevent>("debugevent"),
    };
    if (!type) return "";
    // Compares the type_info objects themselves, as event::is does, since the standard does not
    // promise one address per type.
    for (const auto& [t, n] : names)
        if (*t == *type) return n;
    return "";
}

}  // namespace orvix::base
