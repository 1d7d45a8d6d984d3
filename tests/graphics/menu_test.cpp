// The "Menu" control class (which commands a caller's selection enables) and the command
// list model that shows the enabled commands of a Menu.
#include <gmock/gmock.h>

#include <sstream>

#include "graphics/menu_control.h"
#include "models/command_list_model.h"
#include "tests/framework/framework_fixture.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// --- the command list model --------------------------------------------------------------

// "Commands" with Open (enable), Delete (disable), Rename (no Status), Play (enable),
// Stop (Enable, wrong case).
std::unique_ptr<data_node> menu_entry() {
    auto entry = std::make_unique<data_node>("M_Test");
    entry->set_value("View", "PopUp.PU_Test");
    entry->set_value("Commands.Open.Status", "enable");
    entry->set_value("Commands.Open.Text", "Open file");
    entry->set_value("Commands.Open.Icon", "BM_Open");
    entry->set_value("Commands.Open.Function.Deep", "deep value");
    entry->set_value("Commands.Delete.Status", "disable");
    entry->set_value("Commands.Delete.Text", "Delete");
    entry->set_value("Commands.Rename.Text", "Rename");
    entry->set_value("Commands.Play.Status", "enable");
    entry->set_value("Commands.Stop.Status", "Enable");
    return entry;
}

TEST(command_list_model, lists_exactly_the_enabled_commands_in_their_order) {
    auto entry = menu_entry();
    command_list_model m(entry.get());
    EXPECT_EQ(m.count(), 2);
    EXPECT_THAT(m.enabled, ElementsAre(0, 3));
    std::vector<std::string> walked;
    for (m.first(); !m.at_end(); m.next()) walked.push_back(m.get("Name") + "|" + m.text() + "|" + m.icon());
    // Play has no "Text": its row is empty, not skipped.
    EXPECT_THAT(walked, ElementsAre("Open|Open file|BM_Open", "Play||"));
    EXPECT_EQ(m.level(), 0);
    m.first();
    EXPECT_EQ(m.get("Function.Deep"), "deep value");
    EXPECT_EQ(m.get("Missing"), "");
    m.set("Text", "changed");
    EXPECT_EQ(m.text(), "Open file");
    EXPECT_EQ(entry->find("Commands.Open.Text")->value, "Open file");
    EXPECT_EQ(entry->find("Commands.Open.Text")->children().size(), 0u);
}

