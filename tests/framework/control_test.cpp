// The control record: create step, script set-up, typed readers, hit test and hover.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/framework/framework_fixture.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;

// The create step runs after the class constructor has made its own bindings, so the shared
// handlers replace greedy's two rebinds. Event handlers for menu, debug and quicktip events come
// from the same shared table.
TEST_F(framework_test, create_binds_the_shared_handlers_over_the_class_ones) {
    // Rebinding both action names to the subclass's own record handler in the constructor means
    // any shared handler seen afterwards must have been written by the create step.
    struct greedy : probe {
        greedy() {
            bind("Internal", &greedy::record);
            bind("Hittest", &greedy::record);
        }
    };
    // Registering the maker under "Greedy" lets the block loaded next build a greedy for G1
    // instead of a plain control.
    class_registry::instance().add("Greedy", &make_control<greedy>);
    load("(Greedy\n(G1\n.Synchronize.Enable = True\n)\n)\n");
    control* g = manager().get_control("Greedy", "G1");
    EXPECT_EQ(g->properties->find("Internal"), static_cast<action_handler>(&control::accept_action));
    EXPECT_EQ(g->properties->find("Hittest"), static_cast<action_handler>(&control::Hittest));
    EXPECT_EQ(g->properties->find("LoadTriggers"), static_cast<action_handler>(&control::LoadTriggers));
    EXPECT_EQ(g->get_handler(base::type_of<base::menuevent>()), &control::on_menu);
    EXPECT_EQ(g->get_handler(base::type_of<base::debugevent>()), &control::on_debug);
    EXPECT_EQ(g->get_handler(base::type_of<base::quicktipevent>()), &control::on_quicktip);
    EXPECT_FALSE(g->synchronized);  // "True" is not "true"
    // Neither X nor Width is given in the block, so both geometry fields keep zero.
    EXPECT_EQ(g->x, 0);
    EXPECT_EQ(g->width, 0);
}

// Controls of one class start with equal action tables, but a bind on one control changes only
// that control's table.
TEST_F(framework_test, a_binding_made_on_one_control_leaves_the_others_of_its_class_alone) {
    load("(Probe\n(B1\n.X = 0\n)\n(B2\n.X = 0\n)\n)\n");
    control* b1 = manager().get_control("Probe", "B1");
    control* b2 = manager().get_control("Probe", "B2");
    // Both controls were built from the same class bindings, so their action lists match before
    // either is changed.
    EXPECT_EQ(b1->properties->actions(), b2->properties->actions());
    b1->bind("Extra", &control::accept_action);
    b1->bind("Show", &control::Hittest);
    EXPECT_NE(b1->properties->find("Extra"), nullptr);
    EXPECT_EQ(b2->properties->find("Extra"), nullptr);
    EXPECT_EQ(b1->properties->find("Show"), static_cast<action_handler>(&control::Hittest));
    // Clearing the call log leaves only B2's activation to check. B2 still reaches the class's
    // Show handler, because b1's rebind of Show did not touch it.
    calls().clear();
    b2->activate("Show", "x");
    EXPECT_THAT(calls(), ElementsAre("B2:Show=x"));
    // A control made later has the class's bindings, not the changed ones.
    load("(Probe\n(B3\n.X = 0\n)\n)\n", "more.db");
    EXPECT_EQ(manager().get_control("Probe", "B3")->properties->actions(), b2->properties->actions());
}

