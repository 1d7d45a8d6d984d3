// The embedded interpreter bridge. Lock and text rules: see the header.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "app/python_interpreter.h"

#include <cstdio>
#include <deque>

#include "core/string_utils.h"
#include "platform/paths.h"
#include "platform/user_folders.h"

namespace orvix {

namespace {

// Holds the interpreter lock for one entry; nests on one thread.
class interpreter_lock {
public:
    interpreter_lock() : state_(PyGILState_Ensure()) {}
    ~interpreter_lock() { PyGILState_Release(state_); }
    interpreter_lock(const interpreter_lock&) = delete;
    interpreter_lock& operator=(const interpreter_lock&) = delete;

private:
    PyGILState_STATE state_;
};

// A built-in module's functions and their method records; never freed, since the
// interpreter keeps pointers to them for the rest of the process.
struct module_record {
    std::string name;
    std::deque<script_function> functions;
    std::deque<PyMethodDef> methods;
};

std::deque<module_record>& modules() {
    static std::deque<module_record> all;
    return all;
}

constexpr const char* function_capsule = "orvix.script_function";

PyObject* new_text(const std::string& text) {
    return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
}

// A script's str or bytes as 8-bit text; false (with a Python error set) for anything else.
bool read_text(PyObject* object, std::string& out) {
    if (PyBytes_Check(object)) {
        out.assign(PyBytes_AS_STRING(object), static_cast<std::size_t>(PyBytes_GET_SIZE(object)));
        return true;
    }
    if (!PyUnicode_Check(object)) {
        PyErr_SetString(PyExc_TypeError, "a text argument is expected");
        return false;
    }
    PyObject* bytes = PyUnicode_AsEncodedString(object, "utf-8", "surrogateescape");
    if (!bytes) return false;
    out.assign(PyBytes_AS_STRING(bytes), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes)));
    Py_DECREF(bytes);
    return true;
}

PyObject* new_list(const std::vector<std::string>& texts) {
    PyObject* list = PyList_New(0);
    if (!list) return nullptr;
    for (const std::string& text : texts) {
        PyObject* item = new_text(text);
        if (!item || PyList_Append(list, item) < 0) {
            Py_XDECREF(item);
            Py_DECREF(list);
            return nullptr;
        }
        Py_DECREF(item);
    }
    return list;
}

PyObject* new_dict(const std::map<std::string, std::string>& map) {
    PyObject* dict = PyDict_New();
    if (!dict) return nullptr;
    for (const auto& [key, value] : map) {
        PyObject* k = new_text(key);
        PyObject* v = new_text(value);
        const bool ok = k && v && PyDict_SetItem(dict, k, v) == 0;
        Py_XDECREF(k);
        Py_XDECREF(v);
        if (!ok) {
            Py_DECREF(dict);
            return nullptr;
        }
    }
    return dict;
}

PyObject* new_value(const script_value& value) {
    struct visitor {
        PyObject* operator()(const std::string& text) const { return new_text(text); }
        PyObject* operator()(long number) const { return PyLong_FromLong(number); }
        PyObject* operator()(const std::vector<std::string>& texts) const { return new_list(texts); }
        PyObject* operator()(const std::map<std::string, std::string>& map) const { return new_dict(map); }
    };
    return std::visit(visitor{}, value);
}

// Reports a pending error on the script error stream and clears it. SystemExit is cleared
// without a report: a script must not end the program behind the shutdown's back.
void report_error() {
    if (!PyErr_Occurred()) return;
    if (PyErr_ExceptionMatches(PyExc_SystemExit)) {
        PyErr_Clear();
        return;
    }
    PyErr_Print();
}

// Parses the argument tuple as exactly `count` texts without NUL characters.
bool read_arguments(PyObject* args, int count, std::vector<std::string>& out) {
    if (PyTuple_GET_SIZE(args) != count) {
        PyErr_Format(PyExc_TypeError, "function takes exactly %d text arguments (%zd given)", count,
                     PyTuple_GET_SIZE(args));
        return false;
    }
    out.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (!read_text(PyTuple_GET_ITEM(args, i), out[static_cast<std::size_t>(i)])) return false;
        if (out[static_cast<std::size_t>(i)].find('\0') != std::string::npos) {
            PyErr_SetString(PyExc_ValueError, "embedded null character");
            return false;
        }
    }
    return true;
}

// The one C entry of every built-in function; `self` carries its record.
PyObject* call_builtin(PyObject* self, PyObject* args) {
    auto* function = static_cast<script_function*>(PyCapsule_GetPointer(self, function_capsule));
    if (!function) return nullptr;
    std::vector<std::string> texts;
    if (function->arguments > 0 && !read_arguments(args, function->arguments, texts)) {
        if (!function->on_bad_arguments) return nullptr;
        PyErr_Clear();
        return new_value(*function->on_bad_arguments);
    }
    try {
        return new_value(function->call(texts));
    } catch (const script_error& e) {
        PyErr_SetString(PyExc_RuntimeError, e.message.c_str());
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
    }
    return nullptr;
}

