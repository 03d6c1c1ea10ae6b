// What scripts may do. Three layers: each slot sees a reduced set of builtins with a guarded
// import; source that names the attributes that lead from any object to the interpreter's
// internals is refused before it runs; and an audit hook refuses files, processes, the network
// and every unlisted import for whatever still gets through.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <frameobject.h>

#include "script/python/PythonRuntime.h"
#include "script/python/PythonSandbox.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>

namespace kelv::python
{
namespace
{
// Modules scripts may import, loaded once while the runtime starts.
const char* const standardModules[] = { "math", "cmath", "random", "re", "itertools", "functools", "collections",
                                        "bisect", "heapq", "fractions", "json", "copy" };

const char* const allowedBuiltins[] = {
    "abs", "all", "any", "ascii", "bin", "bool", "bytearray", "bytes", "callable", "chr", "classmethod", "complex",
    "dict", "dir", "divmod", "enumerate", "filter", "float", "format", "frozenset", "hash", "hex", "id", "int",
    "isinstance", "issubclass", "iter", "len", "list", "map", "max", "min", "next", "object", "oct", "ord", "pow",
    "print", "property", "range", "repr", "reversed", "round", "set", "slice", "sorted", "staticmethod", "str",
    "sum", "super", "tuple", "type", "zip", "globals", "locals", "__build_class__", "None", "True", "False",
    "Ellipsis", "NotImplemented", "BaseException", "Exception", "StopIteration", "StopAsyncIteration",
    "GeneratorExit", "ArithmeticError", "AssertionError", "AttributeError", "BufferError", "EOFError",
    "FloatingPointError", "ImportError", "IndexError", "KeyError", "LookupError", "MemoryError", "NameError",
    "NotImplementedError", "OSError", "OverflowError", "RecursionError", "ReferenceError", "RuntimeError",
    "SyntaxError", "TimeoutError", "TypeError", "UnboundLocalError", "UnicodeError", "ValueError",
    "ZeroDivisionError", "PermissionError", "ModuleNotFoundError", "Warning", "UserWarning",
    "DeprecationWarning", "RuntimeWarning",
};

// Trusted helpers, run with the full interpreter while the runtime starts.
const char* const helperSource = R"PY(
import ast, traceback, sys, types, os, posix, linecache

# Tracebacks show the lines of the scripts they come from, never those of a file on disk.
linecache.updatecache = lambda *args, **kwargs: []
linecache.checkcache = lambda *args, **kwargs: None

def remember(source, filename):
    linecache.cache[filename] = (len(source), None, source.splitlines(True), filename)

# Scripts never see the environment: the interpreter's copies of it are emptied (the process's
# own environment is not touched).
os.environ._data.clear()
posix.environ.clear()

_blocked = {
    '__subclasses__', '__globals__', '__builtins__', '__code__', '__closure__', '__dict__', '__base__',
    '__bases__', '__mro__', '__class__', '__getattribute__', '__reduce__', '__reduce_ex__', '__import__',
    '__loader__', '__spec__', '__self__', '__func__', '__wrapped__', '__objclass__', '__set_name__',
    '__init_subclass__', '__subclasshook__', '__defaults__', '__kwdefaults__', '__traceback__', '__context__',
    '__cause__', 'mro', 'f_globals', 'f_builtins', 'f_locals', 'f_back', 'f_code', 'f_trace', 'gi_frame',
    'gi_code', 'cr_frame', 'cr_code', 'ag_frame', 'ag_code', 'tb_frame', 'tb_next', 'co_code', 'func_globals',
}

def blocked(name):
    return isinstance(name, str) and (name in _blocked or (name.startswith('__') and name.endswith('__')
                                                           and name not in _plain_dunders))

_plain_dunders = {
    '__init__', '__name__', '__doc__', '__qualname__', '__module__', '__len__', '__str__', '__repr__', '__hash__',
    '__eq__', '__ne__', '__lt__', '__le__', '__gt__', '__ge__', '__bool__', '__iter__', '__next__', '__enter__',
    '__exit__', '__call__', '__getitem__', '__setitem__', '__delitem__', '__contains__', '__add__', '__sub__',
    '__mul__', '__truediv__', '__floordiv__', '__mod__', '__pow__', '__neg__', '__pos__', '__abs__',
    '__radd__', '__rsub__', '__rmul__', '__rtruediv__', '__iadd__', '__isub__', '__imul__', '__and__', '__or__',
    '__xor__', '__invert__', '__lshift__', '__rshift__', '__int__', '__float__', '__index__', '__round__',
    '__format__', '__new__', '__del__', '__slots__', '__main__', '__file__', '__all__', '__version__',
    '__getattr__', '__setattr__', '__delattr__', '__post_init__', '__missing__', '__reversed__',
}

def check(source, filename):
    try:
        tree = ast.parse(source, filename)
    except (SyntaxError, ValueError, MemoryError, RecursionError):
        return None  # compiling reports it in its own words
    for node in ast.walk(tree):
        name = None
        if isinstance(node, ast.Attribute):
            name = node.attr
        elif isinstance(node, ast.Name) and node.id in ('__builtins__', '__import__', '__loader__', '__spec__'):
            name = node.id
        if name is not None and blocked(name):
            return "'%s' is not available to scripts (line %d)" % (name, getattr(node, 'lineno', 0))
    return None

_getattr, _setattr, _hasattr, _delattr = getattr, setattr, hasattr, delattr

def safe_getattr(obj, name, *default):
    if blocked(name):
        raise AttributeError("'%s' is not available to scripts" % name)
    return _getattr(obj, name, *default)

def safe_setattr(obj, name, value):
    if blocked(name):
        raise AttributeError("'%s' is not available to scripts" % name)
    _setattr(obj, name, value)

def safe_hasattr(obj, name):
    return not blocked(name) and _hasattr(obj, name)

def safe_delattr(obj, name):
    if blocked(name):
        raise AttributeError("'%s' is not available to scripts" % name)
    _delattr(obj, name)

def settle():
    pass

def no_input(prompt=''):
    raise EOFError('no input')

def format_error(kind, value, tb):
    return ''.join(traceback.format_exception(kind, value, tb))

class Output:
    def __init__(self, emit):
        self._emit = emit
    def write(self, text):
        self._emit(text)
        return len(text)
    def flush(self):
        pass

def module_view(module):
    # A fresh module of the public names only: no private helpers and no other modules, which
    # would lead on to the rest of the interpreter.
    view = types.ModuleType(module.__name__)
    for key, value in vars(module).items():
        if not key.startswith('_') and not isinstance(value, types.ModuleType):
            setattr(view, key, value)
    return view

class Limits:
    float_info = sys.float_info
    maxsize = sys.maxsize
    version_info = sys.version_info
)PY";

struct Slot
{
    PyObject* globals = nullptr;
    PyObject* modules = nullptr; // the program's modules of this slot, by name
    std::function<void (const std::string&)> output;
    bool used = false;
};

std::array<Slot, 16> slots;
int current = 0;
PyObject* helpers = nullptr;       // the trusted helpers' globals
PyObject* builtinsTemplate = nullptr;
PyObject* fakeSys = nullptr;
std::set<std::string> allowedModules;
std::atomic<bool> scriptsRunning { false }; // false only while the runtime prepares itself
bool stopCheckOn = true;

PyObject* helper (const char* name)
{
    return PyDict_GetItemString (helpers, name); // borrowed
}


int auditHook (const char* event, PyObject* args, void*)
{
    if (! scriptsRunning.load (std::memory_order_relaxed))
        return 0;
    static const std::set<std::string> harmless { "compile", "exec", "builtins.id", "object.__setattr__", "object.__delattr__",
                                                  "sys._getframe" };
    if (harmless.count (event) != 0)
        return 0;
    if (std::strcmp (event, "import") == 0 && PyTuple_Check (args) && PyTuple_GET_SIZE (args) > 0)
    {
        const char* name = PyUnicode_Check (PyTuple_GET_ITEM (args, 0)) ? PyUnicode_AsUTF8 (PyTuple_GET_ITEM (args, 0)) : nullptr;
        if (name != nullptr && allowedModules.count (std::string (name).substr (0, std::string (name).find ('.'))) != 0)
            return 0;
        PyErr_Format (PyExc_ImportError, "import of '%s' is not allowed", name != nullptr ? name : "?");
        return -1;
    }
    PyErr_Format (PyExc_PermissionError, "%s is not available to scripts", event);
    return -1;
}

/** The stop check: while the stop flag is set, every line a script reaches raises. */
int traceCheck (PyObject*, PyFrameObject*, int, PyObject*)
{
    if (stopCheckOn && stopFlag.load (std::memory_order_relaxed) != 0)
    {
        PyErr_SetString (PyExc_TimeoutError, "the script took too long");
        return -1;
    }
    return 0;
}

PyObject* emitOutput (PyObject*, PyObject* arg)
{
    Py_ssize_t size = 0;
    const char* text = PyUnicode_Check (arg) ? PyUnicode_AsUTF8AndSize (arg, &size) : nullptr;
    if (text == nullptr)
        return nullptr;
    if (auto& sink = slots[(size_t) current].output)
        sink (std::string (text, (size_t) size));
    Py_RETURN_NONE;
}

PyObject* guardedImport (PyObject*, PyObject* args, PyObject* kwargs)
{
    static const char* keywords[] = { "name", "globals", "locals", "fromlist", "level", nullptr };
    PyObject *name = nullptr, *globals = nullptr, *locals = nullptr, *fromlist = nullptr;
    int level = 0;
    if (! PyArg_ParseTupleAndKeywords (args, kwargs, "U|OOOi:__import__", const_cast<char**> (keywords), &name, &globals, &locals,
                                       &fromlist, &level))
        return nullptr;
    const std::string text = PyUnicode_AsUTF8 (name);
    if (auto* own = slots[(size_t) current].modules; level == 0 && own != nullptr)
        if (PyObject* module = PyDict_GetItemWithError (own, name))
            return Py_NewRef (module);
    if (level != 0 || (text != "sys" && allowedModules.count (text) == 0))
    {
        PyErr_Format (PyExc_ImportError, "import of '%s' is not allowed", text.c_str());
        return nullptr;
    }
    if (text == "sys")
        return Py_NewRef (fakeSys);
    PyObject* module = PyImport_ImportModuleLevelObject (name, globals, locals, fromlist, 0);
    if (module == nullptr || std::find (std::begin (standardModules), std::end (standardModules), text) == std::end (standardModules))
        return module;
    PyObject* view = PyObject_CallOneArg (helper ("module_view"), module);
    Py_DECREF (module);
    return view;
}

PyMethodDef emitDef { "emit", emitOutput, METH_O, nullptr };
PyMethodDef importDef { "__import__", (PyCFunction) (void (*)()) guardedImport, METH_VARARGS | METH_KEYWORDS, nullptr };

void resetSlot (Slot& slot)
{
    Py_XDECREF (slot.globals);
    Py_XDECREF (slot.modules);
    slot.modules = PyDict_New();
    slot.globals = PyDict_New();
    PyObject* builtins = PyDict_Copy (builtinsTemplate);
    PyDict_SetItemString (slot.globals, "__builtins__", builtins);
    Py_DECREF (builtins);
    PyObject* name = PyUnicode_FromString ("__main__");
    PyDict_SetItemString (slot.globals, "__name__", name);
    Py_DECREF (name);
    slot.output = {};
    PyGC_Collect(); // what the last script left in cycles goes now, for every slot's budget
}
} // namespace

