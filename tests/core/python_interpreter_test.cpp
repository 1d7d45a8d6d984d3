// The interpreter bridge: start-up output, script objects and their handlers, script
// functions, object creation, texts, and entries from a second thread.
#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "framework/class_registry.h"
#include "framework/control.h"
#include "platform/main_thread.h"
#include "tests/core/python_fixture.h"

namespace orvix::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// --- start-up output --------------------------------------------------------------------------

// Starts an interpreter in a fresh program folder with fd 1 and 2 going to files, lets a
// script print and fail, and returns a bit set of what went wrong (0: as expected). Started
// in the background, the entries made at once wait for it, and a module registered after
// the start on its thread is there.
int start_and_check_output(bool python_file, bool background) {
    temp_folder folder;
    make_program_folder(folder, python_file);
    std::filesystem::current_path(folder.path());
    std::fflush(stdout);
    std::FILE* out = std::freopen("out.txt", "w", stdout);
    std::FILE* err = std::freopen("err.txt", "w", stderr);
    if (!out || !err) return 64;
    auto& bridge = python_interpreter::instance();
    if (background)
        bridge.start_in_background([&bridge] { bridge.register_module("late", {}); });
    bridge.start();
    bridge.run("print('script says hello')");
    bridge.run("raise ValueError('script fails loudly')");
    std::fflush(stdout);
    std::fflush(stderr);
    const std::string printed = read_file("out.txt");
    const std::string errors = read_file("err.txt");
    int wrong = 0;
    if (printed.find("db/scripts/") == std::string::npos) wrong |= 1;  // the search path, always
    if ((printed.find("script says hello") != std::string::npos) != python_file) wrong |= 2;
    if ((errors.find("script fails loudly") != std::string::npos) != python_file) wrong |= 4;
    if ((bridge.import("late") != nullptr) != background) wrong |= 8;
    return wrong;
}

TEST(python_start, script_output_appears_only_with_the_file_python) {
    // Each case needs a process of its own: the interpreter starts once per process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool background : {false, true})
        for (bool python_file : {false, true}) {
            SCOPED_TRACE(std::string(python_file ? "with python" : "without python") +
                         (background ? ", started in the background" : ""));
            EXPECT_EXIT(std::_Exit(start_and_check_output(python_file, background)), ::testing::ExitedWithCode(0), "");
        }
}

// --- a control class for the tests ---------------------------------------------------------

ORVIX_REGISTER_CONTROL_CLASS("PyProbe", probe_control);

const char* recorder_db =
    "(Button\n"
    "(SC_Rec\n.SubTyp = ScriptControl\n.Class = probe.Recorder\n)\n"
    "(SC_Two\n.SubTyp = ScriptControl\n.Class = probe.Recorder\n.Instance = second\n)\n"
    "(SC_Broken\n.SubTyp = ScriptControl\n.Class = probe.Broken\n)\n"
    "(SC_Missing\n.SubTyp = ScriptControl\n.Class = nosuchmodule.Recorder\n)\n"
    ")\n";

class python_bridge : public python_test {};

// --- script objects and handlers -------------------------------------------------------------

TEST_F(python_bridge, a_script_control_gets_its_object_and_hears_its_writes) {
    load(recorder_db);
    control* rec = manager().get_control("Button", "SC_Rec");
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(rec->has_script);
    EXPECT_EQ(rec->script_instance, "SC_Rec");
    EXPECT_EQ(exec("assert SC_Rec.control.name == 'SC_Rec'"), "");

    rec->activate("Show", "true");
    rec->activate("Hide", "x");  // no onHide: nothing is called
    EXPECT_EQ(eval("probe.calls"), "[('new', 'SC_Rec'), ('Show', 'true')]");
    EXPECT_EQ(rec->get("Show"), "true");  // the write is stored as well

    // A handler that fails or even asks to exit: the write goes on, the process too.
    rec->activate("Fail", "1");
    rec->activate("Exit", "1");
    EXPECT_EQ(rec->get("Exit"), "1");

    // An object named by "Instance"; a handler's write reaches another object's handler.
    control* two = manager().get_control("Button", "SC_Two");
    ASSERT_TRUE(two->has_script);
    ASSERT_EQ(exec("probe.calls.clear()"), "");
    rec->activate("Forward", "SC_Two");
    EXPECT_EQ(eval("probe.calls"), "[('Show', 'forwarded')]");
    EXPECT_EQ(eval("second.control.name"), "'SC_Two'");

    EXPECT_FALSE(manager().get_control("Button", "SC_Broken")->has_script);
    EXPECT_FALSE(manager().get_control("Button", "SC_Missing")->has_script);
}