// The entry of functions that accept keyword arguments and ignore them.
PyObject* call_builtin_ignoring_keywords(PyObject* self, PyObject* args, PyObject*) { return call_builtin(self, args); }

// The main module's namespace (borrowed).
PyObject* main_namespace() {
    PyObject* main = PyImport_AddModule("__main__");
    return main ? PyModule_GetDict(main) : nullptr;
}

// A borrowed entry of the main module's namespace, or null.
PyObject* main_variable(const std::string& name) {
    PyObject* key = new_text(name);
    if (!key) return nullptr;
    PyObject* found = PyDict_GetItemWithError(main_namespace(), key);
    Py_DECREF(key);
    return found;
}

bool set_main_variable(const std::string& name, PyObject* object) {
    PyObject* key = new_text(name);
    const bool ok = key && PyDict_SetItem(main_namespace(), key, object) == 0;
    Py_XDECREF(key);
    return ok;
}

// True for a dotted name of identifiers ("tools", "lib.tools").
bool is_dotted_identifier(const std::string& name) {
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = name.find('.', start);
        const std::string part = name.substr(start, dot == std::string::npos ? dot : dot - start);
        PyObject* text = new_text(part);
        const bool ok = text && PyUnicode_IsIdentifier(text) == 1;
        Py_XDECREF(text);
        if (!ok) {
            PyErr_Clear();
            return false;
        }
        if (dot == std::string::npos) return true;
        start = dot + 1;
    }
}

// Sets an error of `type` naming the text.
void set_name_error(PyObject* type, const char* what, const std::string& name) {
    PyObject* text = new_text(name);
    if (!text) return;
    PyErr_Format(type, "%s %R", what, text);
    Py_DECREF(text);
}

// A new reference to the attribute, or null with the error set.
PyObject* attribute(PyObject* object, const std::string& name) {
    PyObject* key = new_text(name);
    if (!key) return nullptr;
    PyObject* found = PyObject_GetAttr(object, key);
    Py_DECREF(key);
    return found;
}

// New reference to the module, or null with the error set.
PyObject* import_by_name(const std::string& module) {
    if (!is_dotted_identifier(module)) {
        set_name_error(PyExc_ImportError, "not a module name:", module);
        return nullptr;
    }
    return PyImport_ImportModule(module.c_str());
}

// Engine.Control(name) as the scripts' own "from Engine import *" would give it; new
// reference, or null with the error set.
PyObject* make_control(const std::string& control_name) {
    PyObject* control_class = main_variable("Control");
    if (!control_class) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_NameError, "name 'Control' is not defined");
        return nullptr;
    }
    PyObject* arg = new_text(control_name);
    if (!arg) return nullptr;
    PyObject* made = PyObject_CallOneArg(control_class, arg);
    Py_DECREF(arg);
    return made;
}

// Calls function(argument); an error on the way there (either is null) or in the call is
// reported. Both references are released.
void call_and_release(PyObject* function, PyObject* argument) {
    PyObject* result = argument ? PyObject_CallOneArg(function, argument) : nullptr;
    if (!result) report_error();
    Py_XDECREF(result);
    Py_XDECREF(argument);
    Py_XDECREF(function);
}

}  // namespace

python_interpreter& python_interpreter::instance() {
    // Never destroyed: the process ends with the interpreter still running.
    static python_interpreter* bridge = new python_interpreter;
    return *bridge;
}

void python_interpreter::install_links() {
    script_link& link = script_links();
    link.start_interpreter = [] { instance().start(); };
    link.import_module = [](const std::string& module) { return instance().import_module(module) != nullptr; };
    link.create_object = [](const std::string& module, const std::string& class_name,
                            const std::string& control_name, const std::string& name) {
        return instance().create_object(module, class_name, control_name, name);
    };
    link.has_event = [](script_object_handle object, const std::string& property) {
        return instance().has_event(object, property);
    };
    link.call_event = [](const std::string& name, const std::string& property, const std::string& value) {
        instance().call_event(name, property, value);
    };
    link.run_script_function = [](const std::string& typ, const std::string& name, const std::string& address,
                                  const std::string& value) {
        instance().run_script_function(typ, name, address, value);
    };
}

void python_interpreter::start() {
    {
        std::lock_guard<std::mutex> lock(start_mutex_);
        if (starting_ || started_) return;
    }
    start_here();
}

