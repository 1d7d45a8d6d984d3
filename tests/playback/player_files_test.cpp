// File work: copy, move and delete of the chosen files and folders (never overwriting, never
// losing an item), removal of playlist entries, renaming in place and new folders.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "models/playlist_document.h"
#include "core/path_utils.h"
#include "platform/headless.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "playback/file_operation.h"
#include "tests/playback/player_fixture.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;

// The Windows form of a native path, as listers answer "FullPath".
std::string win(const fs::path& p) { return platform::from_native(p.string()); }

// Uses symlink_status, so a link counts as present by itself, dangling or not, and is never
// followed to its target; pipes and folders count as present too.
bool there(const fs::path& p) { return fs::exists(fs::symlink_status(p)); }

// The in-place edit field: "Get" records its starting text and leaves `typed()` in "Text".
class edit_stand_in : public recorder {
public:
    edit_stand_in() { bind("Get", &edit_stand_in::on_get); }
    static std::string& typed() {
        static std::string text;
        return text;
    }
    // Logs in the form "name:property=value", which the tests look for as "TE_TextEdit:Get=<start
    // text>". It then leaves the typed text in "Text" and reports the property as handled.
    bool on_get(const std::string& property, const std::string& value) {
        log().push_back(name + ":" + property + "=" + value);
        set("Text", typed());
        return true;
    }
};