namespace sandbox
{
void installAuditHook()
{
    PySys_AddAuditHook (auditHook, nullptr);
}

void prepareProcess()
{
    for (const char* m : standardModules)
    {
        allowedModules.insert (m);
        Py_XDECREF (PyImport_ImportModule (m));
    }
    PyErr_Clear();

    PyObject* main = PyImport_AddModule ("__main__");
    helpers = PyDict_Copy (PyModule_GetDict (main));
    Py_XDECREF (PyRun_String (helperSource, Py_file_input, helpers, helpers));
    PyErr_Clear();

    PyObject* emit = PyCFunction_New (&emitDef, nullptr);
    PyObject* out = PyObject_CallOneArg (helper ("Output"), emit);
    PySys_SetObject ("stdout", out);
    Py_XDECREF (out);
    PyObject* discard = PyObject_CallOneArg (helper ("Output"), PyDict_GetItemString (PyEval_GetBuiltins(), "len"));
    PySys_SetObject ("stderr", discard);
    Py_XDECREF (discard);
    Py_XDECREF (emit);

    fakeSys = PyObject_CallNoArgs (helper ("Limits"));
    builtinsTemplate = PyDict_New();
    PyObject* real = PyEval_GetBuiltins();
    for (const char* name : allowedBuiltins)
        if (PyObject* v = PyDict_GetItemString (real, name))
            PyDict_SetItemString (builtinsTemplate, name, v);
    PyDict_SetItemString (builtinsTemplate, "getattr", helper ("safe_getattr"));
    PyDict_SetItemString (builtinsTemplate, "setattr", helper ("safe_setattr"));
    PyDict_SetItemString (builtinsTemplate, "hasattr", helper ("safe_hasattr"));
    PyDict_SetItemString (builtinsTemplate, "delattr", helper ("safe_delattr"));
    PyDict_SetItemString (builtinsTemplate, "input", helper ("no_input"));
    PyObject* importer = PyCFunction_NewEx (&importDef, nullptr, nullptr);
    PyDict_SetItemString (builtinsTemplate, "__import__", importer);
    Py_XDECREF (importer);
    PyErr_Clear();

    PyEval_SetTrace (traceCheck, nullptr);
    slots[0].used = true;
    scriptsRunning.store (true);
}
void settlePendingStop()
{
    if (PyErr_Occurred() != nullptr || PyThreadState_Get()->async_exc == nullptr || helpers == nullptr)
        return;
    Py_XDECREF (PyObject_CallNoArgs (helper ("settle")));
    PyErr_Clear();
}
} // namespace sandbox

