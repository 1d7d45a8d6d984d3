#pragma once
// Shared by the node builder tests: a live model control "M_Tree" whose entry holds the node
// namespace below "Model" and the settings of three namespaces, over drive "C:" mapped onto
// the temporary folder.
#include <string>
#include <vector>

#include "framework/control.h"
#include "tests/trees/tree_model_fixture.h"

namespace orvix::test {

// "AudioCD" accepts mp3, wav, m3u and ogg and has icons for some MIME types; "Upper" accepts
// "MP3" only; "Empty" has no settings.
inline const char* const node_holder_db =
    "(NodeHolder\n(M_Tree\n.X = 0\n(Model\n.Name = Model\n)\n"
    "(Namespace\n"
    "(AudioCD\n(Icons\n.audio/mp3 = BM_MP3\n.audio/m3u = BM_LIST\n.audio/cdda = BM_CD\n"
    ".filesystem/folder = BM_FOLDER\n.drive/fixed = BM_DRIVE\n)\n"
    "(FileFilter\n: mp3\n: wav\n: m3u\n: ogg\n)\n)\n"
    "(Upper\n(FileFilter\n: MP3\n)\n)\n"
    ")\n)\n)\n";

class node_builder_test : public tree_model_test {
protected:
    void SetUp() override {
        tree_model_test::SetUp();
        load(node_holder_db);
        holder = manager().get_control("NodeHolder", "M_Tree");
        ASSERT_NE(holder, nullptr);
    }
    data_node& model() { return *holder->entry->child("Model"); }
    // A child of the root with a "FullPath" to build from.
    void add_node(const std::string& key, const std::string& full_path) {
        model().set_value(key + ".FullPath", full_path);
    }
    data_node* node(const std::string& path) { return model().find(path); }

    control* holder = nullptr;
};

// A node's properties in child order as "Name=Value|...".
inline std::string properties(const data_node* node) {
    if (!node) return "(none)";
    std::string out;
    for (const auto& child : node->children()) out += (out.empty() ? "" : "|") + child->name + "=" + child->value;
    return out;
}

// Everything below a node, for comparing a tree before and after a call.
inline std::string dump(const data_node& node) {
    std::string out = node.name + "=" + node.value + "(";
    for (const auto& child : node.children()) out += dump(*child);
    return out + ")";
}

}  // namespace orvix::test
