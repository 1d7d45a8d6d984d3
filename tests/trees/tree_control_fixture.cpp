/*
 * Builds the tree fixture. SetUp first gives the listers, the player command, the drag-and-drop,
 * dialog, ActiveX and probe classes recorder factories, maps drive C: to the temporary folder, and
 * makes the icon picture and the music and lists folders. open then loads the skin, points the
 * archive and playlist options at those folders and shows the scene. The three list views share
 * one place in the window, so the point helpers fit every tree. The static helpers read models and
 * the shared call log that the recorders fill.
 */
#include "tests/trees/tree_control_fixture.h"

#include "platform/headless.h"

namespace orvix::test {

namespace {

// Three list views of 150 x 100 at (10, 20), one per tree; every icon a 16 x 12 picture.
const char* const skin =
    "(Window\n(W_Test\n.Title = Test\n.Width = 240\n.Height = 200\n)\n)\n"
    "(Szene\n(S_Test\n.Window = W_Test\n)\n)\n"
    "(Bitmap\n"
    "(BM_FOLDER_ARCHIV\n.File = icon.bmp\n)\n(BM_FOLDER_OPEN_ARCHIV\n.File = icon.bmp\n)\n"
    "(BM_PLUS_ARCHIV\n.File = icon.bmp\n)\n(BM_MINUS_ARCHIV\n.File = icon.bmp\n)\n"
    "(BM_FOLDER_PLAYLIST\n.File = icon.bmp\n)\n(BM_FOLDER_OPEN_PLAYLIST\n.File = icon.bmp\n)\n"
    "(BM_PLUS_PLAYLIST\n.File = icon.bmp\n)\n(BM_MINUS_PLAYLIST\n.File = icon.bmp\n)\n"
    "(BM_FOLDER\n.File = icon.bmp\n)\n(BM_FOLDER_OPEN\n.File = icon.bmp\n)\n(BM_DRIVE\n.File = icon.bmp\n)\n"
    "(BM_CDROM\n.File = icon.bmp\n)\n(BM_PLUS_EXPLORER\n.File = icon.bmp\n)\n(BM_MINUS_EXPLORER\n.File = icon.bmp\n)\n"
    ")\n"
    "(ListView\n"
    "(LV_Archiv\n.Window = W_Test\n.X = 10\n.Y = 20\n.Width = 150\n.Height = 100\n.Font.Size = 12\n)\n"
    "(LV_Playlist\n.Window = W_Test\n.X = 10\n.Y = 20\n.Width = 150\n.Height = 100\n.Font.Size = 12\n)\n"
    "(LV_Explorer\n.Window = W_Test\n.X = 10\n.Y = 20\n.Width = 150\n.Height = 100\n.Font.Size = 12\n)\n"
    ")\n"
    "(ArchivTree\n(C_Archiv\n.View = ListView.LV_Archiv\n.Window = W_Test\n"
    ".DropCommand = PlayerCommand.PC_PlayerCommand.Copy\n(Folder\n(StartArchive\n.Text = Archive\n)\n)\n)\n)\n"
    "(PlaylistTree\n(C_Playlist\n.View = ListView.LV_Playlist\n.Window = W_Test\n)\n)\n"
    "(ExplorerTree\n(C_Explorer\n.View = ListView.LV_Explorer\n.Window = W_Test\n"
    ".DropCommand = PlayerCommand.PC_PlayerCommand.Move\n)\n)\n"
    "(ArchivLister\n(C_ArchivLister\n.X = 0\n)\n)\n"
    "(PlaylistLister\n(C_PlaylistLister\n.X = 0\n)\n)\n"
    "(ExplorerLister\n(C_ExplorerLister\n.X = 0\n)\n)\n"
    "(PlayerCommand\n(PC_PlayerCommand\n.X = 0\n)\n)\n"
    "(DragDrop\n(DND_MP3Player\n.X = 0\n)\n)\n"
    "(Dialog\n(D_Dialog\n.X = 0\n)\n)\n"
    "(ActiveX\n(AX_Image\n.X = 0\n)\n)\n"
    "(Probe\n(P_Update\n.X = 0\n)\n(S_PictureBox\n.X = 0\n)\n)\n";

}  // namespace

void tree_control_test::SetUp() {
    // The base fixture comes first: the folder and the scene manager used below are its own.
    scene_fixture::SetUp();
    for (const char* typ : {"ArchivLister", "PlaylistLister", "ExplorerLister", "PlayerCommand", "DragDrop", "Dialog",
                            "ActiveX", "Probe"})
        recorders.emplace_back(typ, &make_control<recorder>);
    platform::set_drive({"C:", platform::drive_kind::fixed, folder.path().string(), ""});
    picture("icon.bmp", 16, 12, 0x808080);
    // The archive and playlist roots exist in every test, even one that makes nothing else.
    make({"music/", "lists/"});
}

void tree_control_test::TearDown() {
    scene_fixture::TearDown();
    // Drives are reset only after the scene is torn down, while its controls may still use them.
    platform::reset_drives();
}

// A trailing "/" makes a folder, with any missing parents; any other name becomes a file holding
// "data".
void tree_control_test::make(std::initializer_list<const char*> items) const {
    for (const char* item : items) {
        const std::string name = item;
        if (name.back() == '/')
            std::filesystem::create_directories(folder.path() / name);
        else
            folder.write(name, "data");
    }
}

void tree_control_test::open(const std::string& more) {
    load(std::string(skin) + more);
    // The paths are set after the skin is loaded and before the scene is shown, so the trees find
    // their roots when first made.
    manager().set_value("Script.PY_Options.Option.ArchivPath", "C:\\music");
    manager().set_value("Script.PY_Options.Option.PlaylistPath", "C:\\lists");
    scene("S_Test")->activate("Visible", "true");
    // Running the pending messages finishes the scene's showing before the test goes on.
    platform::headless::run_pending();
}

std::vector<std::string> tree_control_test::rows(model& m) {
    std::vector<std::string> out;
    // Walks the model from first until at_end, so only the entries listed now are counted.
    for (m.first(); !m.at_end(); m.next()) out.push_back(m.get("Text"));
    return out;
}

std::string tree_control_test::property(model& m, int index, const char* name) {
    // A failed go_to yields "(none)", which no real property value matches.
    return m.go_to(static_cast<std::uint32_t>(index)) ? m.get(name) : "(none)";
}

std::vector<std::string> tree_control_test::writes(const std::string& property) {
    std::vector<std::string> out;
    for (const std::string& line : calls())
        if (line.find(":" + property + "=") != std::string::npos) out.push_back(line);
    return out;
}

// A left-button press; a non-zero double_click makes it a double click.
base::mousedownevent tree_control_test::click(int x, int y, int double_click) {
    auto e = base::make<base::mousedownevent>();
    e.x = x;
    e.y = y;
    e.double_click = double_click;
    e.button = base::button_left;
    return e;
}

}  // namespace orvix::test
