// The native module through which a note-effect script's voices become note events, and its
// output controllers, control values and extra values reach the runtime. Python thread only.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "script/nfx/ScriptRuntime.h"
#include "script/python/NativeArguments.h"

#include <algorithm>
#include <cmath>

namespace kelv::nfx::script
{
namespace
{
using namespace python::native;

std::array<Runtime*, 16> slotRuntimes {};

Runtime* runtime()
{
    return slotRuntimes[(size_t) std::clamp (python::currentVm(), 0, 15)];
}

float unit (double x, double fallback)
{
    return (float) (std::isfinite (x) ? std::clamp (x, 0.0, 1.0) : fallback);
}

float bipolar (double x)
{
    return (float) (std::isfinite (x) ? std::clamp (x, -1.0, 1.0) : 0.0);
}

/** An event of the voice into the frame being answered (none during a compilation, or when full). */
void emit (Runtime& r, VoiceEvent e, const ScriptVoice& v)
{
    if (r.current == nullptr)
        return;
    e.output = v.output;
    e.voiceId = v.id;
    e.key = v.key;
    e.colour = v.colour;
    e.offset = std::clamp (r.currentOffset, 0, std::max (0, r.current->blockSamples - 1));
    r.current->addOutput (e);
}

ScriptVoice* findVoice (Runtime& r, long long id)
{
    for (auto& v : r.voices)
        if (v.id == id)
            return &v;
    return nullptr;
}

PyObject* hostOn (PyObject*, PyObject* const* args, Py_ssize_t n)
{
    if (! checkCount (n, 9))
        return nullptr;
    double note, fine, velocity, release, pan, fcut, fres;
    long long colour, output;
    for (auto [i, target] : { std::pair { 0, &note }, { 1, &fine }, { 2, &velocity }, { 3, &release }, { 4, &pan }, { 5, &fcut }, { 6, &fres } })
        if (! readNumber (args[i], *target))
            return nullptr;
    if (! readInteger (args[7], colour) || ! readInteger (args[8], output))
        return nullptr;
    Runtime* r = runtime();
    if (r == nullptr)
        return PyLong_FromLong (1);

    const int id = (r->nextId % 1048574) + 1;
    r->nextId = id;
    const double key = std::isfinite (note) ? std::round (note) : 60.0;
    const bool routed = output >= 0 && velocity > 0.0 && key >= 0.0 && key <= 127.0 && output < outputCount (scriptKind);
    ScriptVoice v;
    v.id = id;
    v.key = (int) std::clamp (key, 0.0, 127.0);
    v.colour = (int) (colour & 15);
    v.output = (int) std::clamp (output, 0LL, 15LL);
    v.routed = routed;
    r->voices.push_back (v);
    r->voiceCount.store ((int) r->voices.size());
    if (routed)
    {
        VoiceEvent e;
        e.type = typeStart;
        e.velocity = unit (velocity, 0.0);
        e.pan = bipolar (pan);
        const double cents = (note + fine - key) * 100.0;
        e.finePitch = (float) (std::isfinite (cents) ? cents : 0.0);
        e.modX = unit ((fcut + 1.0) / 2.0, 0.5);
        e.modY = unit ((fres + 1.0) / 2.0, 0.5);
        e.releaseVelocity = unit (release, 0.5);
        emit (*r, e, v);
    }
    return PyLong_FromLong (id);
}

PyObject* hostOff (PyObject*, PyObject* const* args, Py_ssize_t n)
{
    long long id;
    double release;
    if (! checkCount (n, 2) || ! readInteger (args[0], id) || ! readNumber (args[1], release))
        return nullptr;
    if (Runtime* r = runtime())
        if (auto* v = findVoice (*r, id))
        {
            if (v->routed)
            {
                VoiceEvent e;
                e.type = typeRelease;
                e.releaseVelocity = unit (release, 0.5);
                emit (*r, e, *v);
            }
            r->voices.erase (r->voices.begin() + (v - r->voices.data()));
            r->voiceCount.store ((int) r->voices.size());
        }
    Py_RETURN_NONE;
}

PyObject* hostProp (PyObject*, PyObject* const* args, Py_ssize_t n)
{
    long long id, which;
    double value;
    if (! checkCount (n, 3) || ! readInteger (args[0], id) || ! readInteger (args[1], which) || ! readNumber (args[2], value))
        return nullptr;
    Runtime* r = runtime();
    auto* v = r != nullptr ? findVoice (*r, id) : nullptr;
    if (v == nullptr || ! v->routed || ! std::isfinite (value))
        Py_RETURN_NONE;
    VoiceEvent e;
    e.type = typeChange;
    e.property = (std::uint8_t) (which >= 0 && which <= 3 ? which : 4);
    switch (e.property)
    {
        case velocityProperty: e.value = unit (value, 0.0); break;
        case finePitchProperty: e.value = (float) ((value - v->key) * 100.0); break;
        case panProperty: e.value = bipolar (value); break;
        default: e.value = unit ((value + 1.0) / 2.0, 0.5); break;
    }
    emit (*r, e, *v);
    Py_RETURN_NONE;
}

PyObject* hostCtl (PyObject*, PyObject* const* args, Py_ssize_t n)
{
    long long index;
    double value;
    if (! checkCount (n, 2) || ! readInteger (args[0], index) || ! readNumber (args[1], value))
        return nullptr;
    Runtime* r = runtime();
    if (r != nullptr && index >= 0 && index < Runtime::maxOutputs)
    {
        r->outputValues[(size_t) index].store (unit (value, 0.0));
        if (r->outputCount.load() < index + 1)
            r->outputCount.store ((int) index + 1);
    }
    Py_RETURN_NONE;
}

/** The control of that index in the description the host functions use; null when none. */
const Control* hostControl (Runtime* r, long long index)
{
    if (r == nullptr || index < 0 || index >= Runtime::maxControls || r->hostInfo == nullptr
        || index >= (long long) r->hostInfo->controls.size())
        return nullptr;
    return &r->hostInfo->controls[(size_t) index];
}

PyObject* hostGet (PyObject*, PyObject* const* args, Py_ssize_t n)
{
    long long index;
    if (! checkCount (n, 1) || ! readInteger (args[0], index))
        return nullptr;
    Runtime* r = runtime();
    const Control* c = hostControl (r, index);
    if (c == nullptr)
        return PyLong_FromLong (0);
    const double value = r->controlValues[(size_t) index].load();
    switch (c->kind)
    {
        case ControlKind::knobInt:
        case ControlKind::checkbox:
        case ControlKind::combo: return PyLong_FromDouble (std::isfinite (value) ? std::round (value) : 0.0);
        case ControlKind::text:
        {
            std::string text;
            {
                std::lock_guard<std::mutex> lock (r->textMutex);
                if (index < (long long) r->texts.size())
                    text = r->texts[(size_t) index];
            }
            return PyUnicode_DecodeUTF8 (text.data(), (Py_ssize_t) text.size(), "replace");
        }
        default: return PyFloat_FromDouble (value);
    }
}

PyObject* hostSet (PyObject*, PyObject* const* args, Py_ssize_t n)
{
    long long index;
    double value;
    if (! checkCount (n, 2) || ! readInteger (args[0], index) || ! readNumber (args[1], value))
        return nullptr;
    Runtime* r = runtime();
    if (const Control* c = hostControl (r, index); c != nullptr && c->kind != ControlKind::text)
        r->controlValues[(size_t) index].store (fromNormalized (*c, unit (value, 0.0)));
    Py_RETURN_NONE;
}

PyObject* hostExtra (PyObject*, PyObject* const* args, Py_ssize_t n)
{
    std::string name;
    if (! checkCount (n, 1) || ! readText (args[0], name))
        return nullptr;
    double value = 0.0;
    if (Runtime* r = runtime())
        if (auto it = r->extraValues.find (name); it != r->extraValues.end())
            value = it->second;
    return PyFloat_FromDouble (value);
}

PyObject* hostSetExtra (PyObject*, PyObject* const* args, Py_ssize_t n)
{
    std::string name;
    double value;
    if (! checkCount (n, 2) || ! readText (args[0], name) || ! readNumber (args[1], value))
        return nullptr;
    if (Runtime* r = runtime())
        r->extraValues[name] = unit (value, 0.0);
    Py_RETURN_NONE;
}

PyMethodDef hostFunctions[] = {
    { "on", fastCall<hostOn>(), METH_FASTCALL, nullptr },       { "off", fastCall<hostOff>(), METH_FASTCALL, nullptr },
    { "prop", fastCall<hostProp>(), METH_FASTCALL, nullptr },   { "ctl", fastCall<hostCtl>(), METH_FASTCALL, nullptr },
    { "get", fastCall<hostGet>(), METH_FASTCALL, nullptr },     { "set", fastCall<hostSet>(), METH_FASTCALL, nullptr },
    { "extra", fastCall<hostExtra>(), METH_FASTCALL, nullptr }, { "setextra", fastCall<hostSetExtra>(), METH_FASTCALL, nullptr },
    { nullptr, nullptr, 0, nullptr },
};
} // namespace

void addHostModule()
{
    if (PyObject* module = python::addModule ("_kelvnfx"))
        PyModule_AddFunctions (module, hostFunctions);
}

void setSlotRuntime (int slot, Runtime* r)
{
    if (slot >= 0 && slot < 16)
        slotRuntimes[(size_t) slot] = r;
}
} // namespace kelv::nfx::script
