/*
 * Each accessor hands out one function-local static hook set, built empty on first use and shared
 * by every caller.
 */
#include "framework/framework_links.h"

namespace orvix {

script_link& script_links() {
    static script_link links;
    return links;
}

commander_link& commander_links() {
    static commander_link links;
    return links;
}

window_link& window_links() {
    static window_link links;
    return links;
}

application_link& application_links() {
    static application_link links;
    return links;
}

}  // namespace orvix