TEST(command_list_model, a_cursor_off_the_list_reads_blanks) {
    auto entry = menu_entry();
    command_list_model m(entry.get());
    struct row {
        const char* text;
        std::int32_t cursor;  // after go_to_text, starting from entry 0
        const char* name;
    };
    const row rows[] = {
        {"1", 1, "Play"}, {" 1 apples", 1, "Play"}, {"", 0, "Open"}, {"x", 0, "Open"},
        {"-1", -1, ""},   {"2", 2, ""},             {"99999999999", INT32_MAX, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        m.first();
        EXPECT_TRUE(m.go_to_text(r.text));
        EXPECT_EQ(m.cursor, r.cursor);
        EXPECT_EQ(m.get("Name"), r.name);
        EXPECT_EQ(m.at_end(), r.cursor >= 2);
    }
    // Moving on past the end is not bounded; reads stay blank.
    m.go_to(1);
    m.next();
    m.next();
    EXPECT_EQ(m.cursor, 3);
    EXPECT_EQ(m.text(), "");
    // A negative index through the interface stands before the first entry.
    EXPECT_TRUE(m.go_to(static_cast<std::uint32_t>(-2)));
    EXPECT_EQ(m.cursor, -2);
    EXPECT_FALSE(m.at_end());
    EXPECT_EQ(m.icon(), "");
}

TEST(command_list_model, a_menu_without_commands_is_empty) {
    data_node bare("M_Bare");
    bare.set_value("View", "PopUp.PU_Test");
    command_list_model m(&bare);
    EXPECT_EQ(m.count(), 0);
    EXPECT_EQ(m.commands, nullptr);
    m.first();
    EXPECT_TRUE(m.at_end());
    EXPECT_EQ(m.text(), "");
    // The list is fixed when made: a later change of a "Status" does not show.
    auto entry = menu_entry();
    command_list_model fixed(entry.get());
    entry->set_value("Commands.Delete.Status", "enable");
    EXPECT_EQ(fixed.count(), 2);
    // Commands that disappear from the entry read as blanks.
    entry->find("Commands")->clear();
    fixed.first();
    EXPECT_EQ(fixed.get("Name"), "");
}

// --- the Menu control -----------------------------------------------------------------------

// A caller with a selection: "DragDrop" = "Count" answers the number of items of its
// "Items" list; "DragDrop" = "A.k" answers item k of its list property A.
class selecting_caller : public probe {
public:
    selecting_caller() { bind("DragDrop", &selecting_caller::answer_drag); }
    bool answer_drag(const std::string& property, const std::string& value) {
        log().push_back(name + ":DragDrop=" + value);
        std::string attribute, index;
        if (value == "Count") {
            set(property, std::to_string(get_list("Items").size()));
        } else if (split_name_property(value, attribute, index)) {
            const auto items = get_list(attribute);
            const auto k = static_cast<std::size_t>(decimal_value(index));
            set(property, k < items.size() ? items[k] : std::string());
        }
        return true;
    }
};

// Menu M_Files: Default groups per mode, attribute groups in "List" and "Single".
const char* const menu_skin =
    "(Menu\n(M_Files\n.View = PopUp.PU_Files\n"
    "(Commands\n(Open\n.Status = enable\n.Text = Open\n)\n(Copy\n.Text = Copy\n)\n(Delete\n.Text = Delete\n)\n"
    "(Play\n.Text = Play\n)\n(Queue\n.Text = Queue\n)\n(Rename\n.Status = enable\n.Text = Rename\n)\n"
    "(Refresh\n.Text = Refresh\n)\n)\n"
    "(Selection\n"
    "(Zero\n(Default\n: Refresh\n)\n)\n"
    "(Single\n(Default\n: Rename\n)\n(Kinds\n.Folder = Open\n)\n)\n"
    "(List\n(Default\n: Copy\n: Delete\n)\n(Kinds\n.Folder = Open\n(File\n: Play\n: Queue\n)\n)\n"
    "(More\n.Song = Burn\n)\n)\n"
    ")\n"
    "(DragDrop\n(Menu\n.Allow = all\n(Attribute\n.L_Songs = Kind\n.Default = Type\n)\n)\n)\n"
    "(Trigger\n.Commands_Open_Status = P_Watch.Show\n)\n"
    ")\n)\n"
    "(Caller\n"
    "(L_Songs\n(Items\n: a\n: b\n)\n(Kind\n: Folder\n: File\n)\n"
    "(Menus\n.Open = 1\n.Copy = 1\n.Delete = 1\n.Play = 1\n.Queue = 1\n.Rename = 1\n.Refresh = 1\n.Burn = 1\n)\n)\n"
    "(L_Other\n(Items\n: a\n)\n(Type\n: folder\n)\n(Menus\n.Open = 1\n.Rename = 1\n.Refresh = 1\n)\n)\n"
    ")\n"
    "(Probe\n(P_Watch\n.X = 0\n)\n)\n";

class menu_test : public framework_test {
protected:
    void SetUp() override {
        framework_test::SetUp();
        load(menu_skin);
        manager().get_control("Probe", "P_Watch");
        manager().get_control("Caller", "L_Songs");
        manager().get_control("Caller", "L_Other");
        calls().clear();
    }
    Menu& menu() { return *dynamic_cast<Menu*>(manager().get_control("Menu", "M_Files")); }
    // The commands whose "Status" is "enable", in entry order.
    std::vector<std::string> enabled() {
        std::vector<std::string> out;
        for (const auto& c : menu().entry->find("Commands")->children())
            if (const data_node* s = c->child("Status"); s && s->value == "enable") out.push_back(c->name);
        return out;
    }

    class_override caller_class{"Caller", &make_control<selecting_caller>};
    class_override probe_class{"Probe", &make_control<probe>};
};

TEST_F(menu_test, the_caller_selection_picks_the_mode_and_the_rules) {
    struct row {
        const char* case_name;
        const char* items;  // the caller's selection: its "Kind" answers
        std::vector<std::string> enabled;
    };
    const row rows[] = {
        {"two items: List, Default keys and both attributes", "Folder File",
         {"Open", "Copy", "Delete", "Play", "Queue"}},
        {"one item: Single", "Folder", {"Open", "Rename"}},
        {"no item: Zero", "", {"Refresh"}},
        {"attributes compare with case", "folder File", {"Copy", "Delete", "Play", "Queue"}},
        {"empty answers are skipped", "Folder -", {"Open", "Rename"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.case_name);
        // The caller's selection, one "Items" entry and one "Kind" answer per word.
        data_node* songs = manager().database().root()->find("Caller.L_Songs");
        songs->find("Items")->clear();
        songs->find("Kind")->clear();
        std::istringstream words(r.items);
        int k = 0;
        for (std::string w; words >> w; ++k) {
            const std::string item = std::to_string(10000000 + k);
            songs->set_value("Items." + item, "x");
            songs->set_value("Kind." + item, w == "-" ? "" : w);
        }
        menu().activate("Selection", "L_Songs");
        EXPECT_EQ(enabled(), r.enabled);
        EXPECT_EQ(menu().menu_caller, manager().find_control("L_Songs"));
    }
    // Every command got a "Status"; a key offered without a "Commands" entry was not asked
    // for (the List rule "Song" matched no item).
    for (const auto& c : menu().entry->find("Commands")->children()) EXPECT_NE(c->child("Status"), nullptr) << c->name;
    EXPECT_EQ(menu().entry->find("Commands.Burn"), nullptr);
}

TEST_F(menu_test, the_caller_is_asked_with_its_own_attribute_or_the_default) {
    menu().activate("Selection", "L_Songs");
    EXPECT_THAT(calls(), ElementsAre("L_Songs:DragDrop=Count", "L_Songs:DragDrop=Kind.0", "L_Songs:DragDrop=Kind.1",
                                     "P_Watch:Show=Menu.M_Files.Commands.Open.Status.enable"));
    calls().clear();
    // L_Other has no attribute entry of its own: "Type"; its answer "folder" matches no rule.
    menu().activate("Selection", "L_Other");
    EXPECT_THAT(calls(), ElementsAre("L_Other:DragDrop=Count", "L_Other:DragDrop=Type.0"));
    EXPECT_THAT(enabled(), ElementsAre("Rename"));
}

TEST_F(menu_test, only_commands_that_the_caller_supports_are_enabled) {
    // L_Other supports Open, Rename, Refresh only; as a List caller the Default keys Copy
    // and Delete are offered but not supported.
    load("(Caller\n(L_Other\n(Items\n: a\n: b\n)\n(Type\n: Folder\n: File\n)\n)\n)\n", "other.db");
    menu().activate("Selection", "L_Other");
    EXPECT_THAT(enabled(), ElementsAre("Open"));
}

TEST_F(menu_test, a_caller_not_admitted_gives_mode_zero) {
    data_node* allow = menu().entry->find("DragDrop.Menu.Allow");
    allow->value.clear();
    allow->set_value("00000001", "L_Other");
    menu().activate("Selection", "L_Songs");
    EXPECT_THAT(enabled(), ElementsAre("Refresh"));
    EXPECT_THAT(calls(), IsEmpty());  // nothing asked of a caller that is not admitted
}

TEST_F(menu_test, an_unknown_caller_changes_nothing) {
    menu().activate("Selection", "L_Songs");
    const auto before = enabled();
    calls().clear();
    Menu& m = menu();
    EXPECT_FALSE(m.Selection("Selection", "L_Nobody"));
    EXPECT_EQ(m.menu_caller, nullptr);
    EXPECT_EQ(enabled(), before);
    EXPECT_EQ(manager().find_control("L_Nobody"), nullptr);
    EXPECT_THAT(calls(), IsEmpty());
}

TEST_F(menu_test, a_missing_mode_node_leaves_everything_disabled) {
    manager().database().root()->find("Menu.M_Files.Selection")->clear();
    menu().activate("Selection", "L_Songs");
    EXPECT_THAT(enabled(), IsEmpty());
    // Disabling fires no trigger.
    EXPECT_THAT(calls(), ElementsAre("L_Songs:DragDrop=Count", "L_Songs:DragDrop=Kind.0", "L_Songs:DragDrop=Kind.1"));
}

TEST_F(menu_test, an_offered_key_without_a_command_gets_a_status_only) {
    load("(Menu\n(M_Bare\n.View = PopUp.PU_Files\n(Selection\n(Zero\n(Default\n: Eject\n)\n)\n)\n)\n)\n"
         "(Caller\n(L_Empty\n(Menus\n.Eject = 1\n)\n)\n)\n",
         "eject.db");
    manager().get_control("Caller", "L_Empty");
    control* bare = manager().get_control("Menu", "M_Bare");
    EXPECT_TRUE(bare->properties->find("Selection"));
    bare->activate("Selection", "L_Empty");
    const data_node* eject = bare->entry->find("Commands.Eject");
    ASSERT_NE(eject, nullptr);
    ASSERT_EQ(eject->children().size(), 1u);
    EXPECT_EQ(eject->children()[0]->name, "Status");
    EXPECT_EQ(eject->children()[0]->value, "enable");
    command_list_model m(bare->entry);
    ASSERT_EQ(m.count(), 1);
    m.first();
    EXPECT_EQ(m.get("Name"), "Eject");
    EXPECT_EQ(m.text(), "");
}

}  // namespace
}  // namespace orvix::test
