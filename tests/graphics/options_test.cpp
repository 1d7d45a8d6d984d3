// The "Options" control class: its options file, its actions and the controls bound to it.
#include "graphics/options_control.h"

#include <filesystem>
#include <optional>

#include "platform/settings_trouble.h"
#include "tests/framework/framework_fixture.h"
#include "tests/graphics/options_fuzz.h"

namespace orvix::test {
namespace {

// "Mode" is a choice shown on the probes P_A and P_B; "Sw" a switch shown on P_Sw; "Keep"
// has no default; "Bare" has no type.
const char* const skin =
    "(Options\n(O_Test\n.File = options.txt\n(Option\n"
    "(Mode\n.Typ = Choices\n.Value = A\n"
    "(Choices\n.A = Probe.P_A\n.B = Probe.P_B\n.C = false\n)\n"
    "(Control\n.Call = Show.Value\n.Set = Show.Aktiv\n.Reset = Show.Passiv\n)\n"
    "(List\n.0 = first\n.1 = second\n)\n"
    "(x\n(List\n.2 = deep\n)\n)\n)\n"
    "(Sw\n.Typ = OnOff\n.Value = On\n"
    "(OnOff\n.On = Probe.P_Sw.Show\n.Off = Probe.P_Sw.Show\n)\n"
    "(Control\n.On = lit\n.Off = dark\n.Call = Probe.P_Call.Show\n)\n)\n"
    "(Keep\n.Typ = Free\n.Value = k\n.NoDefault = yes\n)\n"
    "(Bare\n.Value = b\n)\n"
    ")\n)\n)\n"
    "(Probe\n(P_A\n.X = 0\n)\n(P_B\n.X = 0\n)\n(P_Sw\n.X = 0\n)\n(P_Call\n.X = 0\n)\n(P_Text\n.X = 0\n)\n)\n"
    "(Texte\n(T_Texte\n(Volume\n.Text = Volume %s\n)\n)\n)\n";

class options_test : public framework_test {
protected:
    // Loads the skin, writes the options file when given, and creates the control.
    Options& open(const std::optional<std::string>& file = std::nullopt, const std::string& more = "") {
        load(skin + more);
        if (file) folder.write("options.txt", *file);
        for (const char* p : {"P_A", "P_B", "P_Sw", "P_Call", "P_Text"}) manager().get_control("Probe", p);
        calls().clear();
        auto* c = dynamic_cast<Options*>(manager().get_control("Options", "O_Test"));
        EXPECT_NE(c, nullptr);
        return *c;
    }
    std::string value(const std::string& option) {
        return manager().get("Options", "O_Test", "Option." + option + ".Value");
    }
    std::string file() { return read_file(folder.path() / "options.txt"); }
    bool run(Options& o, const std::string& action, const std::string& v) {
        action_handler h = o.properties->find(action);
        return (o.*h)(action, v);
    }

