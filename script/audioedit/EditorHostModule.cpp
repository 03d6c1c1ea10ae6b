// The native module through which an audio-editor script reaches the documents of its run.
// Python thread only, during a run.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "script/audioedit/EditorScriptContext.h"
#include "script/python/NativeArguments.h"
#include "script/python/PythonRuntime.h"

#include <algorithm>
#include <cmath>

namespace kelv::audioedit::script
{
namespace
{
using namespace python::native;

constexpr double pi = 3.14159265358979323846;

/** An int, or a float rounded half away from zero. */
bool whole (PyObject* o, long long& out)
{
    if (PyFloat_Check (o))
    {
        const double x = PyFloat_AS_DOUBLE (o);
        out = std::isfinite (x) ? (long long) std::clamp (std::round (x), -9.0e18, 9.0e18) : 0;
        return true;
    }
    return readInteger (o, out);
}

PyObject* str (const std::string& s)
{
    return PyUnicode_DecodeUTF8 (s.data(), (Py_ssize_t) s.size(), "replace");
}

/** The document of a script sample index; null with the error set. */
Document* sampleOf (PyObject* o)
{
    long long index = 0;
    if (! whole (o, index))
        return nullptr;
    auto* c = currentContext();
    if (c != nullptr && index == 0)
        return &c->document;
    if (c != nullptr && index >= 1 && index <= (long long) c->samples.size())
        return &c->samples[(size_t) index - 1];
    PyErr_SetString (PyExc_RuntimeError, "this Sample is not available");
    return nullptr;
}

void giveChannels (Document& d)
{
    if (d.audio.channels.empty())
        d.audio.channels.resize (2);
}

void setChannelCount (Document& d, long long n)
{
    giveChannels (d);
    const size_t target = n <= 1 ? 1 : 2;
    if (target == d.audio.channels.size())
        return;
    if (! d.audio.channels.front().empty())
    {
        if (target == 1)
            makeMono (d.audio, 0);
        else
            makeStereo (d.audio);
    }
    else
    {
        d.audio.channels.assign (target, {});
    }
}

void setRate (Document& d, double rate)
{
    if (! (rate > 0.0) || std::abs (rate - d.audio.sampleRate) < 1e-9)
        return;
    if (d.audio.channels.empty() || d.audio.length() < 2)
        d.audio.sampleRate = rate;
    else
        resample (d, rate);
}

bool takeAudio (Document& d, const std::function<bool (Audio&)>& read)
{
    Audio a;
    if (! read || ! read (a) || a.channels.empty())
        return false;
    d.audio = std::move (a);
    d.regions.clear();
    return true;
}

bool loadInto (Document& d, const std::string& path)
{
    auto* c = currentContext();
    if (c == nullptr || ! c->host->loadFile)
        return false;
    return takeAudio (d, [&] (Audio& a) { return c->host->loadFile (path, a); });
}

PyObject* raiseNeedsForm()
{
    PyErr_SetString (PyExc_RuntimeError, needsFormMarker);
    return nullptr;
}

// ---- functions ------------------------------------------------------------------------------

using Args = PyObject* const*;

PyObject* fnNew (PyObject*, Args, Py_ssize_t n)
{
    if (! checkCount (n, 0))
        return nullptr;
    auto* c = currentContext();
    if (c == nullptr)
    {
        PyErr_SetString (PyExc_RuntimeError, "this Sample is not available");
        return nullptr;
    }
    Document d;
    d.audio.channels.resize (2);
    d.audio.sampleRate = c->document.audio.sampleRate > 0.0 ? c->document.audio.sampleRate : 44100.0;
    c->samples.push_back (std::move (d));
    return PyLong_FromSize_t (c->samples.size());
}

PyObject* fnLen (PyObject*, Args a, Py_ssize_t n)
{
    Document* d = checkCount (n, 1) ? sampleOf (a[0]) : nullptr;
    return d != nullptr ? PyLong_FromLongLong (d->audio.length()) : nullptr;
}

PyObject* fnSetLen (PyObject*, Args a, Py_ssize_t n)
{
    long long length = 0;
    Document* d = checkCount (n, 2) ? sampleOf (a[0]) : nullptr;
    if (d == nullptr || ! whole (a[1], length))
        return nullptr;
    giveChannels (*d);
    length = std::clamp (length, 0LL, 2147483648LL);
    for (auto& ch : d->audio.channels)
        ch.resize ((size_t) length, 0.0f);
    std::erase_if (d->regions, [&] (const Region& r) { return r.start >= length; });
    for (auto& r : d->regions)
        r.end = std::min<std::int64_t> (r.end, length);
    Py_RETURN_NONE;
}

PyObject* fnChans (PyObject*, Args a, Py_ssize_t n)
{
    Document* d = checkCount (n, 1) ? sampleOf (a[0]) : nullptr;
    return d != nullptr ? PyLong_FromSize_t (std::max<size_t> (1, d->audio.channels.size())) : nullptr;
}

PyObject* fnSetChans (PyObject*, Args a, Py_ssize_t n)
{
    long long count = 0;
    Document* d = checkCount (n, 2) ? sampleOf (a[0]) : nullptr;
    if (d == nullptr || ! whole (a[1], count))
        return nullptr;
    setChannelCount (*d, count);
    Py_RETURN_NONE;
}

PyObject* fnRate (PyObject*, Args a, Py_ssize_t n)
{
    Document* d = checkCount (n, 1) ? sampleOf (a[0]) : nullptr;
    return d != nullptr ? PyLong_FromLongLong (std::llround (d->audio.sampleRate)) : nullptr;
}

PyObject* fnSetRate (PyObject*, Args a, Py_ssize_t n)
{
    long long rate = 0;
    Document* d = checkCount (n, 2) ? sampleOf (a[0]) : nullptr;
    if (d == nullptr || ! whole (a[1], rate))
        return nullptr;
    setRate (*d, (double) std::clamp (rate, 1000LL, 768000LL));
    Py_RETURN_NONE;
}

PyObject* fnGet (PyObject*, Args a, Py_ssize_t n)
{
    long long position = 0, channel = 0;
    Document* d = checkCount (n, 3) ? sampleOf (a[0]) : nullptr;
    if (d == nullptr || ! whole (a[1], position) || ! whole (a[2], channel))
        return nullptr;
    const auto& chans = d->audio.channels;
    if (chans.empty() || position < 0 || position >= d->audio.length())
        return PyFloat_FromDouble (0.0);
    const auto& ch = chans[(size_t) std::clamp (channel, 0LL, (long long) chans.size() - 1)];
    return PyFloat_FromDouble (position < (long long) ch.size() ? ch[(size_t) position] : 0.0);
}

PyObject* fnSet (PyObject*, Args a, Py_ssize_t n)
{
    long long position = 0, channel = 0;
    double value = 0.0;
    Document* d = checkCount (n, 4) ? sampleOf (a[0]) : nullptr;
    if (d == nullptr || ! whole (a[1], position) || ! whole (a[2], channel) || ! readNumber (a[3], value))
        return nullptr;
    auto& chans = d->audio.channels;
    if (position >= 0 && position < d->audio.length() && channel >= 0 && channel < (long long) chans.size()
        && position < (long long) chans[(size_t) channel].size())
        chans[(size_t) channel][(size_t) position] = std::isfinite (value) ? (float) value : 0.0f;
    Py_RETURN_NONE;
}

PyObject* fnOp (PyObject*, Args a, Py_ssize_t n)
{
    std::string name;
    long long start = 0, end = 0;
    double x = 0.0, y = 0.0, z = 0.0;
    Document* d = checkCount (n, 7) ? sampleOf (a[0]) : nullptr;
    if (d == nullptr || ! readText (a[1], name) || ! whole (a[2], start) || ! whole (a[3], end) || ! readNumber (a[4], x) || ! readNumber (a[5], y)
        || ! readNumber (a[6], z))
        return nullptr;
    giveChannels (*d);
    const auto length = d->audio.length();
    if (name == "inssil")
    {
        if (end >= start)
            insertSilence (*d, std::clamp<long long> (start, 0, length), end - start + 1);
        Py_RETURN_NONE;
    }
    const auto from = std::clamp<long long> (start, 0, length);
    const auto to = end < -1 ? 0 : std::min<long long> (end + 1, length);
    if (from >= to)
        Py_RETURN_NONE;
    Range r { from, to };
    auto& chans = d->audio.channels;
    auto* context = currentContext();
    if (name == "amp")
        applyGain (*d, r, (float) x, 0.0f);
    else if (name == "norm")
    {
        const float peak = peakLevel (d->audio, r);
        if (peak > 0.0f && x > 0.0 && ! (y >= 0.5 && peak <= x))
            applyGain (*d, r, (float) (x / peak), 0.0f);
    }
    else if (name == "silence")
        silenceRange (*d, r);
    else if (name == "sine")
    {
        const double rate = d->audio.sampleRate > 0.0 ? d->audio.sampleRate : 44100.0;
        for (auto p = from; p < to; ++p)
        {
            const auto v = (float) (z * std::sin (2.0 * pi * ((double) (p - start) * x / rate + y)));
            for (auto& ch : chans)
                if (p < (long long) ch.size())
                    ch[(size_t) p] = v;
        }
    }
    else if (name == "noise")
    {
        std::normal_distribution<double> normal (0.0, 1.0);
        std::uniform_real_distribution<double> uniform (-1.0, 1.0);
        for (auto p = from; p < to; ++p)
            for (auto& ch : chans)
            {
                const double v = x >= 0.5 ? normal (context->random) : uniform (context->random);
                if (p < (long long) ch.size())
                    ch[(size_t) p] = (float) (y * v);
            }
    }
    else if (name == "center")
        removeDcOffset (*d, r);
    else if (name == "reverse")
        reverseRange (*d, r);
    else if (name == "polarity")
        invertPolarity (*d, r);
    else if (name == "swap")
    {
        if (chans.size() == 2)
            for (auto p = from; p < to && p < (long long) std::min (chans[0].size(), chans[1].size()); ++p)
                std::swap (chans[0][(size_t) p], chans[1][(size_t) p]);
    }
    else if (name == "delete")
    {
        if (x >= 0.5 && context->host->writeClipboard)
        {
            Range copy = r;
            context->host->writeClipboard (copyRange (d->audio, copy));
        }
        deleteRange (*d, r);
    }
    else if (name == "trim")
        trimToRange (*d, r);
    else
    {
        PyErr_SetString (PyExc_ValueError, "unknown operation");
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyObject* fnPaste (PyObject*, Args a, Py_ssize_t n)
{
    long long start = 0, end = 0, mode = 0;
    if (! checkCount (n, 5) || ! whole (a[2], start) || ! whole (a[3], end) || ! whole (a[4], mode))
        return nullptr;
    Document* destination = sampleOf (a[0]);
    Document* source = destination != nullptr ? sampleOf (a[1]) : nullptr;
    if (source == nullptr)
        return nullptr;
    giveChannels (*destination);
    auto material = convertChannels (source->audio, std::max<int> (1, (int) destination->audio.channels.size()), destination->audio.sampleRate);
    if (end != 0 && end >= start)
        for (auto& ch : material.channels)
            if ((long long) ch.size() > end - start + 1)
                ch.resize ((size_t) (end - start + 1));
    if (material.length() == 0)
        Py_RETURN_NONE;
    const auto length = destination->audio.length();
    const auto at = std::clamp<long long> (start, 0, length);
    if (mode == 0)
        insertAudio (*destination, at, material);
    else if (mode == 1)
    {
        if (at < length)
        {
            const auto count = std::min<long long> (at + material.length(), length) - at;
            Range head { 0, count }, target { at, at + count };
            replaceWith (*destination, target, copyRange (material, head));
        }
    }
    else
        mixAt (destination->audio, at, material);
    Py_RETURN_NONE;
}

PyObject* fnClip (PyObject*, Args a, Py_ssize_t n)
{
    Document* d = checkCount (n, 1) ? sampleOf (a[0]) : nullptr;
    if (d == nullptr)
        return nullptr;
    return PyBool_FromLong (takeAudio (*d, currentContext()->host->readClipboard));
}

PyObject* fnLoad (PyObject*, Args a, Py_ssize_t n)
{
    std::string path;
    Document* d = checkCount (n, 2) ? sampleOf (a[0]) : nullptr;
    if (d == nullptr || ! readText (a[1], path))
        return nullptr;
    return PyBool_FromLong (loadInto (*d, path));
}

PyObject* fnAskLoad (PyObject*, Args a, Py_ssize_t n)
{
    Document* d = checkCount (n, 1) ? sampleOf (a[0]) : nullptr;
    if (d == nullptr)
        return nullptr;
    Form form;
    form.title = "Open";
    form.restoreValues = false;
    ScriptFormField file;
    file.kind = 5;
    file.name = "File";
    file.hint = "file";
    file.maximum = 1.0;
    form.fields.push_back (file);
    const Form* answer = askForm (form);
    if (answer == nullptr)
        return raiseNeedsForm();
    if (answer->fields.empty() || answer->fields.front().text.empty())
        Py_RETURN_FALSE;
    return PyBool_FromLong (loadInto (*d, answer->fields.front().text));
}

PyObject* fnNormFmt (PyObject*, Args a, Py_ssize_t n)
{
    long long flags = 0;
    if (! checkCount (n, 3) || ! whole (a[2], flags))
        return nullptr;
    Document* destination = sampleOf (a[0]);
    Document* source = destination != nullptr ? sampleOf (a[1]) : nullptr;
    if (source == nullptr)
        return nullptr;
    if ((flags & 1) != 0)
        setChannelCount (*destination, std::max<long long> (1, (long long) source->audio.channels.size()));
    if ((flags & 4) != 0 && source->audio.sampleRate > 0.0)
        setRate (*destination, source->audio.sampleRate);
    Py_RETURN_NONE;
}

PyObject* fnMono (PyObject*, Args a, Py_ssize_t n)
{
    long long mode = 0;
    Document* d = checkCount (n, 2) ? sampleOf (a[0]) : nullptr;
    if (d == nullptr || ! whole (a[1], mode))
        return nullptr;
    if (d->audio.channels.size() == 2)
        makeMono (d->audio, mode == 1 ? 1 : (mode == 2 ? 2 : 0));
    Py_RETURN_NONE;
}

PyObject* fnRCount (PyObject*, Args a, Py_ssize_t n)
{
    Document* d = checkCount (n, 1) ? sampleOf (a[0]) : nullptr;
    return d != nullptr ? PyLong_FromSize_t (d->regions.size()) : nullptr;
}

Region* regionOf (Document& d, long long index)
{
    if (index < 0 || index >= (long long) d.regions.size())
    {
        PyErr_SetString (PyExc_IndexError, "region index out of range");
        return nullptr;
    }
    return &d.regions[(size_t) index];
}

PyObject* fnRGet (PyObject*, Args a, Py_ssize_t n)
{
    long long index = 0, what = 0;
    Document* d = checkCount (n, 3) ? sampleOf (a[0]) : nullptr;
    if (d == nullptr || ! whole (a[1], index) || ! whole (a[2], what))
        return nullptr;
    Region* r = regionOf (*d, index);
    if (r == nullptr)
        return nullptr;
    switch (what)
    {
        case 0: return str (r->name);
        case 1: return str (r->info);
        case 2: return PyLong_FromLongLong (r->start);
        case 3: return PyLong_FromLongLong (r->end > r->start ? r->end - 1 : 2147483647);
        case 4: return PyFloat_FromDouble (r->time);
        default: return PyLong_FromLong (r->keyNum);
    }
}

PyObject* fnRSet (PyObject*, Args a, Py_ssize_t n)
{
    long long index = 0, what = 0;
    Document* d = checkCount (n, 4) ? sampleOf (a[0]) : nullptr;
    if (d == nullptr || ! whole (a[1], index) || ! whole (a[2], what))
        return nullptr;
    Region* r = regionOf (*d, index);
    if (r == nullptr)
        return nullptr;
    const auto length = d->audio.length();
    if (what == 0 || what == 1)
    {
        std::string value;
        if (! readText (a[3], value, "a text is expected"))
            return nullptr;
        (what == 0 ? r->name : r->info) = value;
    }
    else if (what == 4)
    {
        double value = 0.0;
        if (! readNumber (a[3], value))
            return nullptr;
        r->time = value;
    }
    else
    {
        long long value = 0;
        if (! whole (a[3], value))
            return nullptr;
        if (what == 2)
        {
            const auto v = std::clamp<long long> (value, 0, length);
            const bool wasRegion = r->end > r->start;
            r->end = wasRegion ? (r->end > v ? r->end : v + 1) : v;
            r->start = v;
        }
        else if (what == 3)
            r->end = r->start <= value && value < length ? value + 1 : r->start;
        else
            r->keyNum = (std::int32_t) std::clamp<long long> (value, INT32_MIN, INT32_MAX);
    }
    Py_RETURN_NONE;
}

PyObject* fnRAdd (PyObject*, Args a, Py_ssize_t n)
{
    std::string name;
    long long start = 0, end = 0;
    Document* d = checkCount (n, 4) ? sampleOf (a[0]) : nullptr;
    if (d == nullptr || ! readText (a[1], name) || ! whole (a[2], start) || ! whole (a[3], end))
        return nullptr;
    const auto length = d->audio.length();
    Region r;
    r.start = std::clamp<long long> (start, 0, length);
    r.end = end >= r.start && end < length ? end + 1 : r.start;
    r.name = name;
    d->regions.push_back (r);
    sortRegions (*d);
    long long found = -1;
    for (size_t i = 0; i < d->regions.size(); ++i)
        if (d->regions[i].start == r.start && d->regions[i].end == r.end && d->regions[i].name == r.name)
            found = (long long) i;
    return PyLong_FromLongLong (found);
}

PyObject* fnRDel (PyObject*, Args a, Py_ssize_t n)
{
    long long index = 0;
    Document* d = checkCount (n, 2) ? sampleOf (a[0]) : nullptr;
    if (d == nullptr || ! whole (a[1], index))
        return nullptr;
    if (index >= 0 && index < (long long) d->regions.size())
        d->regions.erase (d->regions.begin() + index);
    Py_RETURN_NONE;
}

PyObject* fnSel (PyObject*, Args a, Py_ssize_t n)
{
    long long which = 0;
    if (! checkCount (n, 1) || ! whole (a[0], which))
        return nullptr;
    auto* c = currentContext();
    if (c == nullptr)
    {
        PyErr_SetString (PyExc_RuntimeError, "this Sample is not available");
        return nullptr;
    }
    auto selection = c->selection;
    const auto r = clampedRange (c->document.audio, selection);
    if (which == 0)
        return PyLong_FromLongLong (r.start);
    return PyLong_FromLongLong (r.end - 1 > r.start ? r.end - 1 : r.start);
}

PyObject* fnMsg (PyObject*, Args a, Py_ssize_t n)
{
    std::string message;
    if (! checkCount (n, 1) || ! readText (a[0], message))
        return nullptr;
    if (auto* c = currentContext())
        c->messages.push_back (message);
    Py_RETURN_NONE;
}

PyObject* fnExecute (PyObject*, Args a, Py_ssize_t n)
{
    if (! checkCount (n, 4))
        return nullptr;
    if (currentContext() == nullptr)
    {
        PyErr_SetString (PyExc_RuntimeError, "no editor");
        return nullptr;
    }
    Form form;
    form.title = textOf (a[0]);
    form.description = textOf (a[1]);
    const int restore = PyObject_IsTrue (a[3]);
    if (restore < 0)
        return nullptr;
    form.restoreValues = restore != 0;
    PyObject* controls = a[2];
    if (! PyList_Check (controls))
    {
        PyErr_SetString (PyExc_TypeError, "controls");
        return nullptr;
    }
    Py_INCREF (controls);
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE (controls); ++i)
    {
        PyObject* item = PyList_GET_ITEM (controls, i);
        if (! PyList_Check (item) || PyList_GET_SIZE (item) < 7)
            continue;
        Py_INCREF (item);
        ScriptFormField f;
        PyObject* kind = PyList_GET_ITEM (item, 0);
        if (PyBool_Check (kind))
            f.kind = kind == Py_True ? 1 : 0;
        else if (PyLong_Check (kind) || PyFloat_Check (kind))
        {
            const double k = std::trunc (numberOf (kind));
            f.kind = std::isnan (k) ? 0 : (int) std::clamp (k, 0.0, 6.0);
        }
        f.name = PyList_GET_SIZE (item) > 1 ? textOf (PyList_GET_ITEM (item, 1)) : std::string();
        if (PyList_GET_SIZE (item) >= 7)
        {
            if (f.kind == 5)
                f.text = textOf (PyList_GET_ITEM (item, 2));
            else
                f.value = numberOf (PyList_GET_ITEM (item, 2));
            f.minimum = numberOf (PyList_GET_ITEM (item, 3));
            f.maximum = numberOf (PyList_GET_ITEM (item, 4));
            if (PyObject* options = PyList_GET_ITEM (item, 5); PyList_Check (options))
                for (Py_ssize_t k = 0; k < PyList_GET_SIZE (options); ++k)
                    f.options.push_back (textOf (PyList_GET_ITEM (options, k)));
            f.hint = textOf (PyList_GET_ITEM (item, 6));
        }
        Py_DECREF (item);
        form.fields.push_back (std::move (f));
    }
    Py_DECREF (controls);

    const auto request = form.fields;
    const Form* answer = askForm (form);
    if (answer == nullptr)
        return raiseNeedsForm();
    PyObject* result = PyList_New ((Py_ssize_t) request.size());
    for (size_t i = 0; i < request.size(); ++i)
    {
        const auto& field = i < answer->fields.size() ? answer->fields[i] : request[i];
        PyObject* v = nullptr;
        switch (request[i].kind)
        {
            case 2:
            case 3: v = PyLong_FromDouble (std::isfinite (field.value) ? std::round (field.value) : 0.0); break;
            case 4: v = PyBool_FromLong (field.value >= 0.5); break;
            case 5: v = str (field.text); break;
            default: v = PyFloat_FromDouble (field.value); break;
        }
        PyList_SET_ITEM (result, (Py_ssize_t) i, v);
    }
    return result;
}

PyMethodDef functions[] = {
    { "new", fastCall<fnNew>(), METH_FASTCALL, nullptr },         { "len", fastCall<fnLen>(), METH_FASTCALL, nullptr },
    { "setlen", fastCall<fnSetLen>(), METH_FASTCALL, nullptr },   { "chans", fastCall<fnChans>(), METH_FASTCALL, nullptr },
    { "setchans", fastCall<fnSetChans>(), METH_FASTCALL, nullptr }, { "rate", fastCall<fnRate>(), METH_FASTCALL, nullptr },
    { "setrate", fastCall<fnSetRate>(), METH_FASTCALL, nullptr }, { "get", fastCall<fnGet>(), METH_FASTCALL, nullptr },
    { "set", fastCall<fnSet>(), METH_FASTCALL, nullptr },         { "op", fastCall<fnOp>(), METH_FASTCALL, nullptr },
    { "paste", fastCall<fnPaste>(), METH_FASTCALL, nullptr },     { "clip", fastCall<fnClip>(), METH_FASTCALL, nullptr },
    { "load", fastCall<fnLoad>(), METH_FASTCALL, nullptr },       { "askload", fastCall<fnAskLoad>(), METH_FASTCALL, nullptr },
    { "normfmt", fastCall<fnNormFmt>(), METH_FASTCALL, nullptr }, { "mono", fastCall<fnMono>(), METH_FASTCALL, nullptr },
    { "rcount", fastCall<fnRCount>(), METH_FASTCALL, nullptr },   { "rget", fastCall<fnRGet>(), METH_FASTCALL, nullptr },
    { "rset", fastCall<fnRSet>(), METH_FASTCALL, nullptr },       { "radd", fastCall<fnRAdd>(), METH_FASTCALL, nullptr },
    { "rdel", fastCall<fnRDel>(), METH_FASTCALL, nullptr },       { "sel", fastCall<fnSel>(), METH_FASTCALL, nullptr },
    { "msg", fastCall<fnMsg>(), METH_FASTCALL, nullptr },         { "execute", fastCall<fnExecute>(), METH_FASTCALL, nullptr },
    { nullptr, nullptr, 0, nullptr },
};
} // namespace

void addEditorHostModule()
{
    if (PyObject* module = python::addModule ("_kelvezadon"))
        PyModule_AddFunctions (module, functions);
}
} // namespace kelv::audioedit::script
