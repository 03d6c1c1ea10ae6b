#include "script/nfx/RedazModule.h"

namespace kelv::nfx::script
{
const char* redazSource()
{
    return R"PY(import _kelvnfx as _host

_clock = [0]
_controlMethods = ['addInputKnob', 'addInputKnobInt', 'addInputCheckbox', 'addInputCombo', 'addInputText',
                   'addInput', 'addInputSurface', 'addGroup', 'endGroup', 'getInputValue', 'setNormalizedValue']
_outputs = []
_outputIndex = {}
_incoming = {}


class _Context:
    def __init__(self):
        self.ticks = 0
        self.PPQ = 96
        self.isPlaying = False
        self.tempo = 120.0
        self._voices = []
        self.form = None

    @property
    def voices(self):
        return list(self._voices)


context = _Context()


class Voice:
    def __init__(self, source=None):
        self.note = 60.0
        self.finePitch = 0.0
        self.velocity = 0.8
        self.releaseVelocity = 0.5
        self.pan = 0.0
        self.fcut = 0.0
        self.fres = 0.0
        self.color = 0
        self.length = 0
        self.output = 0
        self._id = 0
        self._sent = None
        self._until = 0
        if source is not None:
            self.copyFrom(source)

    def copyFrom(self, other):
        self.note = other.note
        self.finePitch = other.finePitch
        self.velocity = other.velocity
        self.releaseVelocity = other.releaseVelocity
        self.pan = other.pan
        self.fcut = other.fcut
        self.fres = other.fres
        self.color = other.color
        self.length = other.length
        self.output = other.output

    def trigger(self):
        if self._id < 0:
            raise RuntimeError('Incoming voice cannot be triggered. Make a copy of the voice and trigger that instead.')
        if self._id > 0:
            raise RuntimeError('A voice can only be triggered once.')
        pitch = float(self.note) + float(self.finePitch)
        self._id = _host.on(float(self.note), float(self.finePitch), float(self.velocity), float(self.releaseVelocity),
                            float(self.pan), float(self.fcut), float(self.fres), int(self.color), int(self.output))
        self._sent = [pitch, self.velocity, self.pan, self.fcut, self.fres]
        n = int(self.length)
        if self.length > 0 and n < 1:
            n = 1
        self._until = _clock[0] + n if n > 0 else 0
        context._voices.append(self)

    def release(self):
        if not self._id > 0:
            raise RuntimeError('Trying to release a voice that never been triggered.')
        voices = context._voices
        for i in range(len(voices)):
            if voices[i] is self:
                del voices[i]
                _host.off(self._id, float(self.releaseVelocity))
                return

    CopyFrom = copyFrom
    Trigger = trigger
    Release = release


class ZivDialog:
    def __init__(self, title='', description=''):
        self._title = str(title)
        self._description = str(description)
        self._group = ''
        self._controls = []
        self._index = {}
        self._kept = 0

    def _add(self, kind, label, default, lo, hi, options, hint):
        label = str(label)
        name = self._group + ': ' + label if self._group else label
        # The index the host knows the control by: its place among the kept controls (Surface
        # controls and later controls of a used name are not kept).
        if kind != 6 and name not in self._index:
            self._index[name] = self._kept
            self._kept += 1
        self._controls.append((kind, name, self._group, label, default, lo, hi, options, str(hint)))

    def addInputKnob(self, name, default, min, max, hint=''):
        self._add(0, name, float(default), float(min), float(max), None, hint)

    def addInputKnobInt(self, name, default, min, max, hint=''):
        self._add(1, name, int(default), int(min), int(max), None, hint)

    def addInputCheckbox(self, name, default, hint=''):
        self._add(2, name, 1 if default else 0, 0, 1, None, hint)

    def addInputCombo(self, name, options, default, hint=''):
        if isinstance(options, str):
            options = options.split(',')
        options = [str(o) for o in options]
        self._add(3, name, int(default), 0, max(0, len(options) - 1), options, hint)

    def addInputText(self, name, default='', hint=''):
        self._add(4, name, str(default), 0, 0, None, hint)

    def addInput(self, name, default=0, hint=''):
        self._add(5, name, float(default), 0.0, 1.0, None, hint)

    def addInputSurface(self, name=''):
        self._add(6, name, 0, 0, 0, None, '')

    def addGroup(self, name):
        self._group = str(name)

    def endGroup(self):
        self._group = ''

    def getInputValue(self, name):
        if name in self._index:
            return _host.get(self._index[name])
        return _host.extra(str(name))

    def setNormalizedValue(self, name, value):
        if name in self._index:
            _host.set(self._index[name], float(value))
        else:
            _host.setextra(str(name), float(value))

    def __getattr__(self, name):
        wanted = name.lower()
        for method in _controlMethods:
            if method.lower() == wanted:
                return getattr(self, method)
        raise AttributeError(name)


def addOutputController(name, default=0.0):
    name = str(name)
    if name in _outputIndex:
        return
    index = len(_outputs)
    _outputIndex[name] = index
    _outputs.append((name, float(default)))
    _host.ctl(index, float(default))


def setOutputController(name, value):
    if name in _outputIndex:
        _host.ctl(_outputIndex[name], float(value))


AddOutputController = addOutputController
SetOutputController = setOutputController


def _in_on(i, note, fine, vel, rel, pan, fcut, fres, color):
    v = Voice()
    v.note = note
    v.finePitch = fine
    v.velocity = vel
    v.releaseVelocity = rel
    v.pan = pan
    v.fcut = fcut
    v.fres = fres
    v.color = color
    v._id = -1
    _incoming[i] = v
    return v


def _in_off(i, rel):
    v = _incoming.pop(i, None)
    if v is not None:
        v.releaseVelocity = rel
    return v


def _in_prop(i, which, value):
    v = _incoming.get(i)
    if v is None:
        return
    if which == 0:
        v.velocity = value
    elif which == 1:
        v.finePitch = value
    elif which == 2:
        v.pan = value
    elif which == 3:
        v.fcut = value
    else:
        v.fres = value


def _sync():
    for v in context._voices:
        sent = v._sent
        if sent is None:
            continue
        p = float(v.note) + float(v.finePitch)
        if p != sent[0]:
            sent[0] = p
            _host.prop(v._id, 1, p)
        for slot, which, value in ((1, 0, v.velocity), (2, 2, v.pan), (3, 3, v.fcut), (4, 4, v.fres)):
            value = float(value)
            if value != sent[slot]:
                sent[slot] = value
                _host.prop(v._id, which, value)


def _tick(t):
    context.ticks = t
    _clock[0] += 1
    for v in list(context._voices):
        if v._until > 0 and v._until <= _clock[0]:
            v.release()


def _set(ppq, tempo, playing):
    context.PPQ = ppq
    context.tempo = tempo
    context.isPlaying = playing


def _clear():
    for v in context._voices:
        _host.off(v._id, float(v.releaseVelocity))
    del context._voices[:]
    _incoming.clear()
)PY";
}

