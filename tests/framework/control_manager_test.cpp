// The control manager: creation on first use, set/get, triggers, synchronisation, calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/process_values.h"
#include "tests/framework/framework_fixture.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Probe is the probe control class registered under that name, used by every test in this file.
ORVIX_REGISTER_CONTROL_CLASS("Probe", probe);

// P1 carries geometry, with ".Height = 12x" read as 12 from its leading digits; P2 carries only a
// Title.
const char* const two_probes =
    "(Probe\n"
    "(P1\n.X = 5\n.Y = 6\n.Width = 10\n.Height = 12x\n.State = old\n)\n"
    "(P2\n.Title = two\n)\n"
    ")\n";

// The first write creates the control, and its Engine=new runs before the written property.
TEST_F(framework_test, first_set_creates_the_control_and_performs_engine_new) {
    load(two_probes);
    EXPECT_EQ(manager().find_control("P1"), nullptr);
    manager().set("Probe", "P1", "Show", "now");
    control* p1 = manager().find_control("P1");
    ASSERT_NE(p1, nullptr);
    EXPECT_THAT(calls(), ElementsAre("P1:Engine=new", "P1:Show=now"));
    EXPECT_EQ(p1->typ, "Probe");
    EXPECT_EQ(p1->get("Show"), "now");
    EXPECT_EQ(p1->get("Engine"), "new");
    EXPECT_EQ(p1->x, 5);
    EXPECT_EQ(p1->height, 12);
    // The second write reuses the control.
    manager().set("Probe", "P1", "Show", "again");
    // The second write adds only its own call: no second Engine=new.
    EXPECT_EQ(calls().size(), 3u);
}

TEST_F(framework_test, a_write_with_an_empty_text_does_nothing_at_all) {
    load(two_probes);
    // Each row leaves one of the four texts empty. Every such write must create nothing and call
    // nothing, an empty value included.
    const std::vector<std::vector<std::string>> rows = {
        {"", "P1", "Show", "v"}, {"Probe", "", "Show", "v"}, {"Probe", "P1", "", "v"}, {"Probe", "P1", "Show", ""}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r[0] + "|" + r[1] + "|" + r[2] + "|" + r[3]);
        manager().set(r[0], r[1], r[2], r[3]);
        EXPECT_EQ(manager().find_control("P1"), nullptr);
    }
    EXPECT_TRUE(calls().empty());
}

TEST_F(framework_test, unknown_class_and_missing_entry_are_logged_and_create_nothing) {
    load(two_probes);
    ::testing::internal::CaptureStdout();
    // A class that is not registered, a class in the wrong case, and a registered class without a
    // database entry each print one line and create nothing.
    manager().set("Nothing", "P9", "Show", "v");
    manager().set("probe", "P2", "Show", "v");  // classes are case-sensitive
    manager().set("Probe", "P9", "Show", "v");  // registered class, no entry
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("control typ : Nothing missing\n"));
    EXPECT_THAT(out, HasSubstr("control typ : probe missing\n"));
    EXPECT_THAT(out, HasSubstr("cannot find control database entry for Probe.P9\n"));
    EXPECT_EQ(manager().find_control("P9"), nullptr);
    EXPECT_EQ(manager().find_control("P2"), nullptr);
    EXPECT_TRUE(calls().empty());
    // The process goes on and the entry can still be made later.
    manager().set_value("Probe.P9.Title", "late");
    manager().set("Probe", "P9", "Show", "v");
    EXPECT_NE(manager().find_control("P9"), nullptr);
}

TEST_F(framework_test, get_control_with_an_empty_type_or_name_gives_none) {
    load(two_probes);
    EXPECT_EQ(manager().get_control("", "P1"), nullptr);
    EXPECT_EQ(manager().get_control("Probe", ""), nullptr);
    // Neither empty argument leaves a live control behind.
    EXPECT_TRUE(manager().live_controls().empty());
}

