#pragma once
// The tree controls in a scene of the headless window system, over real folders: drive "C:"
// is a temporary folder holding the archive "C:\music" and the playlist folder "C:\lists".
// The listers, the player command, the drag-and-drop control, the dialog and the picture
// control are recorders that log every write as "Name:Property=Value".
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/list_view_control.h"
#include "platform/paths.h"
#include "tests/framework/scene_skin.h"
#include "trees/tree_control.h"

namespace orvix::test {

class recorder : public probe {
public:
    recorder() {
        for (const char* action : {"Fill", "Rename", "Delete", "NewFolder", "Move", "Copy", "HideIcon", "RefreshIcon",
                                   "UpdateIcon", "ShowIcon", "Prepare", "Close", "SetPicture", "Tell"})
            bind(action, &probe::record);
    }
};

class tree_control_test : public scene_fixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes folders (names ending in "/") and small files below drive "C:".
    void make(std::initializer_list<const char*> items) const;
    // Loads the skin (plus further entries) and opens its scene; the trees are made on first use.
    void open(const std::string& more = "");

    ArchivTree& archiv() { return tree_of<ArchivTree>("ArchivTree", "C_Archiv"); }
    PlaylistTree& playlist() { return tree_of<PlaylistTree>("PlaylistTree", "C_Playlist"); }
    ExplorerTree& explorer() { return tree_of<ExplorerTree>("ExplorerTree", "C_Explorer"); }
    ListView& view_of(const tree_control& t) { return *t.view; }

    // "Text" of every listed entry, in display order.
    static std::vector<std::string> rows(model& m);
    // The entry's property at an index.
    static std::string property(model& m, int index, const char* name);
    static std::vector<int> selected(const model& m) { return {m.selection.indices.begin(), m.selection.indices.end()}; }
    // The logged writes of one property, as "Name:Property=Value".
    static std::vector<std::string> writes(const std::string& property);
    // Window y of a point inside the row k places below the first shown row.
    static int row_y(const ListView& v, int k) { return v.y + v.row_gap / 2 + k * (v.row_height + v.row_gap) + 2; }
    static base::mousedownevent click(int x, int y, int double_click = 0);

    template <class T>
    T& tree_of(const char* typ, const char* name) {
        return *dynamic_cast<T*>(manager().get_control(typ, name));
    }

    std::deque<class_override> recorders;  // never moved: each puts back its class when it goes
};

}  // namespace orvix::test