    class_override probe_class{"Probe", &make_control<probe>};
    class_override texte_class{"Texte", &make_control<control>};
};

TEST_F(options_test, a_missing_file_is_made_from_the_database_and_read_back) {
    Options& o = open();
    EXPECT_EQ(file(), "Option.Bare.Value=b\r\nOption.Keep.Value=k\r\nOption.Mode.Value=A\r\nOption.Sw.Value=On\r\n");
    EXPECT_EQ(o.defaults.count("Keep"), 0u);
    EXPECT_EQ(o.defaults.at("Mode"), "A");
    EXPECT_TRUE(calls().empty());  // adjust mode is off
}

TEST_F(options_test, each_ended_option_line_is_split_at_its_first_equals) {
    using namespace std::string_literals;
    open(
        "Option.Mode.Value=B=C\r\n"
        "no equals sign\r\n"
        "Option.Sw.Value=\n"
        "Extra.Deep.Path=7\r\n"
        "File=elsewhere.txt\r\n"
        "..=dots\n"
        "\x01\xFF\0=\r\n"
        "Option.Keep.Value=lost"s);
    EXPECT_EQ(value("Mode"), "B=C");
    EXPECT_EQ(value("Sw"), "");
    // Only option lines are settings: no other value of the control is taken from the file.
    EXPECT_EQ(manager().get("Options", "O_Test", "Extra.Deep.Path"), "");
    EXPECT_EQ(manager().get("Options", "O_Test", "File"), "options.txt");
    EXPECT_EQ(value("Keep"), "k");  // the last line has no line end
}

// A file with a damaged line, or cut to 0 bytes, is kept aside and told once; only its option
// lines stay, in the file and in the options, and a save no longer touches the damaged one.
TEST_F(options_test, a_damaged_file_is_kept_aside_with_its_readable_options) {
    using namespace std::string_literals;
    const std::string good = "Option.Mode.Value=B\r\nOption.Sw.Value=Off\r\n";
    const struct {
        const char* name;
        std::string content;
        const char *mode, *mended;  // the file put in its place; null: none
    } rows[] = {
        {"a damaged line", "Option.Mode.Value=B\r\nno equals sign\r\nOption.Sw.Value=Off\r\n\x01\0=\r\n"s, "B",
         good.c_str()},
        {"lines of junk",
         "Option.Mode.Value=B\r\njunk = 1\r\nOption.Sw.Value=Off\r\nOption..Value=x\r\n"
         "Option.Sw.Typ=Text\r\nOption.Sw.Value\r\n",
         "B", good.c_str()},
        {"0 bytes", "", "A", nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        manager().reset();
        platform::forget_settings_notices();
        std::filesystem::remove(folder.path() / "options.txt.damaged");
        Options& o = open(r.content);
        EXPECT_EQ(value("Mode"), r.mode);
        EXPECT_EQ(read_file(folder.path() / "options.txt.damaged"), r.content);
        if (r.mended) {
            EXPECT_EQ(file(), r.mended);
        } else {
            EXPECT_FALSE(std::filesystem::exists(folder.path() / "options.txt"));
        }
        run(o, "Set", "Mode.C");
        EXPECT_TRUE(run(o, "Save", ""));
        EXPECT_TRUE(run(o, "Load", ""));
        EXPECT_EQ(value("Mode"), "C");
        EXPECT_EQ(read_file(folder.path() / "options.txt.damaged"), r.content);
        const auto notices = platform::take_settings_notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].what, platform::settings_notice::kind::damaged);
    }
}

TEST_F(options_test, load_defaults_resets_all_but_the_options_without_default) {
    Options& o = open("Option.Mode.Value=B\r\nOption.Keep.Value=mine\r\nOption.Sw.Value=Off\r\n");
    EXPECT_EQ(value("Mode"), "B");
    EXPECT_TRUE(run(o, "Load", "Defaults"));
    EXPECT_EQ(value("Mode"), "A");
    EXPECT_EQ(value("Sw"), "On");
    EXPECT_EQ(value("Keep"), "mine");
    EXPECT_EQ(file(), "Option.Bare.Value=b\r\nOption.Keep.Value=mine\r\nOption.Mode.Value=A\r\nOption.Sw.Value=On\r\n");
}

TEST_F(options_test, set_and_list_address_options_by_name) {
    Options& o = open();
    struct row {
        const char* action;
        const char* value;
        bool result;
        const char* option;
        const char* expected;  // the option's value, or "List" for list rows
    };
    const row rows[] = {
        {"Set", "Sw.On", true, "Sw", "Off"},  // a switch toggles whatever is given
        {"Set", "Sw.Off", true, "Sw", "On"},
        {"Set", "Mode.B", true, "Mode", "B"},
        {"Set", "Mode.x.2", true, "Mode", "x.2"},  // the name ends at the first dot
        {"Set", "Mode", false, "Mode", "x.2"},
        {"Set", "Nope.1", false, "Mode", "x.2"},
        {"Set", ".1", false, "Mode", "x.2"},
        {"Set", "Bare.c", false, "Bare", "b"},
        {"List", "Mode.1", true, "", "second"},
        {"List", "Mode.x.2", true, "", "deep"},  // the name ends at the last dot
        {"List", "Mode.7", true, "", ""},
        {"List", "Mode", false, "", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.action) + " " + r.value);
        o.set("List", "stale");
        EXPECT_EQ(run(o, r.action, r.value), r.result);
        if (*r.option) {
            EXPECT_EQ(value(r.option), r.expected);
        } else if (r.result) {
            EXPECT_EQ(o.get("List"), r.expected);
        }
    }
    EXPECT_EQ(manager().get("Options", "O_Test", "Option.Nope.Value"), "");
}

