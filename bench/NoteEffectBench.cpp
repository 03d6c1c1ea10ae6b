// Note effects: each processor per block (a 16-note chord struck and released in turn), and a
// script call on the Python thread for a 16-note chord, with the worst of 10,000 calls.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "instruments/NoteEffectProcessor.h"
#include "instruments/NoteEffectSettings.h"
#include "script/python/PythonRuntime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{
using namespace kelv::nfx;

void BM_NoteProcessorBlock (benchmark::State& state)
{
    auto chords = defaultKeyMapper();
    for (auto& row : chords.rows)
        row = { row[0], (std::int16_t) (row[0] + 4), (std::int16_t) (row[0] + 7) };
    chords.slide = 96;
    auto curves = defaultLevelScaler();
    for (auto& row : curves.properties)
        row.multiply = 6000, row.tension = 3000, row.humanize = 4000;
    // Every part of every colour's articulator with its envelope and LFO on: held and fading
    // notes fill all 256 voices.
    auto shapes = defaultEnvelope();
    for (int a = 0; a < 16; ++a)
    {
        shapes.articulators[(size_t) a].colour = a;
        for (auto& part : shapes.articulators[(size_t) a].properties)
            part.curveA.kept[1] = part.curveB.kept[1] = -1;
    }
    const auto kind = (Kind) state.range (0);
    const auto payload = kind == keyMapper     ? encodeKeyMapper (chords)
                         : kind == levelScaler ? encodeLevelScaler (curves)
                         : kind == envelope    ? encodeEnvelope (shapes)
                                               : defaultPayload (kind);
    auto processor = createProcessor ({ kind, 0, payload, 0 });
    processor->setSampleRate (48000.0);

    std::vector<VoiceEvent> starts (16), releases (16);
    for (int i = 0; i < 16; ++i)
    {
        auto& e = starts[(size_t) i];
        e.key = 48 + i * 2;
        e.colour = i % 16;
        e.voiceId = e.key + 128 * e.colour;
        e.offset = i * 8;
        releases[(size_t) i] = e;
        releases[(size_t) i].type = typeRelease;
    }
    auto out = std::make_unique<EventBuffer>();
    const ProcessContext context { 48000.0, 128.0, 0.0, true };
    for (auto _ : state)
    {
        out->count = 0;
        processor->process (starts.data(), 16, 256, context, *out);
        processor->process (nullptr, 0, 256, context, *out);
        processor->process (releases.data(), 16, 256, context, *out);
        benchmark::DoNotOptimize (out->count);
    }
    state.SetLabel (kindName (kind));
    state.SetItemsProcessed (state.iterations() * 3); // blocks
}
BENCHMARK (BM_NoteProcessorBlock)->Arg (0)->Arg (1)->Arg (2)->Arg (3)->Arg (4)->Arg (5)->Arg (9);

void BM_ScriptCallOnChord (benchmark::State& state)
{
    PyObject* function = nullptr;
    PyObject* chord = nullptr;
    kelv::python::runSync ([&]
    {
        chord = PyList_New (16);
        for (int i = 0; i < 16; ++i)
            PyList_SET_ITEM (chord, i, Py_BuildValue ("(if)", 48 + i, 0.8f));
        PyObject* code = Py_CompileString ("lambda notes: [(k + 12, v * 0.5) for k, v in notes]", "<bench>", Py_eval_input);
        PyObject* globals = PyDict_New();
        PyDict_SetItemString (globals, "__builtins__", PyEval_GetBuiltins());
        function = PyEval_EvalCode (code, globals, globals);
        Py_XDECREF (code);
        Py_DECREF (globals);
    });

    double worst = 0.0;
    std::int64_t calls = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        kelv::python::runSync ([&]
        {
            kelv::python::setBudget (250.0);
            PyObject* result = PyObject_CallOneArg (function, chord);
            Py_XDECREF (result);
            kelv::python::setBudget (0.0);
        });
        worst = std::max (worst, std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - t0).count());
        ++calls;
    }
    state.counters["worst_us"] = worst;
    kelv::python::runSync ([&]
    {
        Py_XDECREF (function);
        Py_XDECREF (chord);
    });
}
BENCHMARK (BM_ScriptCallOnChord)->Iterations (10000);
} // namespace