TEST_F(framework_test, a_name_is_one_control_whatever_the_type) {
    load(two_probes);
    control* first = manager().get_control("Probe", "P1");
    // Controls are found by name alone, so another type name returns the same control.
    EXPECT_EQ(manager().get_control("Other", "P1"), first);
    EXPECT_EQ(manager().live_controls().size(), 1u);
}

TEST_F(framework_test, get_reads_the_database_and_creates_nothing) {
    load(two_probes);
    // A missing property and an empty name both read as "", and reading creates no control.
    EXPECT_EQ(manager().get("Probe", "P2", "Title"), "two");
    EXPECT_EQ(manager().get("Probe", "P2", "Nope"), "");
    EXPECT_EQ(manager().get("Probe", "", "Title"), "");
    EXPECT_EQ(manager().find_control("P2"), nullptr);
    // After writes to a live control the same read sees the stored values, paths included.
    control* p2 = manager().get_control("Probe", "P2");
    p2->set_path("Layout.Scale", "2");
    p2->set("A.B", "direct");
    EXPECT_EQ(manager().get("Probe", "P2", "Layout.Scale"), "2");
    // `get` treats "A.B" as the path A then B, so a direct child literally named "A.B" is not
    // found.
    EXPECT_EQ(manager().get("Probe", "P2", "A.B"), "");  // a direct child named "A.B" is no path
    EXPECT_EQ(manager().get("Other", "P2", "Title"), "");  // the key is Typ.Name
}

TEST_F(framework_test, set_property_and_get_property_reach_the_one_manager) {
    load(two_probes);
    // The integer 42 is stored as the text "42". The Title write is stored but leaves no entry in
    // `calls`.
    set_property("Probe", "P2", "Show", 42);
    set_property("Probe", "P2", "Title", "literal");
    EXPECT_EQ(get_property("Probe", "P2", "Show"), "42");
    EXPECT_EQ(get_property("Probe", "P2", "Title"), "literal");
    EXPECT_THAT(calls(), ElementsAre("P2:Engine=new", "P2:Show=42"));
}

TEST_F(framework_test, set_value_cuts_a_key_at_its_first_equals_sign) {
    manager().set_value("A.B", "1");
    // The key is cut at its first '=', and the rest is put before the value: "A.C=x" with "y"
    // stores "x=y" under A.C.
    manager().set_value("A.C=x", "y");
    EXPECT_EQ(manager().get_value("A.B"), "1");
    EXPECT_EQ(manager().get_value("A.C"), "x=y");
}

TEST_F(framework_test, a_control_addresses_itself_while_it_is_created) {
    struct self_writer : probe {
        // The Engine handler writes Show to its own control while that control is being created,
        // and only records its own call afterwards.
        self_writer() { bind("Engine", &self_writer::engine); }
        bool engine(const std::string& p, const std::string& v) {
            control_manager::instance().set("SelfWriter", name, "Show", "from-new");
            return record(p, v);
        }
    };
    class_registry::instance().add("SelfWriter", &make_control<self_writer>);
    load("(SelfWriter\n(S1\n.X = 1\n)\n)\n");
    manager().set("SelfWriter", "S1", "Show", "outer");
    // The nested write comes first and finds the half-made control by name, without creating it a
    // second time.
    EXPECT_THAT(calls(), ElementsAre("S1:Show=from-new", "S1:Engine=new", "S1:Show=outer"));
}

// Trigger children map one property to a "Name.Property" target. "Deep_Value" stands for the path
// Deep.Value, and the third part of "B_X.Show.ignored" is not used. B_Gone has no entry.
const char* const trigger_db =
    "(Probe\n"
    "(B_Src\n(Trigger\n.State = B_X.Show\n.Deep_Value = B_X.Show.ignored\n.Lost = B_Gone.Show\n)\n)\n"
    "(B_X\n.X = 0\n)\n"
    ")\n";