// Trash and boxes of one test stay inside its temporary folder.
class file_work : public player_test {
protected:
    void SetUp() override {
        player_test::SetUp();
        // An unset variable is remembered as the empty text, which TearDown reads as "unset".
        old_data_home_ = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        // Every test gets its own XDG_DATA_HOME, so the trash lands in data/Trash with the
        // freedesktop files/ and info/ folders and goes away with the temporary folder.
        setenv("XDG_DATA_HOME", (folder.path() / "data").c_str(), 1);
        // Drains boxes shown before this test, so the counts a test takes see only its own boxes.
        platform::take_shown_message_boxes();
    }
    void TearDown() override {
        // A variable that was set but empty also comes back unset, since the empty text stands for
        // both cases.
        if (old_data_home_.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", old_data_home_.c_str(), 1);
        // Drops the drive letters that tests map with set_drive, so the Q: or C: of one test never
        // reaches the next.
        platform::reset_drives();
        player_test::TearDown();
    }
    fs::path at(const std::string& relative) const { return folder.path() / relative; }
    fs::path trash() const { return folder.path() / "data" / "Trash"; }
    std::string content(const std::string& relative) const { return read_file(at(relative)); }

    std::string old_data_home_;
};

// --- the file work itself ---------------------------------------------------------------

TEST_F(file_work, copy_and_move_give_a_new_name_instead_of_overwriting) {
    const struct {
        file_function function;
        const char* item;     // below "from/"
        const char* renamed;  // where it lands below "to/", beside the old one
    } rows[] = {
        {file_function::copy, "a.mp3", "a (2).mp3"},
        {file_function::move, "a.mp3", "a (2).mp3"},
        {file_function::copy, "Album.v2", "Album.v2 (2)"},
        {file_function::move, "Album.v2", "Album.v2 (2)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.renamed + std::string(row.function == file_function::move ? " moved" : " copied"));
        // Each row starts from fresh "from" and "to" trees, so a move in an earlier row cannot
        // leave the source gone or the destination already holding a "(2)" item.
        fs::remove_all(at("from"));
        fs::remove_all(at("to"));
        folder.write("from/a.mp3", "new song");
        folder.write("from/Album.v2/t.mp3", "new track");
        folder.write("to/a.mp3", "old song");
        folder.write("to/Album.v2/t.mp3", "old track");

        file_operation op;
        op.function = row.function;
        op.from = {win(at("from") / row.item)};
        op.to = win(at("to"));
        // A taken name gets " (2)": before the extension for a file ("a.mp3" gives "a (2).mp3"),
        // and at the end for a folder, whose dot is not read as an extension ("Album.v2" gives
        // "Album.v2 (2)").
        op.flags = fof::rename_on_collision;
        const auto result = run_file_operation(op);

        EXPECT_TRUE(result.failures.empty());
        EXPECT_EQ(content("to/a.mp3"), "old song");
        EXPECT_EQ(content("to/Album.v2/t.mp3"), "old track");
        // A folder row looks for its track inside the renamed folder; a file row looks for the
        // file itself.
        const bool folder_item = std::string(row.item) == "Album.v2";
        EXPECT_EQ(content("to/" + std::string(row.renamed) + (folder_item ? "/t.mp3" : "")),
                  folder_item ? "new track" : "new song");
        EXPECT_EQ(there(at("from") / row.item), row.function == file_function::copy);
    }
    // Renaming on a collision asks no question and shows no error box.
    EXPECT_TRUE(platform::take_shown_message_boxes().empty());
}

TEST_F(file_work, a_move_to_another_file_system_removes_the_source_only_after_a_full_copy) {
    // mkdtemp replaces the six X characters with a unique name and fails when /dev/shm cannot take
    // a folder, which skips the test.
    char pattern[] = "/dev/shm/orvix-move-XXXXXX";
    struct stat here {}, there_fs {};
    if (::stat(folder.path().c_str(), &here) != 0 || !::mkdtemp(pattern)) GTEST_SKIP() << "no second file system";
    const fs::path other(pattern);
    ::stat(pattern, &there_fs);
    // Equal st_dev means one file system, where a move never reaches the copy-then-remove path
    // under test, so the test is skipped.
    if (here.st_dev == there_fs.st_dev) {
        fs::remove_all(other);
        GTEST_SKIP() << "/dev/shm is on the same file system";
    }
    // A named pipe cannot be copied: the copy is incomplete, so the source must stay.
    const struct {
        bool with_pipe;
        bool moved;
    } rows[] = {{false, true}, {true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.with_pipe ? "with a pipe" : "complete");
        fs::remove_all(at("from"));
        folder.write("from/Album/t.mp3", "track");
        folder.write("from/Album/sub/u.wav", "wave");
        // The pipe sits two levels down, so the verdict covers the whole tree: no part of it may
        // stay at the destination.
        if (row.with_pipe) {
            ASSERT_EQ(::mkfifo(at("from/Album/sub/pipe").c_str(), 0600), 0);
        }

        file_operation op;
        op.function = file_function::move;
        op.from = {win(at("from/Album"))};
        op.to = win(other);
        const auto result = run_file_operation(op);

        // A complete move reports no failure and leaves the tree only at the destination. The pipe
        // row reports a failure, leaves nothing there and keeps the source. In these checks the
        // empty text stands for an absent file.
        EXPECT_EQ(result.failures.empty(), row.moved);
        EXPECT_EQ(read_file(other / "Album/sub/u.wav"), row.moved ? "wave" : "");
        EXPECT_EQ(there(other / "Album"), row.moved) << "no half copy stays behind";
        EXPECT_EQ(read_file(at("from/Album/t.mp3")), row.moved ? "" : "track");
        // Clears the destination between rows, so the pipe row does not find the "Album" of the
        // first row.
        fs::remove_all(other / "Album");
    }
    // The /dev/shm folder lies outside the temporary test folder and has to be removed here.
    fs::remove_all(other);
}

TEST_F(file_work, failures_are_shown_in_one_box_and_the_other_items_are_still_done) {
    folder.write("music/Album/t.mp3", "t");
    folder.write("music/ok.mp3", "ok");
    folder.write("music/Piped/t.mp3", "t");
    ASSERT_EQ(::mkfifo(at("music/Piped/pipe").c_str(), 0600), 0);
    // "Inner" makes "music/Album" a parent of the destination, so copying Album would put a folder
    // into itself.
    fs::create_directories(at("music/Album/Inner"));

    file_operation op;
    op.function = file_function::copy;
    // The four sources succeed or fail one by one: an absent file, the folder that holds the
    // destination, a folder with a pipe, and a plain file. Only the plain file arrives, and the
    // three failures share one box.
    op.from = {win(at("music/gone.mp3")), win(at("music/Album")), win(at("music/Piped")), win(at("music/ok.mp3"))};
    op.to = win(at("music/Album/Inner"));
    op.flags = fof::rename_on_collision;
    // The progress title becomes the caption of the failure box.
    op.progress_title = "Copy";
    const auto result = run_file_operation(op);

    EXPECT_EQ(content("music/Album/Inner/ok.mp3"), "ok");
    EXPECT_FALSE(there(at("music/Album/Inner/Album"))) << "a folder never goes into itself";
    EXPECT_FALSE(there(at("music/Album/Inner/Piped"))) << "no half copy stays behind";
    ASSERT_EQ(result.failures.size(), 3u);
    const auto boxes = platform::take_shown_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Copy");
    // Each failure line starts with the source in its Windows form followed by ": ", as in
    // "gone.mp3: not found".
    EXPECT_NE(boxes[0].text.find(win(at("music/gone.mp3")) + ": not found"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find(win(at("music/Album")) + ": "), std::string::npos) << boxes[0].text;

    // op keeps its flags and title, and only source and destination change. A destination that
    // does not exist fails the one item and leaves the source untouched.
    op.to = win(at("nowhere"));
    op.from = {win(at("music/ok.mp3"))};
    EXPECT_EQ(run_file_operation(op).failures.size(), 1u) << "missing destination";
    EXPECT_EQ(content("music/ok.mp3"), "ok");
}

TEST_F(file_work, delete_with_undo_moves_the_items_to_the_trash_with_their_origin) {
    folder.write("one/a b.mp3", "first");
    folder.write("two/a b.mp3", "second");
    fs::create_directories(at("drive"));
    // Maps Q: onto the "drive" folder, so "Q:\\" names that folder as the root of a drive.
    platform::set_drive({"Q:", platform::drive_kind::fixed, at("drive").string(), ""});

    file_operation op;
    op.function = file_function::remove;
    op.flags = fof::allow_undo;
    op.from = {win(at("one/a b.mp3")), win(at("two/a b.mp3")), "Q:\\"};
    const auto result = run_file_operation(op);

    EXPECT_FALSE(there(at("one/a b.mp3")));
    // Two items with the same name share files/: the first keeps "a b.mp3", the second becomes "a
    // b.mp3.2".
    EXPECT_EQ(read_file(trash() / "files/a b.mp3"), "first");
    EXPECT_EQ(read_file(trash() / "files/a b.mp3.2"), "second");
    const std::string info = read_file(trash() / "info/a b.mp3.trashinfo");
    // The .trashinfo starts with the header and the original path, its space written as %20,
    // followed by the deletion date, whose value stays open.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + at("one").string() + "/a%20b.mp3\nDeletionDate=", 0), 0u) << info;
    EXPECT_TRUE(there(at("drive"))) << "the folder of a drive is never deleted";
    // Only the drive root fails, with a message naming "root"; the two files are trashed all the
    // same.
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_NE(result.failures[0].find("root"), std::string::npos);
}

// Names that Windows reserves are common in music on Linux: each item is copied, moved and
// deleted as itself, and its "_" twin is never touched.
TEST_F(file_work, names_with_windows_reserved_characters_are_worked_on_exactly) {
    // Each name holds one character Windows forbids. The twin beside it holds "twin", so a command
    // that hit the twin would show in its content or place.
    const char* const names[] = {"Who?.wav", "a*b.wav", "x\"y.wav"};
    for (const char* name : names) {
        folder.write(std::string("music/") + name, name);
        folder.write("music/" + normalize_file(name), "twin");
    }
    fs::create_directories(at("to"));
    // list_tree maps each relative path to its kind and content, such as "file:Who?.wav"; the
    // expected map is then updated by hand after each step.
    auto expected = list_tree(folder.path());
    auto run = [&](file_function function, const char* name, unsigned flags) {
        file_operation op;
        op.function = function;
        // The source goes in through normalize_path, yet the expectations require the item with
        // the reserved character itself, not its twin, to be copied, moved or deleted.
        op.from = {normalize_path(win(at("music") / name))};
        op.to = win(at("to"));
        op.flags = flags;
        return run_file_operation(op).failures;
    };
    EXPECT_TRUE(run(file_function::copy, "Who?.wav", fof::rename_on_collision).empty());
    expected["to/Who?.wav"] = "file:Who?.wav";
    EXPECT_TRUE(run(file_function::move, "a*b.wav", fof::rename_on_collision).empty());
    expected["to/a*b.wav"] = expected["music/a*b.wav"];
    expected.erase("music/a*b.wav");
    EXPECT_TRUE(run(file_function::remove, "x\"y.wav", fof::allow_undo).empty());
    expected.erase("music/x\"y.wav");
    auto now = list_tree(folder.path());
    EXPECT_EQ(now["data/Trash/files/x\"y.wav"], "file:x\"y.wav");
    // Drops every path under "data", which is the trash, before the tree comparison; the trashed
    // file is checked just above.
    for (auto it = now.begin(); it != now.end();) it = it->first.rfind("data", 0) == 0 ? now.erase(it) : std::next(it);
    EXPECT_EQ(now, expected);
}

// "a\link\.." is what the kernel makes of it, the link target's parent: here the folder of a
// drive, which is neither deleted nor moved. A link goes as a link, its target stays.
TEST_F(file_work, items_are_the_ones_the_kernel_resolves_and_links_are_never_followed) {
    folder.write("drive/a/keep.mp3", "k");
    folder.write("drive/b/song.mp3", "s");
    // "a/link" points at "drive/b", so the kernel resolves "a\\link\\.." to the parent of "b", the
    // drive folder, not to "a".
    fs::create_directory_symlink(at("drive/b"), at("drive/a/link"));
    fs::create_directories(at("to"));
    platform::set_drive({"Q:", platform::drive_kind::fixed, at("drive").string(), ""});
    const auto before = list_tree(folder.path());
    // Both remove and move must refuse that drive root with one "root" failure and leave the whole
    // tree as before.
    for (file_function function : {file_function::remove, file_function::move}) {
        file_operation op;
        op.function = function;
        op.flags = fof::allow_undo;
        op.from = {"Q:\\a\\link\\.."};
        op.to = win(at("to"));
        const auto result = run_file_operation(op);
        ASSERT_EQ(result.failures.size(), 1u);
        EXPECT_NE(result.failures[0].find("root"), std::string::npos) << result.failures[0];
        EXPECT_EQ(list_tree(folder.path()), before);
    }
    // Drains the boxes of the refusals so they count nowhere later.
    platform::take_shown_message_boxes();

    file_operation op;
    op.function = file_function::remove;
    op.flags = fof::allow_undo;
    // Without "..", the link itself is the item: it goes into the trash as a link, and the song in
    // its target stays.
    op.from = {"Q:\\a\\link"};
    EXPECT_TRUE(run_file_operation(op).failures.empty());
    EXPECT_FALSE(there(at("drive/a/link")));
    EXPECT_TRUE(fs::is_symlink(trash() / "files" / "link"));
    EXPECT_EQ(content("drive/b/song.mp3"), "s");
}

TEST_F(file_work, delete_for_good_asks_first_and_leaves_everything_on_no) {
    const struct {
        platform::box_answer answer;
        bool deleted;
    } rows[] = {{platform::box_answer::no, false}, {platform::box_answer::yes, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.deleted ? "yes" : "no");
        folder.write("music/Album/t.mp3", "t");
        // Queues the answer the next yes/no box returns; without allow_undo a remove deletes for
        // good and asks first.
        platform::push_message_box_answer(row.answer);
        file_operation op;
        op.function = file_function::remove;
        op.from = {win(at("music/Album"))};
        const auto result = run_file_operation(op);
        // "no" aborts the operation and keeps the folder; "yes" deletes it. Neither answer uses
        // the trash.
        EXPECT_EQ(result.aborted, !row.deleted);
        EXPECT_EQ(there(at("music/Album")), !row.deleted);
        EXPECT_FALSE(there(trash())) << "never into the trash";
        EXPECT_EQ(platform::take_shown_message_boxes().size(), 1u);
    }
}

TEST_F(file_work, rename_and_new_folder_fail_on_a_taken_name) {
    folder.write("m/a.mp3", "a");
    folder.write("m/b.mp3", "b");
    // A rename onto a taken name fails and leaves both files as they were.
    EXPECT_FALSE(rename_item(win(at("m/a.mp3")), win(at("m/b.mp3"))));
    EXPECT_EQ(content("m/a.mp3"), "a");
    EXPECT_EQ(content("m/b.mp3"), "b");
    EXPECT_TRUE(rename_item(win(at("m/a.mp3")), win(at("m/c.mp3"))));
    EXPECT_EQ(content("m/c.mp3"), "a");
    EXPECT_TRUE(create_folder(win(at("m/New"))));
    // An existing folder is refused, and a parent that does not exist is not made on the way.
    EXPECT_FALSE(create_folder(win(at("m/New"))));
    EXPECT_FALSE(create_folder(win(at("m/missing/New"))));
}

// --- the commands --------------------------------------------------------------------------

class file_commands : public file_work {
protected:
    void SetUp() override {
        file_work::SetUp();
        edit_stand_in::typed().clear();
        // "archiv" and "lists" are the working paths of the two trees loaded below, the roots that
        // Delete refuses.
        fs::create_directories(at("archiv"));
        fs::create_directories(at("lists"));
        // Loads the control entries the commands read. Delete is admitted only from the four
        // listed sources, and C_PlaylistFileLister gives its items as "SelectionNr" instead of
        // "FullPath". NewPlaylist is admitted only from C_PlaylistLister. The Text entries label
        // the edit field, and in the T_Texte error texts %s takes a path or a name.
        load("(PlayerCommand\n(PC_PlayerCommand\n.Window = W_MainScreen\n"
             ".DragDrop.Copy.Allow = all\n.DragDrop.Copy.Attribute.Default = FullPath\n"
             ".DragDrop.Move.Allow = all\n.DragDrop.Move.Attribute.Default = FullPath\n"
             "(DragDrop.Delete.Allow\n: C_ArchivLister\n: C_Archiv\n: C_Playlist\n: C_PlaylistFileLister\n)\n"
             ".DragDrop.Delete.Attribute.Default = FullPath\n"
             ".DragDrop.Delete.Attribute.C_PlaylistFileLister = SelectionNr\n"
             ".DragDrop.Rename.Allow = all\n.DragDrop.NewFolder.Allow = all\n.DragDrop.NewSubFolder.Allow = all\n"
             "(DragDrop.NewPlaylist.Allow\n: C_PlaylistLister\n)\n"
             ".Text.RenameFile = File name\n.Text.RenameFolder = Folder name\n.Text.NewFolder = New folder\n)\n)\n"
             "(DragDrop\n(DND_MP3Player\n.X = 0\n)\n)\n"
             "(ArchivLister\n(C_ArchivLister\n.Window = W_Explorer\n.X = 30\n.Y = 40\n"
             ".View = ListView.LV_ArchivLister\n)\n)\n"
             "(ListView\n(LV_ArchivLister\n.Width = 222\n.Font.Size = 14\n)\n)\n"
             "(ExplorerLister\n(C_ExplorerLister\n.X = 0\n)\n)\n"
             "(PlaylistLister\n(C_PlaylistLister\n.X = 0\n)\n)\n"
             "(PlaylistFileLister\n(C_PlaylistFileLister\n.X = 0\n)\n)\n"
             "(ArchivTree\n(C_Archiv\n.Window = W_Explorer\n.WorkingPath = " + win(at("archiv")) + "\n)\n)\n"
             "(PlaylistTree\n(C_Playlist\n.WorkingPath = " + win(at("lists")) + "\n)\n)\n"
             "(TextEdit\n(TE_TextEdit\n.X = 0\n)\n)\n"
             "(Window\n(W_MainScreen\n.X = 0\n)\n(W_Explorer\n.X = 0\n)\n)\n"
             "(Texte\n(T_Texte\n.RenameError.Text = Cannot rename %s\n.NewFolderError.Text = Cannot make %s\n)\n)\n");
        player();
    }
    // The source answers these items to the attribute `attribute`, and the given extras.
    void items(const std::string& typ, const std::string& source, const std::string& attribute,
               const std::vector<std::string>& list) {
        // Creates the source control, then answers "<source>.DragDrop.Count" and one
        // "<source>.DragDrop.<attribute>.<k>" per item. Two FullPath items give Count 2,
        // FullPath.0 and FullPath.1; an empty list gives Count 0.
        manager().get_control(typ, source);
        auto& a = recorder::answers();
        a[source + ".DragDrop.Count"] = std::to_string(list.size());
        for (std::size_t k = 0; k < list.size(); ++k) a[source + ".DragDrop." + attribute + "." + std::to_string(k)] = list[k];
    }
    // The source's answers to the questions of the in-place commands; a question left out
    // answers the empty text, as a lister does for a property its entry lacks.
    void entry(const std::string& typ, const std::string& source, const std::map<std::string, std::string>& answers) {
        manager().get_control(typ, source);
        // Every call sets all eight questions, so an answer from an earlier call never survives
        // into the next row.
        for (const char* question : {"X.0", "Y.0", "FullPath.0", "Name.0", "Typ.0", "Extension.0", "Text.0", "Current.0"}) {
            const auto given = answers.find(question);
            recorder::answers()[source + ".DragDrop." + question] = given == answers.end() ? "" : given->second;
        }
    }
    static long count(const fs::path& p) {
        // Counts only the direct children of the folder, files and folders alike.
        return std::distance(fs::directory_iterator(p), fs::directory_iterator());
    }
    // A drag from one control onto another, carried by "DND_MP3Player".
    void drag(const std::string& source_typ, const std::string& source, const std::string& target_typ,
              const std::string& target) {
        // The drag's two ends are stored on the carrier control; the commands then run with
        // "DND_MP3Player" as their source.
        control* dnd = manager().get_control("DragDrop", "DND_MP3Player");
        ASSERT_NE(dnd, nullptr);
        dnd->set_path("Source.Typ", source_typ);
        dnd->set_path("Source.Name", source);
        dnd->set_path("Target.Typ", target_typ);
        dnd->set_path("Target.Name", target);
        // Makes sure both ends exist, so their answers can be read.
        manager().get_control(source_typ, source);
        manager().get_control(target_typ, target);
    }
    bool wrote(const std::string& line) const {
        // A write counts only when it matches the whole line, as in
        // "C_ArchivLister:Visible=reload.0".
        return std::find(writes().begin(), writes().end(), line) != writes().end();
    }
    std::vector<std::string> visible_writes() const {
        // Keeps only the ":Visible=" writes, the reloads a command asks for, so other writes do
        // not disturb the comparisons.
        std::vector<std::string> out;
        for (const auto& w : writes())
            if (w.find(":Visible=") != std::string::npos) out.push_back(w);
        return out;
    }

    class_override lister_{"ArchivLister", &make_control<recorder>};
    class_override explorer_{"ExplorerLister", &make_control<recorder>};
    class_override lists_{"PlaylistLister", &make_control<recorder>};
    class_override playlist_{"PlaylistFileLister", &make_control<recorder>};
    class_override archiv_tree_{"ArchivTree", &make_control<recorder>};
    class_override playlist_tree_{"PlaylistTree", &make_control<recorder>};
    class_override dnd_{"DragDrop", &make_control<recorder>};
    class_override texte_{"Texte", &make_control<recorder>};
    class_override edit_{"TextEdit", &make_control<edit_stand_in>};
    class_override window_{"Window", &make_control<recorder>};
};

TEST_F(file_commands, copy_moves_within_the_archive_and_copies_everywhere_else) {
    const struct {
        const char* source_typ;
        const char* source;
        const char* target_typ;
        const char* target;
        bool moved;
        // The reload the target gets: "screenupdate" for a tree and "reload.0" for a lister.
        const char* target_reload;
    } rows[] = {
        {"ArchivLister", "C_ArchivLister", "ArchivTree", "C_Archiv", true, "screenupdate"},
        {"ArchivLister", "C_ArchivLister", "PlaylistTree", "C_Playlist", false, "screenupdate"},
        {"ExplorerLister", "C_ExplorerLister", "ArchivLister", "C_ArchivLister", false, "reload.0"},
    };
    // Only a drag from the archive lister onto the archive tree moves; onto the playlist tree, or
    // from the explorer, the items are copied.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.source) + " onto " + row.target);
        fs::remove_all(at("src"));
        fs::remove_all(at("dst"));
        folder.write("src/a.mp3", "a");
        folder.write("src/b.wav", "b");
        // dst/a.mp3 is taken, so the dropped a.mp3 arrives as "a (2).mp3" and the old file keeps
        // its content.
        folder.write("dst/a.mp3", "old");
        writes().clear();
        items(row.source_typ, row.source, "FullPath", {win(at("src/a.mp3")), win(at("src/b.wav"))});
        // The target answers its FullPath as the destination folder.
        recorder::answers()[std::string(row.target) + ".DragDrop.FullPath"] = win(at("dst"));
        drag(row.source_typ, row.source, row.target_typ, row.target);

        EXPECT_TRUE(player().Copy("Copy", "DND_MP3Player"));

        EXPECT_EQ(content("dst/a.mp3"), "old");
        EXPECT_EQ(content("dst/a (2).mp3"), "a");
        EXPECT_EQ(content("dst/b.wav"), "b");
        EXPECT_EQ(there(at("src/a.mp3")), !row.moved);
        // In every row the source reloads with "reload.0" before the target reloads.
        EXPECT_EQ(visible_writes(), (std::vector<std::string>{std::string(row.source) + ":Visible=reload.0",
                                                               std::string(row.target) + ":Visible=" +
                                                                   row.target_reload}));
    }
}

TEST_F(file_commands, copy_and_move_without_items_or_destination_do_nothing) {
    folder.write("src/a.mp3", "a");
    fs::create_directories(at("dst"));
    drag("ArchivLister", "C_ArchivLister", "ArchivTree", "C_Archiv");
    items("ArchivLister", "C_ArchivLister", "FullPath", {win(at("src/a.mp3"))});
    // The target has no FullPath answer yet, so there is no destination: Copy and Move both return
    // true and touch nothing.
    EXPECT_TRUE(player().Copy("Copy", "DND_MP3Player")) << "the target names no folder";
    EXPECT_TRUE(player().Move("Move", "DND_MP3Player")) << "the target stored no folder";
    // Now the destination is known but the source lists no item, which again changes nothing and
    // asks for no reload.
    items("ArchivLister", "C_ArchivLister", "FullPath", {});
    recorder::answers()["C_Archiv.DragDrop.FullPath"] = win(at("dst"));
    EXPECT_TRUE(player().Copy("Copy", "DND_MP3Player")) << "nothing selected";
    EXPECT_TRUE(there(at("src/a.mp3")));
    EXPECT_TRUE(fs::is_empty(at("dst")));
    EXPECT_TRUE(visible_writes().empty());
}

TEST_F(file_commands, move_goes_into_the_drop_folder_and_reloads_only_the_target) {
    folder.write("src/a.mp3", "a");
    fs::create_directories(at("lists/Party"));
    items("ArchivLister", "C_ArchivLister", "FullPath", {win(at("src/a.mp3"))});
    drag("ArchivLister", "C_ArchivLister", "PlaylistTree", "C_Playlist");
    // The tree's CommandTarget, the folder under the drop, is the destination here, not the folder
    // named by a FullPath answer.
    manager().get_control("PlaylistTree", "C_Playlist")->set("CommandTarget", win(at("lists/Party")));
    writes().clear();

    EXPECT_TRUE(player().Move("Move", "DND_MP3Player"));

    EXPECT_EQ(content("lists/Party/a.mp3"), "a");
    EXPECT_FALSE(there(at("src/a.mp3")));
    // Only the target reloads, unlike the Copy rows above, which also reload the source.
    EXPECT_EQ(visible_writes(), std::vector<std::string>{"C_Playlist:Visible=reload.0"});
}

TEST_F(file_commands, delete_never_removes_the_root_of_a_tree) {
    const struct {
        const char* source_typ;
        const char* source;
        std::vector<std::string> items;  // below the temporary folder
        bool result;
        std::vector<std::string> trashed;
    } rows[] = {
        {"ArchivTree", "C_Archiv", {"archiv"}, false, {}},
        {"ArchivTree", "C_Archiv", {"archiv", "archiv/Old"}, true, {"Old"}},
        {"PlaylistTree", "C_Playlist", {"lists"}, false, {}},
        {"ArchivLister", "C_ArchivLister", {"archiv/Old", "archiv/x.mp3"}, true, {"Old", "x.mp3"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.source) + " " + row.items.back());
        // Emptying the trash per row keeps a row's trashed checks from passing on an earlier row's
        // files.
        fs::remove_all(trash());
        fs::create_directories(at("archiv/Old"));
        folder.write("archiv/x.mp3", "x");
        std::vector<std::string> paths;
        for (const auto& item : row.items) paths.push_back(win(at(item)));
        items(row.source_typ, row.source, "FullPath", paths);
        writes().clear();

        // The second argument names the source as "<type>.<name>".
        EXPECT_EQ(player().Delete("Delete", std::string(row.source_typ) + "." + row.source), row.result);

        EXPECT_TRUE(there(at("archiv")));
        EXPECT_TRUE(there(at("lists")));
        for (const auto& name : row.trashed) EXPECT_TRUE(there(trash() / "files" / name)) << name;
        // A reload of the source is asked for exactly when the command succeeds.
        EXPECT_EQ(wrote(std::string(row.source) + ":Visible=reload.0"), row.result);
    }
}

TEST_F(file_commands, delete_with_shift_held_deletes_for_good_after_the_question) {
    folder.write("archiv/x.mp3", "x");
    items("ArchivLister", "C_ArchivLister", "FullPath", {win(at("archiv/x.mp3"))});
    // Holding shift turns Delete into a delete for good. No answer is queued, and the test expects
    // the file gone after one yes/no box.
    platform::headless::press_key(platform::vk::shift, 0);
    EXPECT_TRUE(player().Delete("Delete", "ArchivLister.C_ArchivLister"));
    // Releases the key at once, so shift does not stay down for later code.
    platform::headless::release_key(platform::vk::shift);

    EXPECT_FALSE(there(at("archiv/x.mp3")));
    EXPECT_FALSE(there(trash()));
    const auto boxes = platform::take_shown_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].buttons, platform::box_buttons::yes_no);
}

