#pragma once
// One interpreter for the whole test program: started once in a program folder made for
// the run (the skin's Engine.py and the test scripts under db/scripts), with the bridge's
// hooks installed. Each test gets a fresh control manager.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/python_interpreter.h"
#include "framework/control.h"
#include "framework/control_manager.h"
#include "tests/platform/kernel_scope.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {

// The program folder of a bridge test: db/scripts/Engine.py, the test scripts, and the file
// "python" when asked for.
inline void make_program_folder(const temp_folder& folder, bool python_file) {
    const std::filesystem::path source = ORVIX_SOURCE_DIR;
    folder.write("db/scripts/Engine.py", read_file(source / "data/db/scripts/Engine.py"));
    for (const auto& script : std::filesystem::directory_iterator(source / "tests/core/scripts"))
        folder.write("db/scripts/" + script.path().filename().string(), read_file(script.path()));
    if (python_file) folder.write("python", "");
}

// The repr of an expression evaluated in the main module, or "error:" and the exception's
// type name.
inline std::string eval(const std::string& expression, int mode = Py_eval_input) {
    const PyGILState_STATE state = PyGILState_Ensure();
    PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
    PyObject* result = PyRun_String(expression.c_str(), mode, globals, globals);
    std::string out;
    if (!result) {
        PyObject *type, *value, *trace;
        PyErr_Fetch(&type, &value, &trace);
        out = std::string("error:") + (type ? reinterpret_cast<PyTypeObject*>(type)->tp_name : "?");
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(trace);
    } else {
        PyObject* text = PyObject_Repr(result);
        out = text ? PyUnicode_AsUTF8(text) : "?";
        Py_XDECREF(text);
        Py_DECREF(result);
    }
    PyGILState_Release(state);
    return out;
}

// Runs statements in the main module; "" or the error as eval gives it.
inline std::string exec(const std::string& statements) {
    const std::string r = eval(statements, Py_file_input);
    return r == "None" ? "" : r;
}

// A control class for scripts to drive: "Answer" writes a reply into the property, "Act"
// logs "name:property=value". Each test file registers it under a class name of its own.
class probe_control : public control {
public:
    probe_control() {
        bind("Answer", &probe_control::answer);
        bind("Act", &probe_control::act);
    }
    static std::vector<std::string>& log() {
        static std::vector<std::string> lines;
        return lines;
    }
    bool answer(const std::string& property, const std::string& value) {
        set(property, "answer to " + value);
        return true;
    }
    bool act(const std::string& property, const std::string& value) {
        log().push_back(name + ":" + property + "=" + value);
        return true;
    }
};

class python_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static struct program {
            kernel_scope scope;
            temp_folder folder;
            program() {
                make_program_folder(folder, false);
                std::filesystem::current_path(folder.path());
                python_interpreter::install_links();
                python_interpreter::instance().start();
            }
        } once;
    }
    void SetUp() override {
        control_manager::instance().reset();
        python_interpreter::install_links();
        ASSERT_EQ(exec("import probe, enginec, enginec_extra\nprobe.calls.clear()"), "");
    }
    void TearDown() override { control_manager::instance().reset(); }

    // Reads a database text into the manager's database.
    void load(const std::string& text) {
        static int count = 0;
        const std::string file = "test" + std::to_string(++count) + ".db";
        const std::filesystem::path path = std::filesystem::current_path() / file;
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
        ASSERT_TRUE(control_manager::instance().load_database(file));
        std::filesystem::remove(path);
    }
    static control_manager& manager() { return control_manager::instance(); }
    static python_interpreter& bridge() { return python_interpreter::instance(); }
};

}  // namespace orvix::test