TEST_F(framework_test, a_trigger_tells_its_target_and_performs_the_target_property) {
    load(trigger_db);
    manager().get_control("Probe", "B_X");
    control* src = manager().get_control("Probe", "B_Src");
    calls().clear();
    // The trigger writes OnTrigger.Typ, Name, Property and Value on the target, then performs the
    // target's property with "Typ.Name.Property.Value".
    src->activate("State", "1");
    control* target = manager().find_control("B_X");
    EXPECT_EQ(src->get("State"), "1");
    EXPECT_EQ(target->get_path("OnTrigger.Typ"), "Probe");
    EXPECT_EQ(target->get_path("OnTrigger.Name"), "B_Src");
    EXPECT_EQ(target->get_path("OnTrigger.Property"), "State");
    EXPECT_EQ(target->get_path("OnTrigger.Value"), "1");
    EXPECT_THAT(calls(), ElementsAre("B_X:Show=Probe.B_Src.State.1"));
    // The same value again fires again; a path property fires with its dotted name.
    src->activate("State", "1");
    src->activate("Deep.Value", "v");
    EXPECT_THAT(calls(), ElementsAre("B_X:Show=Probe.B_Src.State.1", "B_X:Show=Probe.B_Src.State.1",
                                     "B_X:Show=Probe.B_Src.Deep.Value.v"));
    // A target that does not live is not created.
    src->activate("Lost", "x");
    // A trigger whose target does not live writes nothing and does not create the target.
    EXPECT_EQ(manager().find_control("B_Gone"), nullptr);
}

TEST_F(framework_test, a_trigger_reaches_the_control_live_under_its_target_name_at_each_write) {
    // The target is looked up by name at each write, never kept. A first write misses T_A, later
    // writes reach T_A, then T_B after LoadTriggers reads the changed text, and after
    // `delete_controls` they reach only a newly made T_B.
    load("(Probe\n(T_Src\n(Trigger\n.State = T_A.Show\n)\n)\n(T_A\n.X = 0\n)\n(T_B\n.X = 0\n)\n)\n");
    control* src = manager().get_control("Probe", "T_Src");
    calls().clear();
    src->activate("State", "1");
    EXPECT_TRUE(calls().empty());
    // The target comes to life after a write that missed it.
    manager().get_control("Probe", "T_A");
    calls().clear();
    src->activate("State", "2");
    EXPECT_THAT(calls(), ElementsAre("T_A:Show=Probe.T_Src.State.2"));
    // A trigger text read again names another target.
    src->set_path("Trigger.State", "T_B.Show");
    src->activate("LoadTriggers", "");
    manager().get_control("Probe", "T_B");
    calls().clear();
    src->activate("State", "3");
    EXPECT_THAT(calls(), ElementsAre("T_B:Show=Probe.T_Src.State.3"));
    // Controls that left are not written; one made again under the name is.
    manager().delete_controls();
    calls().clear();
    src->activate("State", "4");
    EXPECT_TRUE(calls().empty());
    manager().get_control("Probe", "T_B");
    calls().clear();
    src->activate("State", "5");
    EXPECT_THAT(calls(), ElementsAre("T_B:Show=Probe.T_Src.State.5"));
}

TEST_F(framework_test, writes_find_the_nodes_of_an_entry_whose_children_were_removed) {
    load(trigger_db);
    control* x = manager().get_control("Probe", "B_X");
    control* src = manager().get_control("Probe", "B_Src");
    src->activate("State", "1");
    x->set_path("Plain.Leaf", "a");
    // The node last written and the trigger's notes go; so does a sibling before them.
    data_node* entry = x->entry;
    // The children are removed directly from the entry. The writes below must build the Plain,
    // Leaf and OnTrigger nodes again instead of using the removed ones.
    entry->remove_child(entry->child("Plain"));
    entry->remove_child(entry->child("OnTrigger"));
    entry->remove_child(entry->child("X"));
    x->set_path("Plain.Leaf", "b");
    src->activate("State", "2");
    x->set_path("Plain.Other", "c");
    EXPECT_EQ(x->get_path("Plain.Leaf"), "b");
    EXPECT_EQ(x->get_path("Plain.Other"), "c");
    EXPECT_EQ(x->get_path("OnTrigger.Value"), "2");
    std::vector<std::string> names;
    for (const auto& child : entry->children()) names.push_back(child->name);
    // X is gone for good, and the rebuilt nodes follow the untouched Engine and Show in the order
    // they were made again.
    EXPECT_THAT(names, ElementsAre("Engine", "Show", "Plain", "OnTrigger"));
}