TEST_F(file_commands, delete_from_the_current_playlist_removes_entries_and_no_file) {
    folder.write("temp.m3u", "#EXTM3U\r\ns0.mp3\r\ns1.mp3\r\ns2.mp3\r\ns3.mp3\r\ns4.mp3\r\ns5.mp3\r\ns6.mp3\r\n");
    folder.write("s2.mp3", "2");
    // The playlist is reset before loading and again at the end, so no entries reach later tests.
    current_playlist = playlist_document();
    ASSERT_TRUE(current_playlist.set_file_name("temp.m3u"));
    ASSERT_TRUE(current_playlist.load());
    // SelectionNr counts from 0 and comes unsorted: 5 and 2 remove s5 and s2, leaving s0, s1, s3,
    // s4 and s6 as checked below.
    items("PlaylistFileLister", "C_PlaylistFileLister", "SelectionNr", {"5", "2"});

    EXPECT_TRUE(player().Delete("Delete", "PlaylistFileLister.C_PlaylistFileLister"));

    EXPECT_EQ(content("temp.m3u"), "#EXTM3U\r\ns0.mp3\r\ns1.mp3\r\ns3.mp3\r\ns4.mp3\r\ns6.mp3\r\n");
    // Only the entry goes; s2.mp3 stays on disk.
    EXPECT_TRUE(there(at("s2.mp3")));
    EXPECT_TRUE(wrote("C_PlaylistFileLister:Visible=reload.0"));
    current_playlist = playlist_document();
}