TEST_F(options_test, set_default_returns_to_the_start_value_and_skips_options_without_one) {
    Options& o = open("Option.Mode.Value=B\r\nOption.Keep.Value=mine\r\n");
    EXPECT_TRUE(run(o, "SetDefault", "Keep"));
    EXPECT_EQ(value("Keep"), "mine");
    EXPECT_TRUE(run(o, "SetDefault", "Mode"));
    EXPECT_EQ(value("Mode"), "A");
    EXPECT_TRUE(run(o, "SetDefault", "Unknown"));
    // Set and Value change only the database entry; Save writes the file.
    run(o, "Set", "Mode.C");
    EXPECT_NE(file().find("Mode.Value=B"), std::string::npos);
    EXPECT_TRUE(run(o, "Save", ""));
    EXPECT_NE(file().find("Mode.Value=C"), std::string::npos);
}

TEST_F(options_test, adjust_shows_each_option_on_its_bound_controls) {
    Options& o = open();
    EXPECT_TRUE(run(o, "Adjust", "true"));
    EXPECT_EQ(calls(), (std::vector<std::string>{"P_A:Show=A", "P_A:Show=Aktiv", "P_B:Show=A", "P_B:Show=Passiv",
                                                 "P_Sw:Show=lit", "P_Call:Show=On"}));
    // While adjusting, Set applies the option at once and Value does not.
    calls().clear();
    run(o, "Value", "Mode.B");
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(value("Mode"), "B");
    run(o, "Set", "Sw.x");
    EXPECT_EQ(calls(), (std::vector<std::string>{"P_Sw:Show=dark", "P_Call:Show=Off"}));
    // A read of the file re-applies every option.
    calls().clear();
    run(o, "Load", "");
    EXPECT_EQ(calls().size(), 6u);
    calls().clear();
    run(o, "Adjust", "false");
    run(o, "Set", "Mode.A");
    EXPECT_TRUE(calls().empty());
}

TEST_F(options_test, a_bound_value_can_come_from_the_text_table) {
    const std::string texts =
        "(Options\n(O_Texts\n.File = texts.txt\n(Option\n(Vol\n.Typ = Steps\n.Value = 11\n"
        "(Steps\n.11 = Probe.P_Text\n)\n(Control\n.Set = Show.TextVolume\n.Reset = Show.Text\n.Call = Show.true\n"
        ")\n)\n)\n)\n)\n";
    struct row {
        const char* value;
        std::vector<std::string> calls;
    };
    const row rows[] = {
        {"11", {"P_Text:Show=true", "P_Text:Show=Volume 11"}},
        {"3", {"P_Text:Show=true", "P_Text:Show=Text"}},
    };
    open(std::nullopt, texts);
    auto* o = dynamic_cast<Options*>(manager().get_control("Options", "O_Texts"));
    ASSERT_NE(o, nullptr);
    for (const row& r : rows) {
        SCOPED_TRACE(r.value);
        calls().clear();
        o->set_path("Option.Vol.Value", r.value);
        run(*o, "Adjust", "true");
        EXPECT_EQ(calls(), r.calls);
    }
}

TEST_F(options_test, a_file_that_cannot_be_written_keeps_the_old_one) {
    Options& o = open("Option.Mode.Value=B\r\n");
    // A folder in the file's place cannot be replaced by a file: it stays as it was.
    std::filesystem::rename(folder.path() / "options.txt", folder.path() / "kept.txt");
    std::filesystem::create_directory(folder.path() / "options.txt");
    std::filesystem::rename(folder.path() / "kept.txt", folder.path() / "options.txt" / "kept.txt");
    run(o, "Set", "Mode.C");
    EXPECT_TRUE(run(o, "Save", ""));
    EXPECT_EQ(read_file(folder.path() / "options.txt" / "kept.txt"), "Option.Mode.Value=B\r\n");
    for (const auto& [name, what] : list_tree(folder.path()))
        EXPECT_EQ(name.find(".options.txt."), std::string::npos) << "a temporary was left behind";
    // A file that can be neither read nor made: Load fails and changes nothing.
    o.set("File", "missing/options.txt");
    EXPECT_FALSE(run(o, "Load", ""));
    EXPECT_FALSE(run(o, "Load", "Defaults"));
    o.set("File", "");
    EXPECT_FALSE(run(o, "Load", ""));
    EXPECT_EQ(value("Mode"), "C");  // the defaults reach the entry only through the file
}

// The checked-in fuzz inputs.
TEST_F(options_test, the_options_corpus_reads_safely) {
    int inputs = 0;
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(ORVIX_SOURCE_DIR) /
                                                                "tests/graphics/options_corpus")) {
        SCOPED_TRACE(file.path().filename().string());
        const std::string bytes = read_file(file.path());
        check_options_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}

}  // namespace
}  // namespace orvix::test