void switchVm (int index)
{
    current = std::clamp (index, 0, 15);
    if (slots[(size_t) current].globals == nullptr)
        resetSlot (slots[(size_t) current]);
}

int currentVm()
{
    return current;
}

void initVm()
{
    setBudget (2000.0);
    resetSlot (slots[(size_t) current]);
    setBudget (0.0);
}

int acquireVm()
{
    for (int i = 1; i < 16; ++i)
        if (! slots[(size_t) i].used)
        {
            slots[(size_t) i].used = true;
            current = i;
            initVm();
            return i;
        }
    return -1;
}

void releaseVm (int slot)
{
    if (slot < 1 || slot > 15 || ! slots[(size_t) slot].used)
        return;
    current = slot;
    resetSlot (slots[(size_t) slot]);
    slots[(size_t) slot].used = false;
    current = 0;
}

void setOutput (std::function<void (const std::string&)> sink)
{
    slots[(size_t) current].output = std::move (sink);
}

void allowModule (const std::string& name)
{
    allowedModules.insert (name);
}

PyObject* addModule (const std::string& name)
{
    auto& slot = slots[(size_t) current];
    if (slot.globals == nullptr)
        resetSlot (slot);
    PyObject* module = PyModule_New (name.c_str());
    if (module == nullptr)
        return nullptr;
    PyDict_SetItemString (PyModule_GetDict (module), "__builtins__", PyDict_GetItemString (slot.globals, "__builtins__"));
    PyDict_SetItemString (slot.modules, name.c_str(), module);
    Py_DECREF (module); // the slot's table keeps it
    return module;
}