// A ScriptControl subtype gets a script object only when its Class text has a dot and its module
// imports. SC1's "mod.Cls.extra" yields module "mod" and class "Cls", and the part after the
// second dot is dropped. The instance name defaults to the control name. The script hears an
// activation before the class handler does.
TEST_F(framework_test, a_script_control_gets_its_object_and_hears_writes_first) {
    class_override scripted("ScriptControl", &make_control<probe>);
    std::vector<std::string> seen;
    // The import succeeds only for "mod", so SC3's module "other" fails to load and SC3 gets no
    // object even though it names its own Instance.
    script_links().import_module = [&](const std::string& m) { seen.push_back("import " + m); return m == "mod"; };
    script_links().create_object = [&](const std::string& module, const std::string& cls, const std::string& control,
                                       const std::string& instance) {
        seen.push_back(module + "|" + cls + "|" + control + " -> " + instance);
        return reinterpret_cast<script_object_handle>(0x1);
    };
    // The script claims only the Show event, so only Show activations are forwarded to call_event.
    script_links().has_event = [](script_object_handle, const std::string& p) { return p == "Show"; };
    script_links().call_event = [&](const std::string& i, const std::string& p, const std::string& v) {
        seen.push_back(i + ".on" + p + "(" + v + ")");
        calls().push_back("script");
    };
    load("(Button\n(SC1\n.SubTyp = ScriptControl\n.Class = mod.Cls.extra\n)\n"
         "(SC2\n.SubTyp = ScriptControl\n.Class = nodot\n)\n"
         "(SC3\n.SubTyp = ScriptControl\n.Class = other.Cls\n.Instance = inst\n)\n)\n");
    control* sc1 = manager().get_control("Button", "SC1");
    ASSERT_NE(sc1, nullptr);
    EXPECT_TRUE(sc1->has_script);
    EXPECT_EQ(sc1->get("Instance"), "SC1");
    calls().clear();
    sc1->activate("Show", "x");
    // "script" comes first: the script's onShow runs before the probe's own record handler.
    EXPECT_THAT(calls(), ElementsAre("script", "SC1:Show=x"));
    EXPECT_FALSE(manager().get_control("Button", "SC2")->has_script);
    EXPECT_FALSE(manager().get_control("Button", "SC3")->has_script);
    // SC2's class text "nodot" has no dot, so it never reaches import_module and leaves no trace
    // here.
    EXPECT_THAT(seen, ElementsAre("import mod", "mod|Cls|SC1 -> SC1", "SC1.onShow(x)",
                                  "import other"));
}

// A fallback is used only when the text is missing or empty. Text that is present but fails to
// parse gives that reader's zero or false, never the fallback.
TEST_F(framework_test, typed_readers_fall_back_only_on_empty_texts) {
    load("(Probe\n(T1\n.Bool = TRUE\n.Yes = true\n.Int = 42\n.Neg = -7px\n.Text = 12px\n"
         ".Float = 2.5\n.Color = FFFFFFFF\n.Bad = x\n.Path.Int = 9\n)\n)\n");
    control* t = manager().get_control("Probe", "T1");
    // The match is case-sensitive: "TRUE" is not "true", so the result is false even with a true
    // fallback.
    EXPECT_FALSE(t->get_bool("Bool", true));
    EXPECT_TRUE(t->get_bool("Yes", false));
    EXPECT_TRUE(t->get_bool("Missing", true));
    EXPECT_EQ(t->get_or("Missing", "dflt"), "dflt");
    EXPECT_EQ(t->get_int("Int", 1), 42);
    EXPECT_EQ(t->get_int("Missing", 7), 7);
    // "x" is present but not a number, so the reader returns 0 rather than the fallback 7.
    EXPECT_EQ(t->get_int("Bad", 7), 0);
    EXPECT_FLOAT_EQ(t->get_float("Float", 0.f), 2.5f);
    EXPECT_EQ(t->get_path_int("Path.Int", 0), 9);
    EXPECT_EQ(t->get_path_hex("Color", 0), 0xFFFFFFFFu);
    // get_decimal reads the leading digits and sign and ignores a trailing unit, so "12px" gives
    // 12 and "-7px" gives -7.
    EXPECT_EQ(t->get_decimal("Text"), 12);
    EXPECT_EQ(t->get_decimal("Neg"), -7);
    EXPECT_EQ(t->get_decimal("Missing"), 0);
    t->set_int("N", -3);
    t->set("F", 1.5);
    t->set_path("P.Q", "text");
    EXPECT_EQ(t->get("N"), "-3");
    EXPECT_EQ(t->get("F"), "1.5");
    EXPECT_EQ(t->get_path("P.Q"), "text");
    // set_path stores "P.Q" as a nested path, so a flat lookup of the whole key finds nothing.
    EXPECT_EQ(t->get("P.Q"), "");
    EXPECT_EQ(t->get_list("Missing").size(), 0u);
}

// The ": a" and ": b" children of Items are read back in file order by the list reader, the map
// reader and the cursor.
TEST_F(framework_test, lists_maps_and_the_list_cursor_read_children_in_order) {
    load("(Probe\n(T2\n(Items\n: a\n: b\n)\n)\n)\n");
    control* t = manager().get_control("Probe", "T2");
    EXPECT_THAT(t->get_list("Items"), ElementsAre("a", "b"));
    // The map keys children by an eight-digit padded counter, and the second child is keyed
    // "00000002".
    EXPECT_EQ(t->get_map("Items").at("00000002"), "b");
    entry_cursor cursor = t->list_cursor("Items");
    std::vector<std::string> walked;
    for (; !cursor.at_end(); cursor.next()) walked.push_back(cursor.value());
    EXPECT_THAT(walked, ElementsAre("a", "b"));
}