void python_interpreter::start_in_background(std::function<void()> after) {
    std::lock_guard<std::mutex> lock(start_mutex_);
    if (starting_ || started_) return;
    starting_ = true;
    std::thread starter([this, after = std::move(after)] {
        start_here();
        if (after) after();
        std::lock_guard<std::mutex> done(start_mutex_);
        starting_ = false;
        start_done_.notify_all();
    });
    starter_ = starter.get_id();
    starter.detach();
}

bool python_interpreter::ready() {
    std::unique_lock<std::mutex> lock(start_mutex_);
    if (starting_ && std::this_thread::get_id() != starter_)
        start_done_.wait(lock, [this] { return !starting_; });
    return started_;
}

void python_interpreter::start_here() {
    // The interpreter leaves the program's locale alone and reads and writes UTF-8; it
    // installs no signal handlers, so SIGINT and SIGTERM stay the program's.
    PyPreConfig pre;
    PyPreConfig_InitPythonConfig(&pre);
    pre.configure_locale = 0;
    pre.utf8_mode = 1;
    PyStatus status = Py_PreInitialize(&pre);
    PyConfig config;
    PyConfig_InitPythonConfig(&config);
    config.install_signal_handlers = 0;
    config.parse_argv = 0;
    // Compiled scripts go to the user's cache folder, never beside the scripts (an installed
    // program folder is shared and not the user's to write in): a start reads them instead
    // of compiling the skin's scripts again. Without user folders nothing is written.
    const platform::user_folders folders = platform::current_user_folders();
    const std::string cache = folders.cache.empty() ? folders.data : folders.cache;
    config.write_bytecode = cache.empty() ? 0 : 1;
    if (!PyStatus_Exception(status) && !cache.empty())
        status = PyConfig_SetBytesString(&config, &config.pycache_prefix, (cache + "/python").c_str());
    // The site module stays: skin scripts import installed modules from the site-packages
    // folders it puts on the path. Its cost is hidden by the start in the background.
    config.site_import = 1;
    if (!PyStatus_Exception(status)) status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status)) {
        // The program runs on without scripts rather than ending here.
        std::fprintf(stderr, "python interpreter not started: %s\n", status.err_msg ? status.err_msg : "?");
        return;
    }
    started_ = true;
    register_module("enginec", enginec_table());
    register_module("enginec_extra", enginec_extra_table());
    place_script_files();
    // The scripts are found in db/scripts and its lib folder.
    run("import sys");
    run("sys.path.append(\"./db/scripts/\" )");
    run("sys.path.append(\"./db/scripts/lib\" )");
    run("print(sys.path, flush=True)");
    run("import Engine");
    // The file "python" lets script output through; it is never read.
    if (std::FILE* file = std::fopen(platform::to_native("python").c_str(), "r")) {
        std::fclose(file);
        // Line by line, since the interpreter is never shut down to flush a buffer.
        run("sys.stdout.reconfigure(line_buffering=True)");
    } else {
        run("nullWriter = Engine.NullWriter()");
        run("sys.stdout = nullWriter");
        run("sys.stderr = nullWriter");
    }
    // Give the lock back so that every later entry, from any thread, takes it itself.
    PyEval_SaveThread();
}

// A file a script writes beside the program (the burn list, the editor's work file) lands
// where the program's own do: an installed program folder is read-only and shared.
// "enginec_places.place(name)" gives the native path to use; "native(path)" the native path of
// a path as the trees name it (drive letters included), for a script that reads the file.
void python_interpreter::place_script_files() {
    register_module("enginec_places",
                    {{"place", 1, [](const std::vector<std::string>& a) -> script_value { return platform::user_place(a[0]); },
                      {}},
                     {"native", 1, [](const std::vector<std::string>& a) -> script_value { return platform::to_native(a[0]); },
                      {}}});
}

void python_interpreter::register_module(const std::string& name, std::vector<script_function> table) {
    if (!ready()) return;
    interpreter_lock hold;
    module_record& record = modules().emplace_back();
    record.name = name;
    PyObject* module = PyModule_New(name.c_str());
    if (!module) return report_error();
    for (script_function& function : table) {
        script_function& kept = record.functions.emplace_back(std::move(function));
        PyMethodDef& method = record.methods.emplace_back();
        method.ml_name = kept.name.c_str();
        if (kept.keywords_ignored) {
            method.ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call_builtin_ignoring_keywords));
            method.ml_flags = METH_VARARGS | METH_KEYWORDS;
        } else {
            method.ml_meth = call_builtin;
            method.ml_flags = METH_VARARGS;
        }
        method.ml_doc = nullptr;
        PyObject* capsule = PyCapsule_New(&kept, function_capsule, nullptr);
        PyObject* callable = capsule ? PyCFunction_NewEx(&method, capsule, nullptr) : nullptr;
        Py_XDECREF(capsule);
        if (!callable || PyModule_AddObject(module, kept.name.c_str(), callable) < 0) {
            Py_XDECREF(callable);
            report_error();
        }
    }
    if (PyDict_SetItemString(PyImport_GetModuleDict(), name.c_str(), module) < 0) report_error();
    Py_DECREF(module);
}

