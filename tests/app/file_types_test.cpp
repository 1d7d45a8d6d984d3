/*
 * Checks the Windows file-type links against a registry kept under the fixture's folder. It covers
 * the program's type entries, saving and restoring an extension's earlier default, the live
 * options control that decides a link, the browser helper keys for playlists, and whole-tree
 * removal. options() loads a script whose toggle lines register_file_type reads. Values are read
 * back through registry_key, with "<absent>" for a missing one.
 */
#include "app/file_types.h"

#include <gtest/gtest.h>

#include "app/registry_key.h"
#include "core/process_values.h"
#include "tests/framework/framework_fixture.h"

namespace orvix {
namespace {

using platform::registry_root;

class file_types : public test::framework_test {
protected:
    void SetUp() override {
        framework_test::SetUp();
        // Each test gets its own registry under the temporary folder; TearDown clears the setting
        // before the framework's own teardown.
        platform::set_registry_folder((folder.path() / "registry").string());
        // The browser-helper test expects this exact path as the viewer and as a trusted
        // application.
        program_path = "C:\\opt\\orvix\\orvix";
    }
    void TearDown() override {
        platform::set_registry_folder("");
        program_path.clear();
        framework_test::TearDown();
    }
    // A live "PY_Options" holding the given option lines.
    void options(const std::string& lines) {
        load("(Script\n(PY_Options\n" + lines + ")\n)\n");
        // Stops the test at once if the load made no control, since without a live one
        // register_file_type changes nothing.
        ASSERT_NE(manager().get_control("Script", "PY_Options"), nullptr);
    }
    std::string text(registry_root root, const std::string& key, const std::string& name) {
        registry_value v;
        // A missing value reads as "<absent>", so tests can tell it from an empty string.
        return registry_key(root).read(key, name, v) ? v.text() : "<absent>";
    }
    std::string classes(const std::string& key, const std::string& name = "") {
        return text(registry_root::classes_root, key, name);
    }

    test::class_override scripts{"Script", &make_control<test::probe>};
    registry_key hkcr{registry_root::classes_root};
    registry_key hkcu{registry_root::current_user};
};

TEST_F(file_types, progids_name_the_program) {
    register_progids("ORVIX", "C:\\p\\orvix");
    for (std::string type : {"ORVIX.File", "ORVIX.Stream"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(classes(type), "Ombrel ORVIX Mediafile");
        EXPECT_EQ(classes(type + "\\DefaultIcon"), "C:\\p\\orvix");
        EXPECT_EQ(classes(type + "\\shell\\open\\command"), "\"C:\\p\\orvix\" \"%1\"");
    }
}

TEST_F(file_types, first_link_saves_the_old_association_once_and_unlinking_restores_it) {
    registry_value old;
    old.set_string("%SystemRoot%\\player.exe", true);  // its type must survive
    // Stands for another program's default, which the first link must save and the unlink must put
    // back.
    hkcr.write(".mp3", "", old);
    options(".Option.Toggle.LinkMP3 = true\n");
    register_file_type("ORVIX", "Option.Toggle.LinkMP3", "MP3");
    EXPECT_EQ(classes(".mp3"), "ORVIX.File");
    registry_value saved;
    // The first link keeps the earlier default under ORVIXUnRegister, byte for byte.
    ASSERT_TRUE(hkcr.read(".mp3", "ORVIXUnRegister", saved));
    EXPECT_EQ(saved.data(), old.data());

    link_extension("ORVIX", ".mp3", true);  // a second link leaves the saved value alone
    ASSERT_TRUE(hkcr.read(".mp3", "ORVIXUnRegister", saved));
    EXPECT_EQ(saved.data(), old.data());

    link_extension("ORVIX", ".mp3", false);
    registry_value restored;
    ASSERT_TRUE(hkcr.read(".mp3", "", restored));
    EXPECT_EQ(restored.data(), old.data());
    // Restoring also deletes the saved value, so a second unlink has nothing to restore.
    EXPECT_EQ(classes(".mp3", "ORVIXUnRegister"), "<absent>");

    link_extension("ORVIX", ".mp3", false);  // nothing saved any more
    // With nothing saved, unlinking sets SoundRec as the default.
    EXPECT_EQ(classes(".mp3"), "SoundRec");
}

TEST_F(file_types, only_exact_true_or_false_on_a_live_options_control_changes_a_link) {
    struct row {
        const char* value;
        const char* expected;
    } rows[] = {{"true", "ORVIX.File"}, {"false", "SoundRec"}, {"True", "<absent>"}, {"", "<absent>"}};
    register_file_type("ORVIX", "Option.Toggle.LinkWAV", "wav");  // no live options control
    EXPECT_EQ(classes(".wav"), "<absent>");
    options(".Option.Toggle.LinkWAV = x\n");
    control* o = manager().find_control("PY_Options");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        // Each row starts without a .wav key, so "<absent>" means that row's value wrote nothing.
        hkcr.remove(".wav");
        o->set_path("Option.Toggle.LinkWAV", std::string(r.value));
        register_file_type("ORVIX", "Option.Toggle.LinkWAV", "wav");
        EXPECT_EQ(classes(".wav"), r.expected);
    }
}

TEST_F(file_types, playlists_link_to_the_stream_type_and_register_the_browser_helper) {
    link_extension("ORVIX", ".m3u", true);  // no browser: no browser keys
    EXPECT_EQ(classes(".m3u"), "ORVIX.Stream");
    registry_value flags;
    ASSERT_TRUE(hkcr.read("ORVIX.Stream", "EditFlags", flags));
    EXPECT_EQ(flags.type(), platform::reg_binary);
    // The embedded zeros need the explicit length of 4, or the string would end at the first byte.
    EXPECT_EQ(flags.data().bytes, std::string("\0\0\1\0", 4));
    const std::string nav = "Software\\Netscape\\Netscape Navigator";
    EXPECT_FALSE(platform::registry_open_key(registry_root::current_user, nav + "\\Suffixes"));

    hkcu.write_string(nav + "\\Viewers", "", "");
    hkcu.write_string(nav + "\\Viewers", "audio/x-mpegurl", "C:\\other\\player.exe");
    // Once a Viewers key exists, even an unlink sets up the helper. The earlier viewer goes into
    // the stream type's save value, and the program path becomes the viewer and a trusted
    // application.
    link_extension("ORVIX", ".m3u", false);
    EXPECT_EQ(text(registry_root::current_user, nav + "\\Suffixes", "audio/x-mpegurl"), "m3u");
    EXPECT_EQ(text(registry_root::current_user, nav + "\\Viewers", "audio/x-mpegurl"), program_path);
    EXPECT_EQ(text(registry_root::current_user, nav + "\\User Trusted External Applications", program_path), "Yes");
    EXPECT_EQ(classes("ORVIX.Stream", "NetscapeSave"), "C:\\other\\player.exe");
    EXPECT_EQ(classes("ORVIX.Stream", "NetscapeCheck"), program_path);
}

TEST_F(file_types, removing_a_key_without_a_name_removes_the_whole_tree) {
    hkcr.write_string("Top\\A\\B", "x", "1");
    hkcr.write_string("Top\\C", "", "2");
    // A key given without a value name is removed together with all its subkeys.
    EXPECT_TRUE(hkcr.remove("Top"));
    EXPECT_FALSE(platform::registry_open_key(registry_root::classes_root, "Top"));
    EXPECT_FALSE(platform::registry_open_key(registry_root::classes_root, "Top\\A\\B"));
}

}  // namespace
}  // namespace orvix