// The 5×5 box at (10,20) covers x 10..14 and y 20..24. The right and bottom edges are outside, so
// (15,20) and (10,25) miss, while (14,24) hits.
TEST_F(framework_test, hit_test_and_hover_edges) {
    load("(Probe\n(H1\n.X = 10\n.Y = 20\n.Width = 5\n.Height = 5\n)\n)\n");
    control* h = manager().get_control("Probe", "H1");
    struct row {
        int x, y;
        bool inside;
    };
    const row rows[] = {{10, 20, true}, {14, 24, true}, {15, 20, false}, {10, 25, false}, {9, 22, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
        EXPECT_EQ(h->hit_test(r.x, r.y), r.inside);
    }
    // No leave edge before the first enter; each edge shows for exactly one call.
    h->track_hover(0, 0);
    // The first call is outside, and the mouse was never inside before it, so no leave edge is
    // reported.
    EXPECT_FALSE(h->hover_left);
    h->track_hover(11, 21);
    EXPECT_TRUE(h->hover_entered);
    h->track_hover(12, 21);
    EXPECT_FALSE(h->hover_entered);
    h->track_hover(0, 0);
    EXPECT_TRUE(h->hover_left);
    h->track_hover(0, 0);
    EXPECT_FALSE(h->hover_left);
    // A disabled control keeps its last result.
    h->hit_test(11, 21);
    // mouse_inside is still true from the hit at (11,21). Disabling the control makes hit_test
    // answer false without clearing that flag, and track_hover reports no change.
    h->enabled = false;
    EXPECT_FALSE(h->hit_test(0, 0));
    EXPECT_TRUE(h->mouse_inside);
    EXPECT_FALSE(h->track_hover(11, 21));
}

// E1 spans 0..3 on both axes.
TEST_F(framework_test, shared_event_handlers) {
    load("(Probe\n(E1\n.X = 0\n.Y = 0\n.Width = 4\n.Height = 4\n)\n)\n");
    control* e = manager().get_control("Probe", "E1");
    auto down = base::make<base::mousedownevent>();
    down.x = 2;
    down.y = 2;
    // mark_mouse_hit returns true whether or not the point hits. Only mouse_inside follows the
    // hit: set at (2,2) and cleared at (9,2).
    EXPECT_TRUE(e->mark_mouse_hit(down));
    EXPECT_TRUE(e->mouse_inside);
    down.x = 9;
    EXPECT_TRUE(e->mark_mouse_hit(down));
    EXPECT_FALSE(e->mouse_inside);
    auto debug = base::make<base::debugevent>();
    debug.x = 1;
    // The debug handler's result follows the hit: x=1 is inside and x=5 is outside.
    EXPECT_TRUE(e->dispatch(debug));
    debug.x = 5;
    EXPECT_FALSE(e->dispatch(debug));
    EXPECT_TRUE(e->accept_event(down));
    // The class's own handler is reached through the table.
    EXPECT_TRUE(e->dispatch(down));
    // calls() was not cleared in this test, so the entry logged while E1 was set up comes before
    // the mouse-down record.
    EXPECT_THAT(calls(), ElementsAre("E1:Engine=new", "E1:mousedown"));
}

TEST_F(framework_test, subscription_waits_for_the_window_side) {
    std::vector<std::string> subscribed;
    // The hook marks a control subscribed only when it has a Window entry. W1 never becomes
    // subscribed, however often the hook is called for it.
    window_links().subscribe_events = [&](control& c) {
        subscribed.push_back(c.name);
        if (!c.get("Window").empty()) c.subscribed = true;
    };
    load("(Probe\n(W1\n.X = 0\n)\n(W2\n.Window = W_Main\n)\n)\n");
    manager().set("Probe", "W1", "Show", "1");
    manager().set("Probe", "W1", "Unbound", "1");  // no handler: no subscription attempt
    manager().set("Probe", "W2", "Show", "1");
    EXPECT_THAT(subscribed, ElementsAre("W1", "W1", "W2"));
    EXPECT_FALSE(manager().find_control("W1")->subscribed);
    EXPECT_TRUE(manager().find_control("W2")->subscribed);
}

// A control in no window yet (of a scene never opened) has nothing to draw on, quietly; one
// whose window cannot be had is a fault of the skin, and says so.
TEST_F(framework_test, get_gc_without_a_window_gives_none_and_only_a_lost_window_is_fatal) {
    // N1 has no Window entry. N2 names a window that cannot be found, and only N2 is expected to
    // print the fatal line.
    load("(Probe\n(N1\n.X = 0\n)\n(N2\n.Window = W_Gone\n)\n)\n");
    const struct {
        const char* name;
        bool fatal;
    } rows[] = {{"N1", false}, {"N2", true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        control* n = manager().get_control("Probe", r.name);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(n->get_gc(), nullptr);
        EXPECT_EQ(n->get_window(), nullptr);
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(log.find("FATAL : get_gc -> window not found for" + std::string(r.name)) != std::string::npos,
                  r.fatal)
            << log;
    }
}

// DD's Source and Target blocks give the drag ends when DD itself is asked about. Asker allows
// only L1 and L3 for Play and "all" for Copy. Driven's Caller block supplies the source ends in
// place of the named control, and Driven has no allow list.
TEST_F(framework_test, drag_ends_and_the_allow_list_are_answered_without_changing_the_asker) {
    class_override drag("DragDrop", &make_control<probe>);
    load("(DragDrop\n(DD\n(Source\n.Name = L1\n.Typ = Lister\n)\n(Target\n.Name = L2\n.Typ = Tree\n)\n)\n)\n",
         "drag.db");
    load("(Probe\n(Asker\n(DragDrop\n(Play\n(Allow\n: L1\n: L3\n)\n)\n(Copy\n.Allow = all\n)\n)\n)\n"
         "(Driven\n(Caller\n.Typ = Button\n.Name = B1\n)\n)\n(L3\n.X = 0\n)\n)\n");
    manager().get_control("DragDrop", "DD");
    manager().get_control("Probe", "L3");
    struct row {
        const char* asker;
        const char* source;
        const char* kind;
        const char* ends;  // source Typ|Name|target Typ|Name
        bool allowed;
    };
    const row rows[] = {
        {"Asker", "DD", "Play", "Lister|L1|Tree|L2", true},
        {"Asker", "Lister.L9", "Play", "Lister|L9||", false},
        {"Asker", "L3", "Play", "Probe|L3||", true},
        {"Asker", "nobody", "Play", "|||", false},
        {"Asker", "nobody", "Copy", "|||", true},
        {"Driven", "L3", "Play", "Button|B1||", false},
    };
    auto joined = [](const control::drag_ends& e) {
        return e.source_typ + "|" + e.source_name + "|" + e.target_typ + "|" + e.target_name;
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.asker) + " asks about " + r.source + " for " + r.kind);
        control* asker = manager().get_control("Probe", r.asker);
        // Seeding "old" into all four fields shows that find_drag_ends and admits_drag leave them
        // untouched, while drop_allowed overwrites them.
        asker->drag_source_typ = asker->drag_source_name = asker->drag_target_typ = asker->drag_target_name = "old";
        const control::drag_ends ends = asker->find_drag_ends(r.source);
        EXPECT_EQ(joined(ends), r.ends);
        EXPECT_EQ(asker->admits_drag(r.kind, ends.source_name), r.allowed);
        EXPECT_EQ(asker->drag_source_typ + asker->drag_source_name + asker->drag_target_typ + asker->drag_target_name,
                  "oldoldoldold");
        // The command's own step keeps the same ends for the steps that follow.
        EXPECT_EQ(asker->drop_allowed(r.source, r.kind), r.allowed);
        EXPECT_EQ(joined({asker->drag_source_typ, asker->drag_source_name, asker->drag_target_typ,
                          asker->drag_target_name}),
                  r.ends);
    }
}