void python_interpreter::run(const std::string& code) {
    if (!ready()) return;
    std::string copy;
    copy.reserve(code.size());
    for (char c : code) {
        copy += c;
        if (c == '\\') copy += '\\';
    }
    interpreter_lock hold;
    PyObject* globals = main_namespace();
    PyObject* result = PyRun_String(copy.c_str(), Py_file_input, globals, globals);
    if (!result) return report_error();
    Py_DECREF(result);
}

bool python_interpreter::has_event(script_object_handle object, const std::string& property) {
    if (!ready() || !object) return false;
    interpreter_lock hold;
    PyObject* key = new_text("on" + property);
    const bool found = key && PyObject_HasAttr(static_cast<PyObject*>(object), key) == 1;
    Py_XDECREF(key);
    PyErr_Clear();
    return found;
}

bool python_interpreter::call_event(const std::string& instance, const std::string& property,
                                    const std::string& value) {
    if (!ready()) return true;
    interpreter_lock hold;
    PyObject* object = main_variable(instance);
    if (!object) {
        if (!PyErr_Occurred()) set_name_error(PyExc_NameError, "no script object named", instance);
        report_error();
        return true;
    }
    PyObject* handler = attribute(object, "on" + property);
    call_and_release(handler, handler ? new_text(value) : nullptr);
    return true;
}

void python_interpreter::run_script_function(const std::string&, const std::string& name,
                                             const std::string& address, const std::string&) {
    std::vector<std::string> pieces;
    if (split_string(pieces, address, '.') < 3) return;
    if (!ready() || pieces[0] != "ScriptFunction") return;
    interpreter_lock hold;
    run("from Engine import *");
    PyObject* module = static_cast<PyObject*>(import_module(pieces[1]));
    if (!module) return;
    PyObject* function = attribute(module, pieces[2]);
    Py_DECREF(module);
    call_and_release(function, function ? make_control(name) : nullptr);
}

script_object_handle python_interpreter::import_module(const std::string& module) {
    if (!ready()) return nullptr;
    interpreter_lock hold;
    // Like "import a.b": the top-level package is bound in the main module.
    const std::string top = module.substr(0, module.find('.'));
    PyObject* package = import_by_name(top);
    if (!package) {
        report_error();
        return nullptr;
    }
    const bool bound = set_main_variable(top, package);
    Py_DECREF(package);
    if (!bound) {
        report_error();
        return nullptr;
    }
    return import(module);
}

script_object_handle python_interpreter::import(const std::string& module) {
    if (!ready()) return nullptr;
    interpreter_lock hold;
    PyObject* found = import_by_name(module);
    if (!found) PyErr_Clear();
    return found;
}

script_object_handle python_interpreter::get_attribute(script_object_handle object, const std::string& name) {
    if (!ready() || !object) return nullptr;
    interpreter_lock hold;
    PyObject* found = attribute(static_cast<PyObject*>(object), name);
    if (!found) PyErr_Clear();
    return found;
}

script_object_handle python_interpreter::create_object(const std::string& module, const std::string& class_name,
                                                       const std::string& control_name,
                                                       const std::string& instance) {
    if (!ready()) return nullptr;
    interpreter_lock hold;
    run("from Engine import *");
    PyObject* made = nullptr;
    if (PyObject* mod = static_cast<PyObject*>(import(module))) {
        PyObject* cls = attribute(mod, class_name);
        PyObject* control = cls ? make_control(control_name) : nullptr;
        made = control ? PyObject_CallOneArg(cls, control) : nullptr;
        Py_XDECREF(control);
        Py_XDECREF(cls);
        Py_DECREF(mod);
    }
    if (made && set_main_variable(instance, made)) return made;
    Py_XDECREF(made);
    report_error();
    // As when the assignment failed: the variable keeps what it held before.
    PyObject* older = main_variable(instance);
    PyErr_Clear();
    Py_XINCREF(older);
    return older;
}

script_object_handle python_interpreter::to_list(const std::vector<std::string>& texts) {
    if (!ready()) return nullptr;
    interpreter_lock hold;
    return new_list(texts);
}

script_object_handle python_interpreter::to_dict(const std::map<std::string, std::string>& map) {
    if (!ready()) return nullptr;
    interpreter_lock hold;
    return new_dict(map);
}

}  // namespace orvix