TEST_F(python_bridge, values_reach_the_handler_unchanged_and_names_run_no_code) {
    load(recorder_db);
    control* rec = manager().get_control("Button", "SC_Rec");
    ASSERT_TRUE(rec->has_script);
    ASSERT_EQ(exec("probe.calls.clear()"), "");

    const std::vector<std::string> values = {
        "say \"hi\")\nimport os", "c:\\music\\", "a'b\\\"c\r\nd", std::string("bytes \xff\xfe\x01 end"), "",
    };
    for (const std::string& value : values) bridge().call_event("SC_Rec", "Show", value);
    ASSERT_EQ(exec("got = [bytes(v, 'utf-8', 'surrogateescape') for (_, v) in probe.calls]"), "");
    const PyGILState_STATE state = PyGILState_Ensure();
    PyObject* got = PyDict_GetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), "got");
    ASSERT_EQ(PyList_Size(got), static_cast<Py_ssize_t>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        PyObject* item = PyList_GetItem(got, static_cast<Py_ssize_t>(i));
        EXPECT_EQ(std::string(PyBytes_AsString(item), static_cast<std::size_t>(PyBytes_Size(item))), values[i]);
    }
    PyGILState_Release(state);

    // Property and instance names are names, never code.
    ASSERT_EQ(exec("probe.calls.clear()"), "");
    const char* attacks[] = {"x(); import os", "Show('1'); probe.calls.append('ran')", "Show(\"x\")#"};
    for (const char* property : attacks) {
        SCOPED_TRACE(property);
        EXPECT_FALSE(bridge().has_event(rec->script_object, property));
        EXPECT_TRUE(bridge().call_event("SC_Rec", property, "v"));
    }
    EXPECT_TRUE(bridge().call_event("probe.calls.append('ran') or SC_Rec", "Show", "v"));
    EXPECT_EQ(eval("probe.calls"), "[]");
}

TEST_F(python_bridge, run_doubles_backslashes_so_quoted_paths_arrive_single) {
    bridge().run("probe.calls.append('c:\\music')");
    EXPECT_EQ(eval("probe.calls[-1] == 'c:' + chr(92) + 'music'"), "True");
    bridge().run("this is no python");  // reported on the script error stream, then cleared
    EXPECT_EQ(eval("1 + 1"), "2");
}

TEST_F(python_bridge, script_functions_need_the_full_address) {
    struct row {
        const char* address;
        const char* calls;
    };
    const row rows[] = {
        {"ScriptFunction.probe", "[]"},
        {"Script.probe.refresh", "[]"},
        {"scriptfunction.probe.refresh", "[]"},
        {"ScriptFunction.probe.nosuchfunction", "[]"},
        {"ScriptFunction.probe(); import os.refresh", "[]"},
        {"ScriptFunction.probe.refresh", "[('refresh', 'Synchronize')]"},
        {"ScriptFunction.probe.refresh.more", "[('refresh', 'Synchronize')]"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.address);
        ASSERT_EQ(exec("probe.calls.clear()"), "");
        bridge().run_script_function("Synchronize", "Synchronize", r.address, "");
        EXPECT_EQ(eval("probe.calls"), r.calls);
    }
}