TEST_F(file_commands, rename_edits_the_name_and_keeps_the_extension) {
    // A file keeps its extension: "tune" typed over "song" gives "tune.mp3". "/", "\\" and ":"
    // become "_" while ".." stays, so "a/b\\..:c" gives "a_b_.._c.mp3". An unchanged or empty
    // name, or a kind other than File or Folder, renames nothing and returns false.
    const struct {
        const char* what;
        std::string file;  // below "m/", the item renamed
        const char* typ;
        const char* name;
        const char* text;
        const char* extension;
        const char* typed;
        const char* start;    // the edit field's starting text
        const char* renamed;  // below "m/"; "" when nothing may change
        bool result;
    } rows[] = {
        {"song", "song.mp3", "File", "song.mp3", "song", "mp3", "tune", "song", "tune.mp3", true},
        {"playlist by its name", "list.m3u", "File", "list.m3u", "List", "m3u", "mix", "list.m3u", "mix.m3u", true},
        {"playlist without extension answer", "party.m3u", "File", "party.m3u", "party", "", "fest.m3u",
         "party", "fest.m3u", true},
        {"folder", "Album", "Folder", "Album", "Album", "", "Best", "Album", "Best", true},
        {"separators stay in the name", "song.mp3", "File", "song.mp3", "song", "mp3", "a/b\\..:c", "song",
         "a_b_.._c.mp3", true},
        {"unchanged", "song.mp3", "File", "song.mp3", "song", "mp3", "song", "song", "", false},
        // No starting text: no edit runs, and the text of the edit before must not count.
        {"unknown kind", "song.mp3", "Link", "song.mp3", "song", "mp3", "tune", "", "", false},
        {"empty", "song.mp3", "File", "song.mp3", "song", "mp3", "", "song", "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(at("m"));
        // A Folder row makes a folder and every other row a file of the same name.
        if (std::string(row.typ) == "Folder")
            fs::create_directories(at("m") / row.file);
        else
            folder.write("m/" + row.file, "content");
        entry("ArchivLister", "C_ArchivLister", {{"X.0", "5"}, {"Y.0", "61"}, {"FullPath.0", win(at("m") / row.file)},
                                 {"Name.0", row.name}, {"Typ.0", row.typ}, {"Extension.0", row.extension},
                                 {"Text.0", row.text}});
        edit_stand_in::typed() = row.typed;
        writes().clear();

        EXPECT_EQ(player().Rename("Rename", "C_ArchivLister"), row.result);

        // An edit runs exactly when the row expects a starting text; the unknown kind expects
        // none.
        EXPECT_EQ(wrote(std::string("TE_TextEdit:Get=") + row.start), *row.start != 0);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(at("m"))) names.push_back(e.path().filename().string());
        // The folder holds exactly one item afterwards: the new name, or the old one where nothing
        // may change.
        EXPECT_EQ(names, std::vector<std::string>{*row.renamed ? row.renamed : row.file});
        EXPECT_EQ(wrote("C_ArchivLister:Visible=reload.0"), row.result);
    }
    // Not even the failing rows show a box.
    EXPECT_TRUE(platform::take_shown_message_boxes().empty());
}

