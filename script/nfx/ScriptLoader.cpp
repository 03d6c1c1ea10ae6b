// Loading a note-effect script into an interpreter slot and reading its description out.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "instruments/nfx/NoteEffectState.h"
#include "model/ChannelDef.h"
#include "model/PatcherNodes.h"
#include "script/nfx/RedazModule.h"
#include "script/nfx/ScriptRuntime.h"
#include "script/python/NativeArguments.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kelv::nfx::script
{
namespace
{
using namespace python::native;

constexpr double loadBudgetMs = 3000.0;

std::string attributeText (PyObject* o, const char* name)
{
    PyObject* a = PyObject_GetAttrString (o, name);
    PyErr_Clear();
    auto text = textOf (a);
    Py_XDECREF (a);
    return text;
}

void readControls (PyObject* list, Info& info)
{
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE (list); ++i)
    {
        PyObject* item = PyList_GET_ITEM (list, i);
        if (! PyTuple_Check (item) || PyTuple_GET_SIZE (item) <= 8)
            continue;
        Py_INCREF (item); // the script's own code may change the list while it is read
        const double kindNumber = std::trunc (numberOf (PyTuple_GET_ITEM (item, 0)));
        Control c;
        c.kind = (ControlKind) (int) (std::isnan (kindNumber) ? 0.0 : std::clamp (kindNumber, 0.0, 6.0));
        c.name = textOf (PyTuple_GET_ITEM (item, 1));
        c.group = textOf (PyTuple_GET_ITEM (item, 2));
        c.label = textOf (PyTuple_GET_ITEM (item, 3));
        if (c.kind == ControlKind::text)
            c.defaultText = textOf (PyTuple_GET_ITEM (item, 4));
        else
            c.defaultValue = numberOf (PyTuple_GET_ITEM (item, 4));
        c.min = numberOf (PyTuple_GET_ITEM (item, 5));
        c.max = numberOf (PyTuple_GET_ITEM (item, 6));
        if (PyObject* options = PyTuple_GET_ITEM (item, 7); PyList_Check (options))
            for (Py_ssize_t k = 0; k < PyList_GET_SIZE (options); ++k)
                c.options.push_back (textOf (PyList_GET_ITEM (options, k)));
        c.hint = textOf (PyTuple_GET_ITEM (item, 8));
        Py_DECREF (item);
        if (c.kind != ControlKind::surface && info.indexOf (c.name) < 0)
            info.controls.push_back (std::move (c));
    }
}

void readOutputs (PyObject* module, Info& info)
{
    PyObject* outputs = module != nullptr ? PyDict_GetItemString (PyModule_GetDict (module), "_outputs") : nullptr;
    if (outputs == nullptr || ! PyList_Check (outputs))
        return;
    Py_INCREF (outputs);
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE (outputs); ++i)
    {
        PyObject* item = PyList_GET_ITEM (outputs, i);
        if (! PyTuple_Check (item) || PyTuple_GET_SIZE (item) <= 1)
            continue;
        Py_INCREF (item);
        info.outputNames.push_back (textOf (PyTuple_GET_ITEM (item, 0)));
        info.outputDefaults.push_back (numberOf (PyTuple_GET_ITEM (item, 1)));
        Py_DECREF (item);
    }
    Py_DECREF (outputs);
}

struct DescribeCache
{
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const Info>> entries;
};

DescribeCache& describeCache()
{
    static DescribeCache cache;
    return cache;
}
} // namespace

void loadScript (const std::string& source, Info& info, std::function<void (const std::string&)> output)
{
    python::setOutput (std::move (output));
    addHostModule();
    PyObject* redaz = python::addModule ("redaz");
    if (! python::executeIn (redaz, redazSource(), "redaz"))
    {
        info.error = python::takeError();
        return;
    }
    python::setBudget (loadBudgetMs);
    if (! python::execute (normaliseSource (source), "<script>"))
    {
        info.error = python::takeError();
        python::setBudget (0);
        return;
    }
    PyObject* globals = python::mainGlobals();
    info.hasOnTick = PyDict_GetItemString (globals, "onTick") != nullptr;
    info.hasOnTriggerVoice = PyDict_GetItemString (globals, "onTriggerVoice") != nullptr;
    info.hasOnReleaseVoice = PyDict_GetItemString (globals, "onReleaseVoice") != nullptr;

    if (PyObject* create = PyDict_GetItemString (globals, "createDialog"))
    {
        info.hasCreateDialog = true;
        Py_INCREF (create);
        PyObject* form = PyObject_CallNoArgs (create);
        Py_DECREF (create);
        if (form == nullptr)
        {
            info.error = python::takeError();
            python::setBudget (0);
            return;
        }
        PyObject* context = PyDict_GetItemString (PyModule_GetDict (redaz), "context");
        if (context == nullptr || PyObject_SetAttrString (context, "form", form) < 0)
            PyErr_Clear();
        PyObject* controls = PyObject_GetAttrString (form, "_controls");
        if (controls == nullptr)
        {
            PyErr_Clear();
            Py_DECREF (form);
            info.error = "createDialog() must return a nfx.ZivDialog";
            python::setBudget (0);
            return;
        }
        info.title = attributeText (form, "_title");
        info.description = attributeText (form, "_description");
        if (PyList_Check (controls))
            readControls (controls, info);
        Py_DECREF (controls);
        Py_DECREF (form);
    }
    readOutputs (redaz, info);
    python::setBudget (0);
    info.ok = true;
}

namespace
{
/** The control outputs of a Script channel's described script, for the patcher's pins. */
int cachedScriptOutputCount (const ChannelDef& channel)
{
    const auto state = decodeState (channel.pluginState);
    const auto preset = state && state->kind == scriptKind ? decodeScriptPayload (state->payload) : std::nullopt;
    const auto info = preset ? cachedDescription (scriptSource (*preset)) : nullptr;
    return info != nullptr && info->ok ? (int) info->outputNames.size() : -1;
}
} // namespace

std::shared_ptr<const Info> cachedDescription (const std::string& source)
{
    auto& cache = describeCache();
    std::lock_guard<std::mutex> lock (cache.mutex);
    const auto it = cache.entries.find (source);
    return it != cache.entries.end() ? it->second : nullptr;
}

std::shared_ptr<const Info> describe (const std::string& source)
{
    patcher::setScriptOutputCount (&cachedScriptOutputCount);
    auto& cache = describeCache();
    {
        std::lock_guard<std::mutex> lock (cache.mutex);
        if (auto it = cache.entries.find (source); it != cache.entries.end())
            return it->second;
    }
    auto info = std::make_shared<Info>();
    python::runSync ([&]
    {
        const int slot = python::acquireVm();
        if (slot < 0)
        {
            info->error = tooManyScripts;
            return;
        }
        setSlotRuntime (slot, nullptr);
        loadScript (source, *info, [&info] (const std::string& text) { info->output += text; });
        python::releaseVm (slot);
    });
    std::lock_guard<std::mutex> lock (cache.mutex);
    if (cache.entries.size() > 64)
        cache.entries.clear();
    cache.entries[source] = info;
    return info;
}

std::shared_ptr<const Info> describePreset (const std::string& presetText)
{
    return describe (scriptSource (presetText));
}
} // namespace kelv::nfx::script