TEST_F(python_bridge, object_creation_is_made_from_the_names_and_runs_no_text) {
    script_object_handle first = bridge().create_object("probe", "Recorder", "A", "made");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(eval("made.control.name"), "'A'");
    // A failing creation leaves the older object under the name and returns it.
    EXPECT_EQ(bridge().create_object("probe", "Broken", "B", "made"), first);
    EXPECT_EQ(eval("made.control.name"), "'A'");
    // Names that would be code if they were pasted into a text are only names.
    struct row {
        const char *module, *class_name;
    } refused[] = {
        {"probe", "Recorder(Control('x'));injected=1;x=probe.Recorder"},
        {"probe;injected=1", "Recorder"},
        {"nosuchmodule", "Recorder"},
        {"probe", "missing"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.module) + "." + r.class_name);
        EXPECT_EQ(bridge().create_object(r.module, r.class_name, "A", "fresh"), nullptr);
    }
    EXPECT_EQ(eval("'injected' in dir()"), "False");
    // Control names and instance names are passed whole, quotes and all.
    ASSERT_NE(bridge().create_object("probe", "Recorder", "a\")\ninjected=1 #", "q"), nullptr);
    EXPECT_EQ(eval("q.control.name"), "'a\")\\ninjected=1 #'");
    EXPECT_EQ(eval("'injected' in dir()"), "False");
}

TEST_F(python_bridge, imports_attributes_and_converters) {
    EXPECT_EQ(bridge().import("nosuchmodule"), nullptr);
    EXPECT_EQ(bridge().import_module("nosuchmodule"), nullptr);
    EXPECT_EQ(bridge().import("../probe"), nullptr);
    script_object_handle probe = bridge().import("probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_NE(bridge().get_attribute(probe, "refresh"), nullptr);
    EXPECT_EQ(bridge().get_attribute(probe, "missing"), nullptr);
    EXPECT_EQ(bridge().get_attribute(nullptr, "refresh"), nullptr);
    EXPECT_NE(bridge().import_module("json"), nullptr);
    EXPECT_EQ(eval("json.dumps(1)"), "'1'");  // bound in the main module like "import json"
    EXPECT_EQ(eval("Engine.NullWriter().write('abc')"), "3");

    const PyGILState_STATE state = PyGILState_Ensure();
    auto* dict = static_cast<PyObject*>(bridge().to_dict({}));
    auto* list = static_cast<PyObject*>(bridge().to_list({"b", "a"}));
    EXPECT_EQ(PyDict_Size(dict), 0);
    EXPECT_EQ(PyList_Size(list), 2);
    Py_DECREF(dict);
    Py_DECREF(list);
    PyGILState_Release(state);
}

// Skin scripts import what is installed beside the interpreter (site-packages, dist-packages).
TEST_F(python_bridge, a_script_imports_an_installed_module) {
    ASSERT_NE(bridge().import_module("uses_installed"), nullptr);
    EXPECT_THAT(eval("uses_installed.where"), HasSubstr("dist-packages"));
}

// --- threads ---------------------------------------------------------------------------------

TEST_F(python_bridge, requests_from_another_thread_run_handlers_without_deadlock) {
    platform::set_main_thread();
    load(recorder_db);
    control* rec = manager().get_control("Button", "SC_Rec");
    ASSERT_TRUE(rec->has_script);
    ASSERT_EQ(exec("probe.calls.clear()"), "");

    // A commander-style request: handed to the main thread, which is idle in its loop.
    std::atomic<bool> done{false};
    std::thread commander([&] {
        platform::run_on_main_thread([] { control_manager::instance().set("Button", "SC_Rec", "Show", "from thread"); });
        // The lock was given back after the start: another thread can enter directly too.
        python_interpreter::instance().call_event("SC_Rec", "Show", "direct");
        done = true;
    });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < give_up) {
        platform::serve_main_thread_requests();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!done) {
        commander.detach();
        FAIL() << "the request did not complete";
    }
    commander.join();
    EXPECT_EQ(eval("probe.calls"), "[('Show', 'from thread'), ('Show', 'direct')]");
}

}  // namespace
}  // namespace orvix::test