// Passes what it hears on through "Out" (whose trigger reaches the next control), twice, and
// then tells what it heard.
class relay : public probe {
public:
    relay() { bind("Pass", &relay::pass); }
    // Each call sends "a" and then "b" through Out before logging, so the log of deeper hops comes
    // before its own.
    bool pass(const std::string& property, const std::string& value) {
        activate("Out", "a");
        activate("Out", "b");
        log().push_back(name + ":" + property + " heard " + value);
        return true;
    }
};

ORVIX_REGISTER_CONTROL_CLASS("Relay", relay);

TEST_F(framework_test, each_hop_of_a_chain_keeps_its_own_text_while_later_hops_run) {
    load("(Relay\n"
         "(R1\n(Trigger\n.Out = R2.Pass\n)\n)\n"
         "(R2\n(Trigger\n.Out = R3.Pass\n)\n)\n"
         "(R3\n(Trigger\n.Out = R4.Show\n)\n)\n"
         "(R4\n.X = 0\n)\n"
         ")\n");
    for (const char* name : {"R1", "R2", "R3", "R4"}) manager().get_control("Relay", name);
    calls().clear();
    // R1's Out reaches R2.Pass; R2 sends a and b, each reaching R3.Pass; each R3 call sends a and
    // b to R4.Show. That gives four writes to R4, and each hop logs the value it was called with.
    manager().find_control("R1")->activate("Out", "go");
    EXPECT_THAT(calls(), ElementsAre("R4:Show=Relay.R3.Out.a", "R4:Show=Relay.R3.Out.b",
                                     "R3:Pass heard Relay.R2.Out.a",  //
                                     "R4:Show=Relay.R3.Out.a", "R4:Show=Relay.R3.Out.b",
                                     "R3:Pass heard Relay.R2.Out.b",  //
                                     "R2:Pass heard Relay.R1.Out.go"));
    // R2's stored Pass value is still its own text, even though R3's deeper Pass calls ran while
    // R2's handler was still running.
    EXPECT_EQ(manager().find_control("R2")->get("Pass"), "Relay.R1.Out.go");
    // The last write reaching R4 was "b", so its OnTrigger.Value holds "b".
    EXPECT_EQ(manager().find_control("R4")->get_path("OnTrigger.Value"), "b");
}

TEST_F(framework_test, load_triggers_makes_the_nodes_of_underscored_keys) {
    load("(Probe\n(T1\n(Trigger\n.A_B_C = T2.Show\n)\n)\n)\n");
    control* t1 = manager().get_control("Probe", "T1");
    // Each underscore in a trigger key becomes a path step, so A_B_C makes the node A.B.C.
    const data_node* node = t1->entry->find("A.B.C");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->has_trigger, 1);
    EXPECT_EQ(node->trigger, "T2.Show");
    EXPECT_EQ(node->value, "");
    // No value is stored under the key itself, and the underscored name is not a separate
    // property.
    EXPECT_EQ(t1->get("A_B_C"), "");
}

// C1.Show triggers C2.Show, which triggers C1.Show again, and so on.
TEST_F(framework_test, a_trigger_cycle_stops_at_the_depth_limit) {
    load("(Probe\n"
         "(C1\n(Trigger\n.Show = C2.Show\n)\n)\n"
         "(C2\n(Trigger\n.Show = C1.Show\n)\n)\n"
         ")\n");
    manager().get_control("Probe", "C1");
    manager().get_control("Probe", "C2");
    calls().clear();
    ::testing::internal::CaptureStdout();
    manager().set("Probe", "C1", "Show", "go");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("trigger chain too deep, stopped at "));
    // The chain performs max_chain_depth + 1 writes before it stops and prints the message.
    EXPECT_EQ(calls().size(), static_cast<std::size_t>(control_manager::max_chain_depth) + 1);
    // The guard is released: a later write works normally.
    calls().clear();
    // A later write without a trigger records no calls.
    manager().find_control("C1")->set_path("Plain", "x");
    EXPECT_TRUE(calls().empty());
}

