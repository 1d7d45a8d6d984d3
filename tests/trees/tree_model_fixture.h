#pragma once
// Shared by the tree model tests: a fresh control manager, drive "C:" mapped onto a
// temporary folder, and readers of a model's list.
#include <filesystem>
#include <string>
#include <vector>

#include "core/process_values.h"
#include "models/model.h"
#include "platform/paths.h"
#include "tests/framework/framework_fixture.h"

namespace orvix::test {

class tree_model_test : public framework_test {
protected:
    void SetUp() override {
        framework_test::SetUp();
        platform::set_drive({"C:", platform::drive_kind::fixed, folder.path().string(), ""});
    }
    void TearDown() override {
        platform::reset_drives();
        program_path.clear();
        framework_test::TearDown();
    }
    // Makes folders (names ending in "/") and empty files below the temporary folder.
    void make(std::initializer_list<const char*> items) const {
        for (const char* item : items) {
            const std::string name = item;
            if (name.back() == '/')
                std::filesystem::create_directories(folder.path() / name);
            else
                folder.write(name, "");
        }
    }
    std::filesystem::path native(const std::string& relative) const { return folder.path() / relative; }
};

// Every listed entry as "address text"; the cursor ends at the end.
inline std::vector<std::string> listed(model& m) {
    std::vector<std::string> rows;
    for (m.first(); !m.at_end(); m.next()) rows.push_back(m.addresses[m.cursor] + " " + m.text());
    return rows;
}

// The names of a node's children in child order (the entry's properties first).
inline std::vector<std::string> child_names(const data_node& node) {
    std::vector<std::string> names;
    for (const auto& child : node.children()) names.push_back(child->name);
    return names;
}

inline std::vector<int> selected(const model& m) { return {m.selection.indices.begin(), m.selection.indices.end()}; }

}  // namespace orvix::test
