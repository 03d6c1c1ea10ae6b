// The message-thread and Python-thread side of a Script channel: compiling, answering block frames,
// error capture, the log and the registry by tag. The audio side is in ScriptProcessorRealTime.cpp.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "instruments/nfx/NoteEffectState.h"
#include "script/NoteFxMode.h"
#include "script/nfx/ScriptRuntime.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace kelv::nfx::script
{
namespace
{
constexpr int ticksPerBeat = 96;
constexpr size_t logLimit = 65536, logKept = 32768;

struct Registry
{
    Registry() { runtimes.max_load_factor (1.0f); }
    std::mutex mutex;
    std::unordered_map<std::uint32_t, std::weak_ptr<Runtime>> runtimes;
};

Registry& registry()
{
    static Registry r;
    return r;
}

enum class Called
{
    missing,
    done,
    failed
};

/** Calls the function of that name in the dictionary with the arguments (a tuple, taken over);
    a missing function is skipped, a failure is reported to the runtime. */
Called call (Runtime& r, PyObject* dict, const char* name, PyObject* args, PyObject** result = nullptr)
{
    PyObject* f = dict != nullptr ? PyDict_GetItemString (dict, name) : nullptr;
    if (f == nullptr || args == nullptr)
    {
        Py_XDECREF (args);
        if (args == nullptr)
            PyErr_Clear();
        return Called::missing;
    }
    Py_INCREF (f);
    PyObject* value = PyObject_Call (f, args, nullptr);
    Py_DECREF (f);
    Py_DECREF (args);
    if (value == nullptr)
    {
        r.reportError (python::takeError());
        return Called::failed;
    }
    if (result != nullptr)
        *result = value;
    else
        Py_DECREF (value);
    return Called::done;
}

PyObject* moduleDict()
{
    PyObject* m = python::findModule ("redaz");
    return m != nullptr ? PyModule_GetDict (m) : nullptr;
}

VoiceEvent releaseOf (const ScriptVoice& v)
{
    VoiceEvent e;
    e.type = typeRelease;
    e.output = v.output;
    e.voiceId = v.id;
    e.key = v.key;
    e.colour = v.colour;
    return e;
}
} // namespace

Runtime::Runtime() : frames (std::make_unique<BlockFrame[]> (ringSize))
{
    pendingOutput.reserve (64);
}

Runtime::~Runtime()
{
    python::unwatch (this);
    if (vmSlot > 0)
        python::runSync ([this]
        {
            setSlotRuntime (vmSlot, nullptr);
            python::releaseVm (vmSlot);
        });
}

// ---- Monitor -------------------------------------------------------------------------------

std::string Runtime::log()
{
    std::lock_guard<std::mutex> lock (logMutex);
    return logText;
}

void Runtime::clearLog()
{
    std::lock_guard<std::mutex> lock (logMutex);
    logText.clear();
    ++changes;
}

std::string Runtime::status()
{
    std::lock_guard<std::mutex> lock (logMutex);
    return statusText;
}

Values Runtime::values()
{
    std::shared_ptr<const Info> info;
    {
        std::lock_guard<std::mutex> lock (infoMutex);
        info = monitorInfo;
    }
    Values v;
    if (info == nullptr)
        return v;
    const size_t n = info->controls.size();
    for (size_t i = 0; i < n; ++i)
        v.values.push_back (i < (size_t) maxControls ? controlValues[i].load() : 0.0);
    std::lock_guard<std::mutex> lock (textMutex);
    for (size_t i = 0; i < n; ++i)
        v.texts.push_back (i < texts.size() ? texts[i] : std::string());
    return v;
}

std::vector<float> Runtime::outputs()
{
    std::vector<float> v;
    const int n = std::clamp (outputCount.load(), 0, maxOutputs);
    for (int i = 0; i < n; ++i)
        v.push_back (outputValues[(size_t) i].load());
    return v;
}

void Runtime::restart()
{
    compile (settings, true);
    python::watch (this);
    python::post(); // a frame the audio thread submitted meanwhile is answered now
}

void Runtime::setStatus (const std::string& text)
{
    std::lock_guard<std::mutex> lock (logMutex);
    statusText = text;
    ++changes;
}

void Runtime::appendLog (const std::string& text)
{
    std::lock_guard<std::mutex> lock (logMutex);
    logText += text;
    if (logText.size() > logLimit)
        logText.erase (0, logText.size() - logKept);
    ++changes;
}

// ---- message thread ------------------------------------------------------------------------

bool Runtime::update (const std::vector<std::uint8_t>& payload)
{
    const auto text = decodeScriptPayload (payload);
    if (! text)
        return false;
    auto newSource = scriptSource (*text);
    settings = *text;
    if (hasSource && newSource == source)
    {
        // Only values can have changed: take over the ones whose saved value changed, so that
        // values the script set itself survive.
        std::shared_ptr<const Info> info;
        {
            std::lock_guard<std::mutex> lock (infoMutex);
            info = monitorInfo;
        }
        if (info == nullptr)
            return true;
        auto fresh = valuesFromPreset (*info, settings);
        if (fresh.values.size() == appliedValues.size())
        {
            for (size_t i = 0; i < std::min (fresh.values.size(), (size_t) maxControls); ++i)
                if (fresh.values[i] != appliedValues[i] || std::isnan (fresh.values[i]) || std::isnan (appliedValues[i]))
                    controlValues[i].store (fresh.values[i]);
            std::lock_guard<std::mutex> lock (textMutex);
            for (size_t i = 0; i < std::min (fresh.texts.size(), texts.size()); ++i)
                if (i >= appliedTexts.size() || fresh.texts[i] != appliedTexts[i])
                    texts[i] = fresh.texts[i];
        }
        appliedValues = std::move (fresh.values);
        appliedTexts = std::move (fresh.texts);
        return true;
    }
    source = std::move (newSource);
    hasSource = true;
    compile (settings, false);
    python::watch (this);
    python::post();
    return true;
}

void Runtime::setTag (std::uint32_t newTag)
{
    if (newTag == 0 || newTag == tag)
        return;
    tag = newTag;
    auto& r = registry();
    std::lock_guard<std::mutex> lock (r.mutex);
    r.runtimes[newTag] = weak_from_this();
}

void Runtime::compile (const std::string& presetText, bool keepValues)
{
    python::runSync ([&] { compileOnPythonThread (presetText, keepValues); });
}

// ---- Python thread -------------------------------------------------------------------------

void Runtime::compileOnPythonThread (const std::string& presetText, bool keepValues)
{
    for (const auto& v : voices)
        if (v.routed)
            pendingOutput.push_back (releaseOf (v));
    voices.clear();
    voiceCount.store (0);
    extraValues.clear();

    const auto previous = values();
    std::shared_ptr<const Info> previousInfo;
    {
        std::lock_guard<std::mutex> lock (infoMutex);
        previousInfo = monitorInfo;
    }
    if (vmSlot > 0)
    {
        setSlotRuntime (vmSlot, nullptr);
        python::releaseVm (vmSlot);
    }
    vmSlot = python::acquireVm();
    ok = stopped = false;
    idle.store (0);
    lastError.clear();
    repeatCount = 0;

    auto info = std::make_shared<Info>();
    if (vmSlot < 0)
    {
        vmSlot = 0;
        info->error = tooManyScripts;
        setStatus (info->error);
        appendLog (info->error + "\n");
    }
    else
    {
        setSlotRuntime (vmSlot, this);
        hostInfo = info;
        for (auto& o : outputValues)
            o.store (0.0f);
        outputCount.store (0);
        loadScript (source, *info, [this] (const std::string& text) { appendLog (text); });
        if (info->ok)
            setStatus ({});
        else
        {
            setStatus (info->error);
            appendLog (info->error + "\n");
        }
    }

    auto extended = std::make_shared<const Info> (withSurfaceControls (*info, presetText));
    auto fresh = valuesFromPreset (*extended, presetText);
    if (keepValues && previousInfo != nullptr)
        for (size_t i = 0; i < extended->controls.size(); ++i)
        {
            const int j = previousInfo->indexOf (extended->controls[i].name);
            if (j >= 0 && (size_t) j < previous.values.size())
            {
                fresh.values[i] = previous.values[(size_t) j];
                fresh.texts[i] = (size_t) j < previous.texts.size() ? previous.texts[(size_t) j] : std::string();
            }
        }
    for (size_t i = 0; i < std::min (fresh.values.size(), (size_t) maxControls); ++i)
        controlValues[i].store (fresh.values[i]);
    {
        std::lock_guard<std::mutex> lock (textMutex);
        texts = fresh.texts;
    }
    for (size_t i = info->controls.size(); i < extended->controls.size(); ++i)
        extraValues[extended->controls[i].name] = fresh.values[i];
    auto applied = valuesFromPreset (*extended, presetText);
    appliedValues = std::move (applied.values);
    appliedTexts = std::move (applied.texts);

    hostInfo = extended;
    retainedInfos.push_back (extended);
    if (retainedInfos.size() > 8)
        retainedInfos.erase (retainedInfos.begin());
    audioInfo.store (extended.get());
    {
        std::lock_guard<std::mutex> lock (infoMutex);
        monitorInfo = extended;
    }
    hasOnTick = info->hasOnTick;
    hasOnTriggerVoice = info->hasOnTriggerVoice;
    hasOnReleaseVoice = info->hasOnReleaseVoice;
    started = false;
    ok = info->ok;
    keepAlive.store (ok && hasOnTick ? 1 : 0);
    python::switchVm (0);
}

void Runtime::poll()
{
    for (;;)
    {
        auto& f = frame (polled);
        if (f.state.load (std::memory_order_acquire) != BlockFrame::submitted)
            return;
        answer (f);
        idle.store (! ok || stopped || vmSlot <= 0 ? 1 : 0);
        f.state.store (BlockFrame::answered, std::memory_order_release);
        ++polled;
    }
}

void Runtime::answer (BlockFrame& f)
{
    current = &f;
    currentOffset = 0;
    f.outputCount = 0;
    for (const auto& e : pendingOutput)
        f.addOutput (e);
    pendingOutput.clear();

    if (ok && ! stopped && vmSlot > 0)
    {
        python::switchVm (vmSlot);
        python::setBudget (scriptBudgetMs());
        PyObject* redaz = moduleDict();
        PyObject* globals = python::mainGlobals();
        const double tempo = std::max (f.tempo, 1.0);
        const bool playing = f.playing != 0;
        auto onTick = [&]
        {
            if (hasOnTick && ! stopped)
                call (*this, globals, "onTick", PyTuple_New (0));
        };
        auto sync = [&]
        {
            if (! stopped)
                call (*this, redaz, "_sync", PyTuple_New (0));
        };

        if (! started && hasOnTick)
        {
            call (*this, redaz, "_set", Py_BuildValue ("(idO)", ticksPerBeat, tempo, Py_False));
            if (! stopped)
                call (*this, redaz, "_tick", Py_BuildValue ("(i)", 0));
            onTick();
            sync();
        }
        started = true;
        if (! stopped)
            call (*this, redaz, "_set", Py_BuildValue ("(idO)", ticksPerBeat, tempo, playing ? Py_True : Py_False));
        if (f.reset != 0 && ! stopped)
        {
            currentOffset = 0;
            call (*this, redaz, "_clear", PyTuple_New (0));
        }

        // Ticks of 96 a beat at the samples where they fall: counted from the song position while
        // playing, else from a free-running clock that restarts whenever playback stops.
        const double samplesPerTick = f.sampleRate * 60.0 / (tempo * ticksPerBeat);
        const double position = f.ticks * ticksPerBeat / 960.0;
        double start = position;
        if (! playing)
        {
            start = wasPlaying ? 0.0 : freeClock;
            freeClock = start + f.blockSamples / samplesPerTick;
        }
        wasPlaying = playing;

        int next = 0;
        const int inputs = std::clamp (f.inputCount, 0, BlockFrame::inputCapacity);
        if (std::abs (start) < 1.0e15 && std::isfinite (samplesPerTick) && samplesPerTick > 0.0)
        {
            // A tick belongs to the block whose span [start, end) holds it, with the same small
            // slack at both ends, so that rounding in the song position never plays a tick at
            // the end of one block and again at the start of the next.
            constexpr double slack = 0.0000001;
            const double blockTicks = f.blockSamples / samplesPerTick;
            for (auto m = (long long) std::ceil (start - slack); ! stopped; ++m)
            {
                if ((double) m - start >= blockTicks - slack)
                    break;
                const double offset = ((double) m - start) * samplesPerTick;
                const auto t = (std::int32_t) std::llround (offset);
                while (next < inputs && f.input[(size_t) next].offset <= t && ! stopped)
                    deliver (f.input[(size_t) next++]);
                if (stopped)
                    break;
                currentOffset = t;
                call (*this, redaz, "_tick", Py_BuildValue ("(L)", playing ? m : (long long) std::floor (position)));
                onTick();
                sync();
            }
        }
        while (next < inputs && ! stopped)
            deliver (f.input[(size_t) next++]);

        python::setBudget (0);
        python::switchVm (0);
    }
    current = nullptr;
}

void Runtime::deliver (const VoiceEvent& e)
{
    currentOffset = e.offset;
    PyObject* redaz = moduleDict();
    PyObject* globals = python::mainGlobals();
    Called result = Called::missing;
    PyObject* voice = nullptr;
    if (e.type == typeStart)
    {
        result = call (*this, redaz, "_in_on",
                       Py_BuildValue ("(iiddddddi)", e.voiceId, e.key, e.finePitch / 100.0, (double) e.velocity, (double) e.releaseVelocity,
                                      (double) e.pan, e.modX * 2.0 - 1.0, e.modY * 2.0 - 1.0, e.colour),
                       &voice);
        if (result == Called::done && hasOnTriggerVoice && ! stopped)
            call (*this, globals, "onTriggerVoice", PyTuple_Pack (1, voice));
    }
    else if (e.type == typeRelease)
    {
        result = call (*this, redaz, "_in_off", Py_BuildValue ("(id)", e.voiceId, (double) e.releaseVelocity), &voice);
        if (result == Called::done && voice != Py_None && hasOnReleaseVoice && ! stopped)
            call (*this, globals, "onReleaseVoice", PyTuple_Pack (1, voice));
    }
    else if (e.type == typeChange)
    {
        const int p = e.property < 3 ? e.property : (e.property == 3 ? 3 : 4);
        const double x = p >= 3 ? e.value * 2.0 - 1.0 : (p == 1 ? e.value / 100.0 : e.value);
        call (*this, redaz, "_in_prop", Py_BuildValue ("(iid)", e.voiceId, p, x));
        return;
    }
    else
    {
        return;
    }
    Py_XDECREF (voice);
    if (result != Called::failed && ! stopped)
        call (*this, redaz, "_sync", PyTuple_New (0));
}

void Runtime::reportError (const std::string& text)
{
    static const std::string memoryText = "MemoryError: the script used more than";
    if (text.compare (0, memoryText.size(), memoryText) == 0)
    {
        stopped = true;
        const auto s = "Stopped: " + text.substr (13) + " (Restart runs it again).";
        setStatus (s);
        appendLog (s + "\n");
    }
    else if (text.find ("TimeoutError") != std::string::npos)
    {
        stopped = true;
        const auto s = "Stopped: the script took too long (it must answer within the audio block).\n" + text;
        setStatus (s);
        appendLog (s + "\n");
    }
    else if (text == lastError)
    {
        ++repeatCount;
        const int seen = repeatCount + 1;
        if (seen == 2 || (seen > 1000 && seen % 1000 == 1))
            appendLog ("(the same error again: " + std::to_string (seen) + " times)\n");
    }
    else
    {
        lastError = text;
        repeatCount = 0;
        appendLog (text + "\n");
    }
}

// ---- free functions ------------------------------------------------------------------------

std::unique_ptr<Processor> makeProcessor (const std::vector<std::uint8_t>& payload)
{
    auto p = std::make_unique<ScriptProcessor>();
    p->update (payload);
    return p;
}

std::shared_ptr<Monitor> findMonitor (std::uint32_t tag)
{
    auto& r = registry();
    std::lock_guard<std::mutex> lock (r.mutex);
    if (auto it = r.runtimes.find (tag); it != r.runtimes.end())
        return it->second.lock();
    return {};
}
} // namespace kelv::nfx::script
