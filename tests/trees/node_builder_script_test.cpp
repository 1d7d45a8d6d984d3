// The script module "enginec_kiv", called from a script as the skin's scripts call it.
#include "app/script_module_kiv.h"

#include <gmock/gmock.h>

#include "framework/class_registry.h"
#include "tests/core/python_fixture.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {
namespace {

// Registers probe_control under the class name "KivHolder", so the skin text loaded in SetUp can
// create the M_Tree control that the calls name.
ORVIX_REGISTER_CONTROL_CLASS("KivHolder", probe_control);

class tree_module_test : public python_test {
protected:
    // A function-local static is initialized once per process, so the module is registered with
    // the bridge only on the first suite setup, however many times this runs.
    static void SetUpTestSuite() {
        python_test::SetUpTestSuite();
        static const bool registered = [] {
            bridge().register_module("enginec_kiv", enginec_kiv_table());
            return true;
        }();
        (void)registered;
    }
    void SetUp() override {
        python_test::SetUp();
        // The skin gives M_Tree a data entry with a "Model" node, which the calls below fill, and
        // an "AudioCD" namespace whose FileFilter lists mp3; the builders get 'AudioCD' as their
        // third argument.
        load("(KivHolder\n(M_Tree\n.X = 0\n(Model\n.Name = Model\n)\n"
             "(Namespace\n(AudioCD\n(FileFilter\n: mp3\n)\n)\n)\n)\n)\n");
        holder = manager().get_control("KivHolder", "M_Tree");
        ASSERT_NE(holder, nullptr);
        // An empty answer from exec is taken to mean the import raised nothing.
        ASSERT_EQ(exec("import enginec_kiv"), "");
    }
    data_node& model() { return *holder->entry->child("Model"); }
    // Native paths: a script may hand them to the builders unchanged.
    std::string native(const std::string& relative) const { return (files.path() / relative).string(); }

    control* holder = nullptr;
    temp_folder files;
};

// Flattens a node and everything below it as name=value(children). For example, node "a" valued
// "1" with one empty child "b" gives "a=1(b=())", so any change to a name, value or structure
// shows in the string.
std::string dump(const data_node& node) {
    std::string out = node.name + "=" + node.value + "(";
    for (const auto& child : node.children()) out += dump(*child);
    return out + ")";
}

TEST_F(tree_module_test, bad_arguments_fail_and_missing_targets_answer_true_without_building) {
    // Creates "Model.empty" with an empty FullPath, so the rows can name an existing node that has
    // nothing to build from.
    model().set_value("empty.FullPath", "");
    const std::string before = dump(model());
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"enginec_kiv.BuildFileSystemNode('M_Tree', 'Model')", "error:TypeError"},
        {"enginec_kiv.BuildFileSystemNode('M_None', 'Model', 'AudioCD')", "'true'"},
        {"enginec_kiv.BuildFileSystemNode('M_Tree', 'Model.empty', 'AudioCD')", "'true'"},
        {"enginec_kiv.BuildPlaylistNode('M_Tree', 'Model.empty', 'AudioCD')", "'true'"},
        {"enginec_kiv.BuildPlaylistNode('M_Tree', 'Model.missing', 'AudioCD', 'extra')", "error:TypeError"},
        {"enginec_kiv.BuildPlaylistNode('M_Tree', 'Model.empty', 'AudioCD', quiet=1)", "'true'"},
        {"enginec_kiv.GetSongLength('a.wav', quiet=1)", "error:TypeError"},
        {"enginec_kiv.GetSongLength(5)", "error:TypeError"},
        {"enginec_kiv.GetSongLength()", "error:TypeError"},
    };
    // Each call, whether it raises or answers 'true', must leave the Model tree exactly as it was.
    for (const auto& [call, answer] : rows) {
        SCOPED_TRACE(call);
        EXPECT_EQ(eval(call), answer);
        EXPECT_EQ(dump(model()), before);
    }
}

TEST_F(tree_module_test, the_build_functions_fill_the_named_nodes) {
    files.write("music/a.mp3", "");
    // The playlist's one entry carries a FADE(2,400) tag in its EXTINF line and a Windows path.
    files.write("music/mix.m3u", "#EXTINF:1,A,FADE(2,400)\nC:\\Music\\b.mp3\n");
    model().set_value("folder.FullPath", native("music"));
    model().set_value("list.FullPath", native("music/mix.m3u"));

    EXPECT_EQ(eval("enginec_kiv.BuildFileSystemNode('M_Tree', 'Model.folder', 'AudioCD')"), "'true'");
    EXPECT_EQ(eval("enginec_kiv.BuildPlaylistNode('M_Tree', 'Model.list', 'AudioCD')"), "'true'");

    ASSERT_NE(model().find("folder.a.MimeType"), nullptr);
    EXPECT_EQ(model().find("folder.a.MimeType")->value, "audio/mp3");
    // The entry at C:\Music\b.mp3 is expected under "music\b_mp3", with its dot turned into an
    // underscore, since find reads dots as separators; the fade tag's second number lands in
    // FadeTime.
    ASSERT_NE(model().find("list.music\\b_mp3.FadeTime"), nullptr);
    EXPECT_EQ(model().find("list.music\\b_mp3.FadeTime")->value, "400");
}

TEST_F(tree_module_test, song_length_is_the_companion_librarys_answer) {
    // The two files differ only in wave_bytes' second argument, which halves the expected length
    // from 1000 to 500.
    files.write("one.wav", wave_bytes(1, 1, 8000, 16, std::string(16000, '\0')));
    files.write("half.wav", wave_bytes(1, 2, 8000, 16, std::string(16000, '\0')));
    const std::vector<std::pair<std::string, std::string>> rows = {
        {native("one.wav"), "1000"}, {native("half.wav"), "500"}, {native("missing.wav"), "0"}};
    // The answers are unquoted, so GetSongLength returns a number, unlike the builders' string
    // 'true'; a missing file gives 0.
    for (const auto& [path, answer] : rows) {
        SCOPED_TRACE(path);
        EXPECT_EQ(eval("enginec_kiv.GetSongLength('" + path + "')"), answer);
    }
}

}  // namespace
}  // namespace orvix::test