PyObject* findModule (const std::string& name)
{
    auto& slot = slots[(size_t) current];
    return slot.modules != nullptr ? PyDict_GetItemString (slot.modules, name.c_str()) : nullptr;
}

bool executeIn (PyObject* module, const std::string& source, const char* fileName)
{
    if (module == nullptr)
        return false;
    PyObject* remembered = PyObject_CallFunction (helper ("remember"), "ss", source.c_str(), fileName);
    if (remembered == nullptr)
        return false;
    Py_DECREF (remembered);
    PyObject* code = Py_CompileString (source.c_str(), fileName, Py_file_input);
    if (code == nullptr)
        return false;
    PyObject* dict = PyModule_GetDict (module);
    PyObject* result = PyEval_EvalCode (code, dict, dict);
    Py_DECREF (code);
    Py_XDECREF (result);
    return result != nullptr;
}

PyObject* mainGlobals()
{
    auto& slot = slots[(size_t) current];
    if (slot.globals == nullptr)
        resetSlot (slot);
    return slot.globals;
}

bool execute (const std::string& source, const char* fileName)
{
    auto& slot = slots[(size_t) current];
    if (slot.globals == nullptr)
        resetSlot (slot);
    PyObject* refusal = PyObject_CallFunction (helper ("check"), "ss", source.c_str(), fileName);
    if (refusal == nullptr)
        return false;
    if (refusal != Py_None)
    {
        PyErr_SetObject (PyExc_PermissionError, refusal);
        Py_DECREF (refusal);
        return false;
    }
    Py_DECREF (refusal);
    PyObject* remembered = PyObject_CallFunction (helper ("remember"), "ss", source.c_str(), fileName);
    if (remembered == nullptr)
        return false;
    Py_DECREF (remembered);
    PyObject* code = Py_CompileString (source.c_str(), fileName, Py_file_input);
    if (code == nullptr)
        return false;
    PyObject* result = PyEval_EvalCode (code, slot.globals, slot.globals);
    Py_DECREF (code);
    Py_XDECREF (result);
    return result != nullptr;
}