const char* helpText()
{
    return "NFX Script runs a Python script on the notes (voices) that reach it. KELV runs it with its built-in Python:\n"
           "the language and the modules math, random, re, sys, itertools, functools, collections, json and a few more;\n"
           "scripts cannot open files.\n"
           "\n"
           "import redaz as nfx\n"
           "\n"
           "nfx.context            the host's state (read only)\n"
           "  .ticks               song position in ticks (PPQ ticks per quarter note)\n"
           "  .PPQ                 ticks per quarter note\n"
           "  .isPlaying           True while the song plays\n"
           "  .tempo               tempo in BPM\n"
           "  .voices              the voices this script triggered and has not released yet\n"
           "  .form                the ZivDialog createDialog() returned\n"
           "\n"
           "nfx.Voice()            a new voice;  nfx.Voice(other) copies another voice\n"
           "  .note                pitch as a MIDI note number (60 = C5 in DR's naming); fractions are microtuning\n"
           "  .finePitch           extra pitch, in notes\n"
           "  .velocity            0..1\n"
           "  .releaseVelocity     0..1\n"
           "  .pan                 -1 (left) .. 1 (right)\n"
           "  .fcut / .fres        Mod X / Mod Y, -1..1\n"
           "  .color               note colour 0..15 (MIDI channel)\n"
           "  .length              ticks; above 0 the voice releases itself after that many ticks\n"
           "  .output              voice output 0.. (Patcher pins \"Voice output 1\"…)\n"
           "  .trigger()           starts the voice (an incoming voice can't be triggered: copy it)\n"
           "  .release()           ends it\n"
           "  .copyFrom(other)     takes all the properties of another voice (follow slides)\n"
           "  Changing a triggered voice's note, finePitch, velocity, pan, fcut or fres changes the sounding note.\n"
           "\n"
           "nfx.ZivDialog(title, description)\n"
           "  .addInputKnob(name, default, min, max, hint)\n"
           "  .addInputKnobInt(name, default, min, max, hint)\n"
           "  .addInputCheckbox(name, default, hint)\n"
           "  .addInputCombo(name, options, defaultIndex, hint)     options: a list or \"a,b,c\"\n"
           "  .addInputText(name, default, hint)\n"
           "  .addInput(name, default, hint)\n"
           "  .addInputSurface(name)\n"
           "  .addGroup(name) / .endGroup()                       controls inside are named \"Group: Name\"\n"
           "  .getInputValue(name)\n"
           "  .setNormalizedValue(name, value01)\n"
           "\n"
           "nfx.addOutputController(name, default)   a control output (Patcher: cable it to any parameter)\n"
           "nfx.setOutputController(name, value01)\n"
           "\n"
           "Callbacks (all optional):\n"
           "  createDialog()            builds the controls; returns the ZivDialog\n"
           "  onTriggerVoice(voice)     a note arrived (it is not passed on unless the script triggers a copy)\n"
           "  onReleaseVoice(voice)     that note ended (the same object)\n"
           "  onTick()                  every tick, playing or not\n"
           "\n"
           "print() writes to the Log tab.";
}
} // namespace kelv::nfx::script