// A typed name is cleaned for every file system; cleaning never lands on an existing item.
TEST_F(file_commands, a_cleaned_name_never_replaces_its_twin) {
    folder.write("m/song.mp3", "song");
    folder.write("m/tune_.mp3", "twin");
    entry("ArchivLister", "C_ArchivLister", {{"X.0", "5"}, {"Y.0", "61"}, {"FullPath.0", win(at("m/song.mp3"))},
                                             {"Name.0", "song.mp3"}, {"Typ.0", "File"}, {"Extension.0", "mp3"},
                                             {"Text.0", "song"}});
    // "tune?" cleans to "tune_", which the twin holds, so the rename lands on "tune_ (2).mp3" and
    // the twin keeps "twin".
    edit_stand_in::typed() = "tune?";
    EXPECT_TRUE(player().Rename("Rename", "C_ArchivLister"));
    EXPECT_EQ(list_tree(at("m")),
              (std::map<std::string, std::string>{{"tune_ (2).mp3", "file:song"}, {"tune_.mp3", "file:twin"}}));
    EXPECT_TRUE(platform::take_shown_message_boxes().empty());
}

TEST_F(file_commands, the_edit_field_lies_over_the_entry_as_wide_as_the_view) {
    const struct {
        const char* view;
        const char* width;
        const char* height;
    } rows[] = {{"ListView.LV_ArchivLister", "200", "14"}, {"", "100", "12"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.view);
        manager().get_control("ArchivLister", "C_ArchivLister")->set("View", row.view);
        entry("ArchivLister", "C_ArchivLister", {{"Y.0", "61"}, {"Typ.0", "Folder"}, {"Name.0", "Album"}});
        player().Rename("Rename", "C_ArchivLister");
        const auto edit = [](const char* property) { return get_property("TextEdit", "TE_TextEdit", property); };
        // Relativ comes from the source's Window, and Label is Text.RenameFolder because the
        // entry's Typ is Folder.
        EXPECT_EQ(edit("Relativ"), "W_Explorer");
        EXPECT_EQ(edit("Label"), "Folder name");
        EXPECT_EQ(edit("X"), "30") << "no X answer: the source's own X";
        EXPECT_EQ(edit("Y"), "61");
        EXPECT_EQ(edit("Width"), row.width);
        EXPECT_EQ(edit("Height"), row.height);
        EXPECT_EQ(edit("TextLimit"), "255");
    }
}

