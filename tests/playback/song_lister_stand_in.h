#pragma once
// Stand-ins for the controls on the play road: a song lister that answers the lister
// queries and keys, a player script that can take a request over, and a main window whose
// "SetFokus" moves the focus. Each records its writes like `recorder`.
#include <map>
#include <string>
#include <vector>

#include "framework/native_window.h"
#include "tests/playback/player_fixture.h"

namespace orvix::test {

// Entries (item property -> value) and the selected positions, ascending.
struct lister_content {
    std::vector<std::map<std::string, std::string>> entries;
    std::vector<int> selected;
};

class song_lister_stand_in : public control {
public:
    static std::map<std::string, lister_content>& contents() {
        static std::map<std::string, lister_content> table;
        return table;
    }
    song_lister_stand_in() {
        bind("DragDrop", &song_lister_stand_in::DragDrop);
        bind("Model", &song_lister_stand_in::Model);
        bind("Visible", &song_lister_stand_in::Visible);
        set_handler(base::type_of<base::keydownevent>(), &song_lister_stand_in::on_keydown);
    }
    lister_content& content() { return contents()[name]; }

    // "Count", "SelectionNr.k" or "Property.k" of the k-th selected entry.
    bool DragDrop(const std::string&, const std::string& value) {
        const lister_content& c = content();
        if (value == "Count") {
            set("DragDrop", std::to_string(c.selected.size()));
            return true;
        }
        std::string property, index;
        split_name_rest(value, property, index);
        const auto k = static_cast<std::size_t>(decimal_value(index));
        std::string answer;
        if (k < c.selected.size())
            answer = property == "SelectionNr" ? std::to_string(c.selected[k]) : item(c.selected[k], property);
        set("DragDrop", answer);
        return true;
    }
    // "Property.n" of entry n.
    bool Model(const std::string&, const std::string& value) {
        std::string property, index;
        split_name_rest(value, property, index);
        set("Model", item(decimal_value(index), property));
        return true;
    }
    bool Visible(const std::string&, const std::string& value) {
        if (value == "Model.Size") set("ViewValue", std::to_string(content().entries.size()));
        return true;
    }
    bool on_keydown(base::event& e) {
        const auto& key = base::as<base::keydownevent>(e);
        keys().push_back(name + ":" + std::to_string(key.key_code) + "/" + std::to_string(key.modifier));
        lister_content& c = content();
        if (key.key_code == base::key_home && !c.entries.empty()) c.selected = {0};
        if (key.key_code == base::key_left && !c.selected.empty() && c.selected[0] > 0)
            c.selected = {c.selected[0] - 1};
        if (key.key_code == base::key_space && key.modifier == base::key_shift && !c.selected.empty())
            set_property("PlayerCommand", "PC_PlayerCommand", "Play", name);
        return true;
    }
    // Every key handed to a lister, as "Name:code/modifier".
    static std::vector<std::string>& keys() {
        static std::vector<std::string> lines;
        return lines;
    }

private:
    std::string item(int position, const std::string& property) {
        const lister_content& c = content();
        if (position < 0 || position >= static_cast<int>(c.entries.size())) return {};
        auto it = c.entries[position].find(property);
        return it == c.entries[position].end() ? std::string() : it->second;
    }
};

// The player script: records, and answers "Play" or "PlayFade" by taking the request over
// when `takes_over()` names that property.
class script_stand_in : public recorder {
public:
    static std::string& takes_over() {
        static std::string property;
        return property;
    }
    script_stand_in() {
        bind("Play", &script_stand_in::on_request);
        bind("PlayFade", &script_stand_in::on_request);
    }
    bool on_request(const std::string& property, const std::string& value) {
        on_write(property, value);
        if (property == takes_over()) set("Playing", "true");
        return true;
    }
};

// The main window: "SetFokus" moves the keyboard focus, as the real window does.
class window_stand_in : public recorder {
public:
    window_stand_in() { bind("SetFokus", &window_stand_in::SetFokus); }
    bool SetFokus(const std::string& property, const std::string& value) {
        on_write(property, value);
        focused_control_name = value;
        return true;
    }
};

// The database of the play road: the hub accepting Play from the three song listers, the
// scripts, the displays, the buttons, the listers and the main window.
inline std::string play_road_database() {
    return "(PlayerCommand\n(PC_PlayerCommand\n.Window = W_MainScreen\n(DragDrop\n(Play\n(Allow\n"
           ": C_PlaylistFileLister\n: C_ArchivLister\n: C_ExplorerLister\n)\n)\n)\n)\n)\n"
           "(Script\n(PY_Player\n.Playing = false\n)\n(PY_Options\n.Option.Radio.Play = digital\n)\n)\n"
           "(Bitmap\n(TO_Title\n.X = 0\n)\n(TO_Time\n.X = 0\n)\n)\n"
           "(Button\n(B_Back\n.X = 0\n)\n(B_Forward\n.X = 0\n)\n)\n"
           "(Window\n(W_MainScreen\n.X = 0\n)\n)\n"
           "(PlaylistFileLister\n(C_PlaylistFileLister\n.X = 0\n)\n)\n"
           "(ArchivLister\n(C_ArchivLister\n.X = 0\n)\n)\n"
           "(ExplorerLister\n(C_ExplorerLister\n.X = 0\n)\n)\n"
           "(TreeView\n(C_Archiv\n.X = 0\n)\n)\n";
}

// The fixture of the play road: stand-ins registered, the database loaded, the options
// script live, the hub created.
class play_road_test : public player_test {
protected:
    void SetUp() override {
        player_test::SetUp();
        song_lister_stand_in::contents().clear();
        song_lister_stand_in::keys().clear();
        script_stand_in::takes_over().clear();
        focused_control_name.clear();
        load(play_road_database(), "road.db");
        manager().get_control("Script", "PY_Options");
        player();
    }
    void TearDown() override {
        focused_control_name.clear();
        player_test::TearDown();
    }
    // A live lister holding `count` entries "C:\<Name>\Song<i>.mp3" titled "Song <i>".
    void fill(const std::string& name, int count, std::vector<int> selected = {}) {
        lister_content& c = song_lister_stand_in::contents()[name];
        c.entries.clear();
        for (int i = 0; i < count; ++i)
            c.entries.push_back({{"FullPath", "C:\\" + name + "\\Song" + std::to_string(i) + ".mp3"},
                                 {"Text", "Song " + std::to_string(i)}});
        c.selected = std::move(selected);
        manager().get_control(typ_of(name), name);
    }
    static std::string typ_of(const std::string& lister) { return lister.substr(2); }
    // The job text of a plain file play with job number `number`.
    static std::string file_job(int number, const std::string& path) {
        return engine_job_text(number, "command\rplay\rfile000\r" + path + "\r");
    }
    static bool wrote(const std::string& line) {
        for (const auto& w : writes())
            if (w == line) return true;
        return false;
    }

    class_override script_class{"Script", &make_control<script_stand_in>};
    class_override bitmap_class{"Bitmap", &make_control<recorder>};
    class_override button_class{"Button", &make_control<recorder>};
    class_override tree_class{"TreeView", &make_control<recorder>};
    class_override window_class{"Window", &make_control<window_stand_in>};
    class_override playlist_class{"PlaylistFileLister", &make_control<song_lister_stand_in>};
    class_override archive_class{"ArchivLister", &make_control<song_lister_stand_in>};
    class_override explorer_class{"ExplorerLister", &make_control<song_lister_stand_in>};
};

}  // namespace orvix::test