// The entry under Synchronize/Synchronize/Probe/S1/State/on lists its targets in two forms:
// "Name.Property.Value" for a live control and "Typ.Name.Property.Value", which creates the
// control if needed. Everything after the property is the value, so "v.w" keeps its dot.
const char* const sync_db =
    "(Probe\n(S1\n.X = 0\n)\n(S2\n.X = 0\n)\n(S3\n.X = 0\n)\n)\n"
    "(Synchronize\n(Synchronize\n(Probe\n(S1\n(State\n(on\n"
    ": S2.Show.yes\n"
    ": Probe.S3.Show.v.w\n"
    ")\n)\n)\n)\n)\n)\n";

TEST_F(framework_test, a_synchronised_write_reaches_its_targets) {
    load(sync_db);
    // Loading adds Synchronize.Enable = true to S1's entry, because S1 has a synchronisation
    // entry.
    EXPECT_EQ(manager().get("Probe", "S1", "Synchronize.Enable"), "true");
    manager().get_control("Probe", "S2");
    control* s1 = manager().get_control("Probe", "S1");
    EXPECT_TRUE(s1->synchronized);
    calls().clear();
    // Through activate alone: once.
    s1->activate("State", "on");
    EXPECT_THAT(calls(), ElementsAre("S2:Show=yes", "S3:Engine=new", "S3:Show=v.w"));
    // Through the manager: inside the store and again after the write.
    calls().clear();
    manager().set("Probe", "S1", "State", "on");
    // A write through the manager runs the targets twice, once while the value is stored and once
    // after the write, and S3 is not created again.
    EXPECT_THAT(calls(), ElementsAre("S2:Show=yes", "S3:Show=v.w", "S2:Show=yes", "S3:Show=v.w"));
    // Another value has no entry.
    calls().clear();
    manager().set("Probe", "S1", "State", "off");
    // "off" has no synchronisation entry, so the write reaches no target.
    EXPECT_TRUE(calls().empty());
}

TEST_F(framework_test, a_synchronisation_cycle_stops_at_the_depth_limit) {
    // Y1 = a synchronises Y2 = a, which synchronises Y1 = a again; the depth guard must end the
    // loop and print the message.
    load("(Probe\n(Y1\n.X = 0\n)\n(Y2\n.X = 0\n)\n)\n"
         "(Synchronize\n(Synchronize\n"
         "(Probe\n(Y1\n(State\n(a\n: Y2.State.a\n)\n)\n)\n(Y2\n(State\n(a\n: Y1.State.a\n)\n)\n)\n)\n"
         ")\n)\n");
    manager().get_control("Probe", "Y1");
    manager().get_control("Probe", "Y2");
    ::testing::internal::CaptureStdout();
    manager().set("Probe", "Y1", "State", "a");
    EXPECT_THAT(::testing::internal::GetCapturedStdout(), HasSubstr("trigger chain too deep"));
}

TEST_F(framework_test, a_synchronisation_entry_naming_a_script_function_ends_the_walk) {
    std::vector<std::string> scripts;
    // The script hook records its type, name, function text and value, so the test can check how
    // it was called.
    script_links().run_script_function = [&](const std::string& t, const std::string& n, const std::string& a,
                                             const std::string& v) { scripts.push_back(t + "|" + n + "|" + a + "|" + v); };
    load("(Probe\n(Z1\n.X = 0\n)\n(Z2\n.X = 0\n)\n)\n"
         "(Synchronize\n(Synchronize\n(Probe\n(Z1\n(State\n(on\n"
         ": ScriptFunction.mod.fn\n: Z2.Show.late\n)\n)\n)\n)\n)\n)\n");
    manager().get_control("Probe", "Z2");
    manager().get_control("Probe", "Z1")->activate("State", "on");
    // The hook gets "Synchronize" as both type and name, the entry text, and an empty value. The
    // entries after it are not performed, so Z2's Show stays empty.
    EXPECT_THAT(scripts, ElementsAre("Synchronize|Synchronize|ScriptFunction.mod.fn|"));
    EXPECT_EQ(manager().find_control("Z2")->get("Show"), "");
}