TEST(address_splitting, the_three_splitters) {
    std::string a, b, c;
    // With three or more dotted parts, everything after the second dot is kept as the property.
    EXPECT_TRUE(split_typ_name_property("Button.B_Play.Layout.Scale", a, b, c));
    EXPECT_EQ(a + "|" + b + "|" + c, "Button|B_Play|Layout.Scale");
    // With only two parts, the splitter returns false but still fills the first two outputs with
    // the name and the property.
    EXPECT_FALSE(split_typ_name_property("B_Play.State", a, b, c));
    EXPECT_EQ(a + "|" + b, "B_Play|State");
    EXPECT_TRUE(split_name_property("B.P", a, b));
    // A trailing dot leaves an empty property, which split_name_property rejects.
    EXPECT_FALSE(split_name_property("B.", a, b));
    EXPECT_FALSE(split_name_property("B", a, b));
    b = "kept";
    // Without a dot, split_name_rest fails and leaves the rest output as it was. With a trailing
    // dot it succeeds and empties the rest.
    EXPECT_FALSE(split_name_rest("B", a, b));
    EXPECT_EQ(b, "kept");
    EXPECT_TRUE(split_name_rest("B.", a, b));
    EXPECT_EQ(b, "");
}

}  // namespace
}  // namespace orvix::test