TEST_F(file_commands, a_rename_onto_a_taken_name_shows_rename_error_and_keeps_both_files) {
    folder.write("m/song.mp3", "song");
    folder.write("m/tune.mp3", "tune");
    // No Name.0 answer: the rename works from FullPath, Extension and Text alone.
    entry("ArchivLister", "C_ArchivLister", {{"Y.0", "61"}, {"FullPath.0", win(at("m/song.mp3"))}, {"Typ.0", "File"},
                             {"Extension.0", "mp3"}, {"Text.0", "song"}});
    edit_stand_in::typed() = "tune";
    // Starts the headless clock at 1000, so the wait between the two tries can be measured.
    platform::headless::set_clock(1000);

    // A failed rename still returns true, shows the error and reloads the source.
    EXPECT_TRUE(player().Rename("Rename", "C_ArchivLister"));

    EXPECT_GE(platform::get_tick_count(), 1500u) << "the second try waits";
    EXPECT_EQ(content("m/song.mp3"), "song");
    EXPECT_EQ(content("m/tune.mp3"), "tune");
    const auto boxes = platform::take_shown_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The %s of RenameError.Text takes the native path, not the Windows form the entry answered.
    EXPECT_EQ(boxes[0].text, "Cannot rename " + at("m/song.mp3").string());
    EXPECT_TRUE(wrote("C_ArchivLister:Visible=reload.0"));
}