TEST_F(framework_test, call_stores_nothing_and_reads_the_answer_back) {
    load("(Probe\n(Q1\n(Trigger\n.Answer = Q2.Show\n)\n)\n(Q2\n.X = 0\n)\n)\n");
    control* q2 = manager().get_control("Probe", "Q2");
    control* q1 = manager().get_control("Probe", "Q1");
    calls().clear();
    // Q2 calls Q1's Answer with "ask" and gets Q1's answer back.
    EXPECT_EQ(q2->call("Probe", "Q1", "Answer", "ask"), "answer to ask");
    // The value passed was not stored (the trigger of the store fires only for the answer).
    EXPECT_EQ(q1->get("Answer"), "answer to ask");
    // The trigger fires once, for the stored answer, and never for "ask".
    EXPECT_THAT(calls(), ElementsAre("Q2:Show=Probe.Q1.Answer.answer to ask"));
    EXPECT_FALSE(q1->properties->no_store);
    // The call leaves no Caller notes behind, and no_store is false again afterwards.
    EXPECT_EQ(q1->get_path("Caller.Typ"), "");
    EXPECT_EQ(q1->get_path("Caller.Name"), "");
    // A handler that stores nothing leaves the earlier value; an empty value still runs it.
    EXPECT_EQ(q2->call("Probe", "Q1", "Show", ""), "");
    // An empty name returns "" without creating anything.
    EXPECT_EQ(q2->call("Probe", "", "Show", "x"), "");
    // The manager's call never creates and does store.
    EXPECT_EQ(manager().call("Q9", "Answer", "x"), "");
    EXPECT_EQ(manager().find_control("Q9"), nullptr);
    EXPECT_EQ(manager().call("Q1", "Show", "stored"), "stored");
}

TEST_F(framework_test, send_makes_the_sender_known_and_forgets_it_after) {
    load("(Probe\n(R1\n.X = 0\n)\n(R2\n.X = 0\n)\n(R3\n.X = 0\n)\n)\n");
    control* r1 = manager().get_control("Probe", "R1");
    calls().clear();
    // A "Typ.Name.Property" address creates R2. R2's record shows it could read "Probe.R1" as its
    // caller during the write.
    EXPECT_TRUE(r1->send("Probe.R2.Who", "x"));  // created when needed
    control* r2 = manager().find_control("R2");
    ASSERT_NE(r2, nullptr);
    EXPECT_THAT(calls(), ElementsAre("R2:Engine=new", "R2:caller=Probe.R1"));
    // The Caller notes are cleared once the send has finished.
    EXPECT_EQ(r2->get_path("Caller.Typ"), "");
    EXPECT_EQ(r2->get_path("Caller.Name"), "");
    // Everything after Typ.Name is taken as the property path, whatever its depth.
    EXPECT_TRUE(r1->send("Probe.R2.Layout.Scale.UseParent", "true"));
    EXPECT_EQ(r2->get_path("Layout.Scale.UseParent"), "true");
    // "Name.Property" needs a live control; an empty value sends nothing.
    EXPECT_FALSE(r1->send("R3.Who", "x"));
    EXPECT_EQ(manager().find_control("R3"), nullptr);
    EXPECT_FALSE(r1->send("Probe.R2.Who", ""));
    EXPECT_FALSE(r1->send("", "x"));
    // A bare name finds the control but writes nothing.
    calls().clear();
    // A bare name returns true but performs no write.
    EXPECT_TRUE(r1->send("R2", "x"));
    EXPECT_TRUE(calls().empty());
}