std::string takeError()
{
    std::string text = "error";
    if (PyErr_Occurred() != nullptr)
    {
        PyObject *kind = nullptr, *value = nullptr, *tb = nullptr;
        PyErr_Fetch (&kind, &value, &tb);
        PyErr_NormalizeException (&kind, &value, &tb);
        // Formatting is the runtime's own work: neither the budget that ended the script nor its
        // limits apply to it.
        stopCheckOn = false;
        scriptsRunning.store (false);
        PyObject* formatted = nullptr;
        // A stop the watchdog raised into the thread may land in the formatting: then once more.
        for (int attempt = 0; attempt < 2 && formatted == nullptr; ++attempt)
        {
            PyErr_Clear();
            formatted = PyObject_CallFunctionObjArgs (helper ("format_error"), kind, value ? value : Py_None, tb ? tb : Py_None, nullptr);
        }
        scriptsRunning.store (true);
        stopCheckOn = true;
        if (formatted != nullptr && PyUnicode_Check (formatted))
            text = PyUnicode_AsUTF8 (formatted);
        Py_XDECREF (formatted);
        Py_XDECREF (kind);
        Py_XDECREF (value);
        Py_XDECREF (tb);
        PyErr_Clear();
    }
    if (memoryFlag.load() != 0)
        text = "MemoryError: the script used more than " + std::to_string (memoryBudget >> 20) + " MB of memory";
    while (! text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}
} // namespace kelv::python