TEST_F(file_commands, renaming_the_archive_root_leaves_an_empty_folder_in_its_place) {
    folder.write("archiv/a.mp3", "a");
    // The tree root itself is the item: its content moves to "Old archive" beside it.
    entry("ArchivTree", "C_Archiv", {{"Y.0", "10"}, {"FullPath.0", win(at("archiv"))}, {"Name.0", "archiv"}, {"Typ.0", "Folder"}});
    edit_stand_in::typed() = "Old archive";

    EXPECT_TRUE(player().Rename("Rename", "ArchivTree.C_Archiv"));

    EXPECT_EQ(content("Old archive/a.mp3"), "a");
    // An empty "archiv" stays, so the tree's working path still exists.
    EXPECT_TRUE(fs::is_directory(at("archiv")));
    EXPECT_TRUE(fs::is_empty(at("archiv")));
}

TEST_F(file_commands, new_folders_go_into_the_listed_or_the_chosen_folder) {
    const struct {
        const char* what;
        const char* command;
        const char* source;
        const char* typed;
        const char* made;    // below the temporary folder; "" for none
        const char* reload;  // "" for none
        bool error_box;
    } rows[] = {
        {"beside the entries", "NewFolder", "ArchivLister.C_ArchivLister", "Fresh", "shown/Fresh", "reload", false},
        {"inside the chosen one", "NewSubFolder", "ArchivTree.C_Archiv", "Inner", "chosen/Inner", "reload.0", false},
        {"a slash stays in the name", "NewSubFolder", "ArchivTree.C_Archiv", "x/../y", "chosen/x_.._y", "reload.0",
         false},
        {"taken name", "NewFolder", "ArchivLister.C_ArchivLister", "Taken", "", "reload", true},
        {"nothing typed", "NewFolder", "ArchivLister.C_ArchivLister", "", "", "", false},
    };
    entry("ArchivLister", "C_ArchivLister", {{"Current.0", win(at("shown"))}});
    entry("ArchivTree", "C_Archiv", {{"FullPath.0", win(at("chosen"))}});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(at("shown"));
        fs::remove_all(at("chosen"));
        // "shown/Taken" is made again each row, so that name stays taken.
        fs::create_directories(at("shown/Taken"));
        fs::create_directories(at("chosen"));
        edit_stand_in::typed() = row.typed;
        writes().clear();

        command(row.command, row.source);

        // The edit starts from the Text.NewFolder label in every row, the empty typed row
        // included.
        EXPECT_TRUE(wrote("TE_TextEdit:Get=New folder"));
        if (*row.made) {
            EXPECT_TRUE(fs::is_directory(at(row.made)));
        }
        // rfind(prefix, 0) == 0 tests a prefix, and "" has none, so "chosen" must stay empty
        // except where made starts with "chosen".
        EXPECT_EQ(fs::is_empty(at("chosen")), std::string(row.made).rfind("chosen", 0) != 0);
        // "shown" holds "Taken", plus the new folder when made starts with "s".
        EXPECT_EQ(count(at("shown")), *row.made == 's' ? 2 : 1);
        // Cuts "<type>." off the source, as "C_Archiv" from "ArchivTree.C_Archiv", since writes
        // name the control alone.
        const std::string source_name = std::string(row.source).substr(std::string(row.source).find('.') + 1);
        EXPECT_EQ(visible_writes(), *row.reload ? std::vector<std::string>{source_name + ":Visible=" + row.reload}
                                                : std::vector<std::string>{});
        const auto boxes = platform::take_shown_message_boxes();
        EXPECT_EQ(boxes.size(), row.error_box ? 1u : 0u);
        if (row.error_box && !boxes.empty()) {
            // The error text holds the typed name, not a path.
            EXPECT_EQ(boxes[0].text, std::string("Cannot make ") + row.typed);
        }
    }
    // A source that names no folder: nothing is made, not even at the root of the drive.
    fs::create_directories(at("c"));
    platform::set_drive({"C:", platform::drive_kind::fixed, at("c").string(), ""});
    // An empty entry call answers every question with the empty text, so FullPath.0 names no
    // folder even though C: is mapped onto "c".
    entry("ArchivTree", "C_Archiv", {});
    edit_stand_in::typed() = "Nowhere";
    command("NewSubFolder", "ArchivTree.C_Archiv");
    EXPECT_TRUE(fs::is_empty(at("c")));
    // The case shows one box instead.
    EXPECT_EQ(platform::take_shown_message_boxes().size(), 1u);
}

TEST_F(file_commands, new_playlist_runs_only_for_an_admitted_source) {
    // Admitted only from C_PlaylistLister, as DragDrop.NewPlaylist.Allow lists; from the archive
    // lister the command returns false.
    EXPECT_TRUE(player().NewPlaylist("NewPlaylist", "PlaylistLister.C_PlaylistLister"));
    EXPECT_FALSE(player().NewPlaylist("NewPlaylist", "ArchivLister.C_ArchivLister"));
}

}  // namespace
}  // namespace orvix::test