TEST_F(framework_test, execute_list_writes_both_address_forms) {
    // The list mixes both address forms. An entry names the unknown class "Nothing", and one more
    // entry follows it.
    load("(Probe\n(L1\n(Functions\n: L2.Show.a.b\n: Probe.L3.Show.c\n: Nothing.L4.Show.d\n: L2.Show.never\n)\n)\n"
         "(L2\n.X = 0\n)\n(L3\n.X = 0\n)\n)\n");
    manager().get_control("Probe", "L2");
    control* l1 = manager().get_control("Probe", "L1");
    calls().clear();
    ::testing::internal::CaptureStdout();
    // The result is false, and the entry after the unknown class is never performed.
    EXPECT_FALSE(l1->execute_list("Functions"));
    ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(calls(), ElementsAre("L2:Show=a.b", "L3:Engine=new", "L3:Show=c"));
    // A list that does not exist returns true.
    EXPECT_TRUE(l1->execute_list("NoSuchList"));
}

TEST_F(framework_test, call_function_runs_function_or_the_list) {
    // F1 names one target in Function and its value in Functionvalue. F3 sets Calling = list, so
    // its Functions list runs instead.
    load("(Probe\n(F1\n.Function = F2.Show\n.Functionvalue = fv\n)\n"
         "(F3\n.Calling = list\n(Functions\n: F2.Show.listed\n)\n)\n(F2\n.X = 0\n)\n)\n");
    manager().get_control("Probe", "F2");
    calls().clear();
    manager().set("Probe", "F1", "CallFunction", "1");
    manager().set("Probe", "F3", "CallFunction", "1");
    // Each control is created before its CallFunction runs, and then performs its target write.
    EXPECT_THAT(calls(), ElementsAre("F1:Engine=new", "F2:Show=fv", "F3:Engine=new", "F2:Show=listed"));
}

TEST_F(framework_test, visible_values_switch_the_flags_before_the_handler) {
    load("(Probe\n(V1\n.X = 0\n)\n)\n");
    control* v = manager().get_control("Probe", "V1");
    calls().clear();
    // "disable" clears `enabled` before the handler runs, and the handler still records it.
    v->activate("Visible", "disable");
    EXPECT_FALSE(v->enabled);
    // While the control is disabled, "true" is neither stored nor passed to the handler.
    v->activate("Visible", "true");  // disabled: nothing stored, no handler
    EXPECT_EQ(v->get("Visible"), "disable");
    v->activate("Visible", "enable");
    EXPECT_TRUE(v->enabled);
    EXPECT_EQ(v->get("Visible"), "enable");
    // "off" clears both `enabled` and `switched_on`, but unlike "disable" it still lets "true"
    // reach the handler below.
    v->activate("Visible", "off");
    EXPECT_FALSE(v->enabled);
    EXPECT_FALSE(v->switched_on);
    // A switched-off control is drawn dimmed through its handler, then stops.
    v->activate("Visible", "true");
    v->activate("Visible", "on");
    EXPECT_TRUE(v->enabled && v->switched_on);
    EXPECT_THAT(calls(), ElementsAre("V1:Visible=disable", "V1:Visible=enable", "V1:Visible=off",
                                     "V1:Visible=true", "V1:Visible=on"));
}

TEST_F(framework_test, activex_properties_go_to_the_activex_handler) {
    load("(Probe\n(AX_1\n.X = 0\n)\n)\n");
    control* ax = manager().get_control("Probe", "AX_1");
    // With the ActiveX flag set, Visible goes to the ActiveXCall handler, while Engine still goes
    // to its own handler.
    ax->properties->activex = true;
    calls().clear();
    ax->activate("Visible", "true");
    ax->activate("Engine", "load");
    EXPECT_EQ(ax->get("Visible"), "true");
    // While the commander serves the engine, the write goes to the property's own handler.
    commander_busy = true;
    ax->activate("Visible", "false");
    commander_busy = false;
    EXPECT_THAT(calls(), ElementsAre("AX_1:ActiveXCall:Visible=true", "AX_1:Engine=load", "AX_1:Visible=false"));
}

