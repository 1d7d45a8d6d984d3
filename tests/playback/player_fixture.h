#pragma once
// A player command hub in a fresh control manager, with its own engine channels: tests write
// commands, read the jobs the hub sent on channel 0 and feed engine status on channel 1.
// Controls the hub talks to can be stood in by `recorder`, registered under any class name.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "core/control_database.h"
#include "framework/class_registry.h"
#include "framework/control.h"
#include "framework/control_manager.h"
#include "framework/framework_links.h"
#include "core/play_state.h"
#include "playback/player_command.h"
#include "tests/framework/class_override.h"
#include "tests/platform/kernel_scope.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {

// Records every write that reaches a bound property as "Name:Property=Value" (the value is
// also stored, as for any control). Answers: after a write, `answers()["Name.Property.Value"]`
// or else `answers()["Name.Property"]` is stored under the property, so queries through
// control::call read it. The bound names are `bound()`, read when a recorder is made.
class recorder : public control {
public:
    recorder() {
        for (const auto& n : bound()) bind(n, &recorder::on_write);
    }
    static std::vector<std::string>& log() {
        static std::vector<std::string> lines;
        return lines;
    }
    static std::map<std::string, std::string>& answers() {
        static std::map<std::string, std::string> table;
        return table;
    }
    static std::vector<std::string>& bound() {
        static std::vector<std::string> names;
        return names;
    }
    static std::vector<std::string> default_bound() {
        return {"Engine", "Visible", "SetText", "State", "StepTo", "Command", "Play", "Playing", "FindNextSong",
                "PlayFade", "PlayFadeNr", "NextSong", "Stop", "Fill", "Goto", "DragDrop", "Model", "Open",
                "Close", "SetProgress", "SetAction", "SetStopFunction", "SetFokus", "Active", "Selection",
                "SavePosition", "LoadPosition", "Browse", "Start", "Set", "ShowPicture", "LoadPicture"};
    }
    bool on_write(const std::string& property, const std::string& value) {
        log().push_back(name + ":" + property + "=" + value);
        auto it = answers().find(name + "." + property + "." + value);
        if (it == answers().end()) it = answers().find(name + "." + property);
        if (it != answers().end()) set(property, it->second);
        return true;
    }
};

class player_test : public ::testing::Test {
protected:
    void SetUp() override {
        control_manager::instance().reset();
        now_playing() = {};
        reset_job_counter();
        recorder::log().clear();
        recorder::answers().clear();
        recorder::bound() = recorder::default_bound();
        drain_jobs();
    }
    void TearDown() override {
        control_manager::instance().reset();
        script_links() = {};
        window_links() = {};
        commander_links() = {};
        KomClose();
    }
    // Reads a database text into the manager's database, as a further database file.
    void load(const std::string& text, const std::string& file = "test.db") {
        folder.write(file, text);
        ASSERT_TRUE(manager().load_database(file));
    }
    static control_manager& manager() { return control_manager::instance(); }
    // The hub "PC_PlayerCommand", created from its entry (an empty one is added when missing).
    PlayerCommand& player() {
        if (!find_database_node(manager().database(), "PlayerCommand.PC_PlayerCommand"))
            load("(PlayerCommand\n(PC_PlayerCommand\n.Window = W_MainScreen\n)\n)\n", "player.db");
        auto* p = dynamic_cast<PlayerCommand*>(manager().get_control("PlayerCommand", "PC_PlayerCommand"));
        EXPECT_NE(p, nullptr);
        return *p;
    }
    // Writes a command as a skin or script does.
    void command(const std::string& property, const std::string& value) {
        manager().set("PlayerCommand", "PC_PlayerCommand", property, value);
    }
    // Every job text sent since the last call; clearings (blank runs) are not jobs.
    std::vector<std::string> jobs() {
        std::vector<std::string> out;
        std::vector<char> buffer(65536);
        while (KomGetString(buffer.data(), static_cast<int>(buffer.size()), 0)) out.push_back(buffer.data());
        return out;
    }
    void drain_jobs() { jobs(); }
    // The engine's status text, as the engine writes it.
    static void status(const std::string& text) { KomSetString(text.c_str(), 1); }
    // A status text with fields 2 (state), 4 (progress), 6 (time in ms) and 8 (song key).
    static std::string status_text(const std::string& state, int progress, int time_ms, const std::string& key) {
        return "#status\r1\r" + state + "\r3\r" + std::to_string(progress) + "\r5\r" + std::to_string(time_ms) +
               "\r7\r" + key + "\r";
    }
    static std::vector<std::string>& writes() { return recorder::log(); }

    kernel_scope kernel;
    temp_folder folder;
    working_directory cwd{folder.path()};
};

}  // namespace orvix::test
