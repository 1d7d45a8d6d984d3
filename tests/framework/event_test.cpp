/*
 * Checks that event_receiver runs only the handler bound to an event's exact type, that binding a
 * type again replaces its handler, and that event records start with fixed defaults.
 */
#include <gtest/gtest.h>

#include "framework/event.h"

namespace orvix {
namespace {

struct owner : event_receiver<owner> {
    int calls_a = 0, calls_b = 0;
    bool a(base::event&) {
        ++calls_a;
        return true;
    }
    bool b(base::event& e) {
        ++calls_b;
        // Marks the event so the test can see that b, not a, handled it.
        e.consumed = 1;
        return false;
    }
};

TEST(event_receiver, dispatch_goes_to_the_exact_class_only) {
    owner o;
    o.set_handler(base::type_of<base::mouseupevent>(), &owner::a);
    auto up = base::make<base::mouseupevent>();
    auto down = base::make<base::mousedownevent>();
    // Constructed directly rather than through make, so its type stays null and it matches no
    // binding.
    base::mouseupevent unstamped;
    EXPECT_TRUE(o.dispatch(up));
    // No handler is bound for mousedown, so dispatch returns false and a is not called.
    EXPECT_FALSE(o.dispatch(down));
    // The unstamped record has a null type, which finds no handler even though a mouseup handler
    // exists.
    EXPECT_FALSE(o.dispatch(unstamped));
    EXPECT_EQ(o.calls_a, 1);
    EXPECT_EQ(o.get_handler(base::type_of<base::mousedownevent>()), nullptr);
}

TEST(event_receiver, a_second_binding_replaces_the_first) {
    owner o;
    o.set_handler(base::type_of<base::keydownevent>(), &owner::a);
    o.set_handler(base::type_of<base::keydownevent>(), &owner::b);
    auto key = base::make<base::keydownevent>();
    EXPECT_FALSE(o.dispatch(key));  // b's result
    EXPECT_EQ(o.calls_a, 0);
    EXPECT_EQ(o.calls_b, 1);
    EXPECT_EQ(key.consumed, 1);
}

TEST(event_records, start_empty_and_carry_their_defaults) {
    base::keydownevent key;
    EXPECT_EQ(key.type, nullptr);
    EXPECT_EQ(key.consumed, 0);
    EXPECT_EQ(key.character, 0);
    EXPECT_EQ(key.key_code, 0);
    base::quicktipevent tip;
    EXPECT_EQ(tip.show, 1);
    base::dropexternevent drop;
    EXPECT_EQ(drop.kind, "filelist");
    EXPECT_EQ(drop.taken, 0);
    EXPECT_STREQ(base::event_name(base::type_of<base::dispatchevent>()), "dispatchevent");
    EXPECT_EQ(base::key_apps, 30);
    EXPECT_EQ(base::key_f12, 28);
    EXPECT_EQ(base::key_return, 29);
}

}  // namespace
}  // namespace orvix