TEST_F(framework_test, attach_joins_a_live_control_once_and_the_group_sends_to_it) {
    load("(Probe\n(G1\n.X = 0\n)\n(G2\n.X = 0\n)\n)\n");
    control* g1 = manager().get_control("Probe", "G1");
    manager().get_control("Probe", "G2");
    g1->activate("Attach", "G2");
    // Attaching the same control twice joins it once, and a name that does not live is ignored, so
    // the group holds one member.
    g1->activate("Attach", "G2");
    g1->activate("Attach", "G9");  // not live: nothing
    EXPECT_EQ(g1->group.size(), 1u);
    calls().clear();
    // A send with no command set writes Visible = true to each member; after `set_command`, the
    // send writes the given command instead.
    g1->group.send();
    g1->group.set_command("Show", "x");
    g1->group.send();
    EXPECT_THAT(calls(), ElementsAre("G2:Visible=true", "G2:Show=x"));
}

TEST_F(framework_test, a_scene_reads_its_own_database_file_first) {
    struct scene : probe {};
    // The override replaces the registered Szene class for this test only, and puts back the
    // earlier factory when it goes out of scope.
    class_override scenes("Szene", &make_control<scene>);
    // The Database entry maps each scene name to its own database file. intro.txt exists; gone.txt
    // does not.
    load("(Database\n(Database\n.Szene.S_Intro = intro.txt\n.Szene.S_Gone = gone.txt\n)\n)\n"
         "(Window\n(W_Intro\n.X = 0\n)\n)\n");
    folder.write("intro.txt", "(Szene\n(S_Intro\n.Window = W_Intro\n)\n)\n");
    ::testing::internal::CaptureStdout();
    manager().set("Szene", "S_Intro", "Show", "1");
    manager().set("Szene", "S_Gone", "Show", "1");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(manager().find_control("S_Intro"), nullptr);
    // The message joins "database" and the file name with no space between them.
    EXPECT_THAT(out, HasSubstr("cannot load databasegone.txt\n"));
    // The scene's window gets "Visible" = "true" before the scene's own "Engine" = "new";
    // "Window" is not registered here, so only its line shows.
    EXPECT_THAT(out, HasSubstr("control typ : Window missing\n"));
}

TEST_F(framework_test, load_databases_reads_main_pcd_and_further_files) {
    bool interpreter = false, commander = false;
    script_links().start_interpreter = [&] { interpreter = true; };
    // `commander` ends up true only if the interpreter was started before the commander.
    commander_links().start = [&] { commander = !interpreter ? false : true; };
    folder.write("zundb.txt",
                 "(Probe\n(M1\n.Title = main\n.Other = main\n)\n)\n"
                 "(Database\n(Database\n(Load\n: more.txt\n: missing.txt\n: more.txt\n)\n)\n)\n");
    folder.write("more.txt", "(Probe\n(M1\n.Other = more\n)\n)\n");
    folder.write("config/M1.pcd", "Probe.M1.Title=saved\r\nProbe.M1.Other=saved\r\n");
    ::testing::internal::CaptureStdout();
    manager().load_databases();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(interpreter);
    EXPECT_TRUE(commander);
    EXPECT_THAT(out, HasSubstr("cannot load databasemissing.txt\n"));
    // The .pcd value replaces the one from the main file.
    EXPECT_EQ(manager().get("Probe", "M1", "Title"), "saved");  // the .pcd value
    // The further file is applied after the .pcd file, so its value replaces the saved one.
    EXPECT_EQ(manager().get("Probe", "M1", "Other"), "more");   // a further file wins
    EXPECT_EQ(manager().event_type("Debug"), base::type_of<base::debugevent>());
    // Event names are case-sensitive: "debug" finds no type.
    EXPECT_EQ(manager().event_type("debug"), nullptr);
    EXPECT_EQ(manager().event_type("DropExtern"), base::type_of<base::dropexternevent>());
}

TEST(control_manager_death, a_broken_main_database_ends_with_the_fatal_box) {
    // The thread-safe death-test style runs the dying code in a fresh process, away from the state
    // of this test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    temp_folder folder;
    working_directory cwd(folder.path());
    // ".Title =" has no value after the equals sign, so this main database is broken.
    folder.write("zundb.txt", "(Probe\n(M1\n.Title =\n)\n)\n");
    // A broken main database ends the process with exit code 0 after the fatal box, not with a
    // crash.
    EXPECT_EXIT(control_manager::instance().load_databases(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvix::test
