#pragma once
// A probe control class and a fixture with a fresh control manager in a temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/class_registry.h"
#include "framework/control.h"
#include "framework/control_manager.h"
#include "tests/framework/class_override.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {

// A control whose `record` logs a handler call as "Name:Property=Value"; one log per class
// `Self`, shared by its controls.
template <class Self>
class recording_control : public control {
public:
    static std::vector<std::string>& log() {
        static std::vector<std::string> lines;
        return lines;
    }
    bool record(const std::string& property, const std::string& value) {
        log().push_back(name + ":" + property + "=" + value);
        return true;
    }
};

// Records every handler call as "Name:Property=Value" in one shared log.
class probe : public recording_control<probe> {
public:
    probe() {
        bind("Engine", &probe::record);
        bind("Show", &probe::record);
        bind("Visible", &probe::record);
        bind("Fail", &probe::fail);
        bind("Answer", &probe::answer);
        bind("Who", &probe::who);
        bind("ActiveXCall", &probe::record_activex);
        set_handler(base::type_of<base::mousedownevent>(), &probe::on_mousedown);
    }
    bool record_activex(const std::string& property, const std::string& value) {
        log().push_back(name + ":ActiveXCall:" + property + "=" + value);
        return true;
    }
    bool fail(const std::string&, const std::string&) { return false; }
    // Answers a query under its own property.
    bool answer(const std::string& property, const std::string& value) {
        set(property, "answer to " + value);
        return true;
    }
    // Records who drives it.
    bool who(const std::string& property, const std::string& value) {
        log().push_back(name + ":caller=" + get_path("Caller.Typ") + "." + get_path("Caller.Name"));
        return true;
    }
    bool on_mousedown(base::event& e) {
        log().push_back(name + ":mousedown");
        return true;
    }
};

class framework_test : public ::testing::Test {
protected:
    void SetUp() override {
        control_manager::instance().reset();
        probe::log().clear();
    }
    void TearDown() override {
        control_manager::instance().reset();
        script_links() = {};
        window_links() = {};
        commander_links() = {};
    }
    // Reads a database text into the manager's database, as a further database file.
    void load(const std::string& text, const std::string& file = "test.db") {
        folder.write(file, text);
        ASSERT_TRUE(manager().load_database(file));
    }
    static control_manager& manager() { return control_manager::instance(); }
    static std::vector<std::string>& calls() { return probe::log(); }

    temp_folder folder;
    working_directory cwd{folder.path()};
};

}  // namespace orvix::test
