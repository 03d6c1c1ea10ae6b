// The Python module "ezedit" that audio-editor scripts import, and the scripts the editor offers.
#include "script/audioedit/EditorScriptContext.h"

namespace kelv::audioedit::script
{
const char* ezeditSource()
{
    return R"PY(import _kelvezadon as _ez

NF_NumChannels = nfNumChannels = 1
NF_Format = nfFormat = 2
NF_Samplerate = nfSamplerate = 4
NF_All = nfAll = 7
TRUE = True
FALSE = False
ScriptPath = ''


def _whole(x):
    if isinstance(x, float):
        return int(round(x))
    return int(x)


def _property(what, convert):
    return property(lambda self: self._get(what), lambda self, value: self._set(what, convert(value)))


class Region:
    def __init__(self, _sample=-1, _index=-1):
        self._sample = _sample
        self._index = _index
        self._props = ['', '', 0, 0, 0.0, -1]

    def _get(self, what):
        if self._index >= 0:
            return _ez.rget(self._sample, self._index, what)
        return self._props[what]

    def _set(self, what, value):
        if self._index >= 0:
            _ez.rset(self._sample, self._index, what, value)
        else:
            self._props[what] = value

    Name = _property(0, str)
    Info = _property(1, str)
    SampleStart = _property(2, _whole)
    SampleEnd = _property(3, _whole)
    Time = _property(4, float)
    KeyNum = _property(5, _whole)

    def Copy(self, source):
        self.Name = source.Name
        self.Info = source.Info
        self.SampleStart = source.SampleStart
        self.SampleEnd = source.SampleEnd
        self.Time = source.Time
        self.KeyNum = source.KeyNum

    copy = Copy


class Sample:
    def __init__(self, _id=None):
        self._id = _ez.new() if _id is None else _whole(_id)

    Length = property(lambda self: _ez.len(self._id), lambda self, v: _ez.setlen(self._id, _whole(v)))
    NumChans = property(lambda self: _ez.chans(self._id), lambda self, v: _ez.setchans(self._id, _whole(v)))
    SampleRate = property(lambda self: _ez.rate(self._id), lambda self, v: _ez.setrate(self._id, _whole(v)))
    RegionCount = property(lambda self: _ez.rcount(self._id))

    def _op(self, name, x1, x2, a=0.0, b=0.0, c=0.0):
        _ez.op(self._id, name, _whole(x1), _whole(x2), float(a), float(b), float(c))

    def GetSampleAt(self, position, channel):
        return _ez.get(self._id, _whole(position), _whole(channel))

    def SetSampleAt(self, position, channel, value):
        _ez.set(self._id, _whole(position), _whole(channel), float(value))

    def NormalizeFromTo(self, x1, x2, vol, onlyIfAbove=False):
        self._op('norm', x1, x2, vol, 1.0 if onlyIfAbove else 0.0)

    def AmpFromTo(self, x1, x2, vol):
        self._op('amp', x1, x2, vol)

    def SilenceFromTo(self, x1, x2):
        self._op('silence', x1, x2)

    def SineFromTo(self, x1, x2, freq, phase, vol=1.0):
        self._op('sine', x1, x2, freq, phase, vol)

    def NoiseFromTo(self, x1, x2, mode=1, vol=1.0):
        self._op('noise', x1, x2, mode, vol)

    def CenterFromTo(self, x1, x2):
        self._op('center', x1, x2)

    def ReverseFromTo(self, x1, x2):
        self._op('reverse', x1, x2)

    def ReversePolarityFromTo(self, x1, x2):
        self._op('polarity', x1, x2)

    def SwapChannelsFromTo(self, x1, x2):
        self._op('swap', x1, x2)

    def InsertSilence(self, x1, x2):
        self._op('inssil', x1, x2)

    def DeleteFromTo(self, x1, x2, copy=False):
        self._op('delete', x1, x2, 1.0 if copy else 0.0)

    def TrimFromTo(self, x1, x2):
        self._op('trim', x1, x2)

    def PasteFromTo(self, source, x1, x2, mode=0):
        _ez.paste(self._id, source._id, _whole(x1), _whole(x2), _whole(mode))

    def LoadFromClipboard(self):
        return _ez.clip(self._id)

    def LoadFromFile(self, filename):
        return _ez.load(self._id, str(filename))

    def LoadFromFile_Ask(self):
        return _ez.askload(self._id)

    def NormalizeFormat(self, source, mode=7):
        _ez.normfmt(self._id, source._id, _whole(mode))

    def ConvertToMono(self, mode=0):
        _ez.mono(self._id, _whole(mode))

    def MSToSamples(self, time):
        return float(time) * _ez.rate(self._id) / 1000.0

    def SamplesToMS(self, time):
        return float(time) * 1000.0 / _ez.rate(self._id)

    def GetRegion(self, index):
        index = _whole(index)
        if index < 0 or index >= self.RegionCount:
            raise IndexError('region index out of range')
        return Region(self._id, index)

    def AddRegion(self, name, sampleStart, sampleEnd=-1):
        return _ez.radd(self._id, str(name), _whole(sampleStart), _whole(sampleEnd))

    def DeleteRegion(self, index):
        _ez.rdel(self._id, _whole(index))


class _Editor:
    @property
    def SelectionStartS(self):
        return _ez.sel(0)

    @property
    def SelectionEndS(self):
        return _ez.sel(1)


def ShowMessage(msg):
    _ez.msg(str(msg))


def ProgressMsg(msg, pos, total):
    pass


class _Utils:
    def ShowMessage(self, msg):
        _ez.msg(str(msg))

    def ProgressMsg(self, msg, pos, total):
        pass

    showMessage = ShowMessage
    progressMsg = ProgressMsg


Editor = _Editor()
Utils = _Utils()
EzadSample = Sample(0)


class ZivDialog:
    def __init__(self, title='', description=''):
        self._title = str(title)
        self._description = str(description)
        self._group = ''
        self._controls = []
        self._values = {}
        self.restoreFormValues = True

    def _add(self, kind, name, value, lo, hi, options, hint):
        name = str(name)
        if self._group:
            name = self._group + ': ' + name
        self._controls.append([kind, name, value, lo, hi, options, str(hint)])
        self._values[name] = value

    def AddInput(self, name, value, hint=''):
        self._add(0, name, float(value), 0.0, 1.0, None, hint)

    def AddInputKnob(self, name, value, min, max, hint=''):
        self._add(1, name, float(value), float(min), float(max), None, hint)

    def AddInputKnobInt(self, name, value, min, max, hint=''):
        self._add(2, name, _whole(value), _whole(min), _whole(max), None, hint)

    def AddInputCombo(self, name, valueList, value, hint=''):
        options = valueList.split(',') if isinstance(valueList, str) else [str(v) for v in valueList]
        self._add(3, name, _whole(value), 0, len(options) - 1, options, hint)

    def AddInputCheckbox(self, name, value, hint=''):
        self._add(4, name, True if value else False, 0, 1, None, hint)

    def AddInputText(self, name, value, hint=''):
        self._add(5, name, str(value), 0, 0, None, hint)

    def AddInputSurface(self, presetName):
        self._add(6, presetName, 0.0, 0.0, 0.0, None, '')

    def AddGroup(self, name):
        self._group = str(name)

    def EndGroup(self):
        self._group = ''

    def SetText(self, description):
        self._description = str(description)

    def GetInputValue(self, name):
        return self._values.get(name, 0)

    def SetNormalizedValue(self, name, value):
        for c in self._controls:
            if c[1] == name and c[0] <= 4:
                v = c[3] + value * (c[4] - c[3])
                if c[0] in (2, 3):
                    v = _whole(v)
                if c[0] == 4:
                    v = value >= 0.5
                c[2] = v
                self._values[name] = v

    def Execute(self):
        answers = _ez.execute(self._title, self._description, self._controls, self.restoreFormValues)
        for k in range(min(len(answers), len(self._controls))):
            self._controls[k][2] = answers[k]
            self._values[self._controls[k][1]] = answers[k]
        return True

    addInput = AddInput
    addInputKnob = AddInputKnob
    addInputKnobInt = AddInputKnobInt
    addInputCombo = AddInputCombo
    addInputCheckbox = AddInputCheckbox
    addInputText = AddInputText
    addInputSurface = AddInputSurface
    addGroup = AddGroup
    endGroup = EndGroup
    setText = SetText
    getInputValue = GetInputValue
    setNormalizedValue = SetNormalizedValue
    execute = Execute
)PY";
}

std::vector<BuiltInScript> builtInScripts()
{
    return {
        { "Amp", "Gain", R"(from ezedit import *

def createDialog():
    d = ZivDialog('Gain', 'Changes the level of the selection (the whole sample without one).')
    d.AddInputKnob('Gain (dB)', 0, -24, 24)
    return d

def apply(d):
    gain = 10 ** (d.GetInputValue('Gain (dB)') / 20.0)
    EzadSample.AmpFromTo(Editor.SelectionStartS, Editor.SelectionEndS, gain)
)" },
        { "FX", "Bit crusher", R"(from ezedit import *

def createDialog():
    d = ZivDialog('Bit crusher', 'Keeps only the given number of bits of each sample.')
    d.AddInputKnobInt('Bits', 8, 1, 24)
    d.AddInputKnob('Mix', 1, 0, 1)
    return d

def apply(d):
    steps = 2 ** (d.GetInputValue('Bits') - 1)
    mix = d.GetInputValue('Mix')
    s = EzadSample
    for ch in range(s.NumChans):
        for n in range(Editor.SelectionStartS, Editor.SelectionEndS + 1):
            v = s.GetSampleAt(n, ch)
            s.SetSampleAt(n, ch, v + (round(v * steps) / steps - v) * mix)
)" },
        { "FX", "Ring modulator", R"(from ezedit import *
import math

def createDialog():
    d = ZivDialog('Ring modulator', 'Multiplies the selection by a sine.')
    d.AddInputKnob('Frequency (Hz)', 220, 1, 5000)
    d.AddInputKnob('Mix', 1, 0, 1)
    return d

def apply(d):
    s = EzadSample
    x1 = Editor.SelectionStartS
    w = 2 * math.pi * d.GetInputValue('Frequency (Hz)') / s.SampleRate
    mix = d.GetInputValue('Mix')
    for ch in range(s.NumChans):
        for n in range(x1, Editor.SelectionEndS + 1):
            v = s.GetSampleAt(n, ch)
            s.SetSampleAt(n, ch, v * (1 - mix) + v * math.sin(w * (n - x1)) * mix)
)" },
        { "Generation", "Sine tone", R"(from ezedit import *

def createDialog():
    d = ZivDialog('Sine tone', 'Writes a sine over the selection (a 1 s sample when the editor is empty).')
    d.AddInputKnob('Frequency (Hz)', 440, 1, 20000)
    d.AddInputKnob('Volume', 0.5, 0, 1)
    return d

def apply(d):
    s = EzadSample
    if s.Length <= 0:
        s.Length = round(s.MSToSamples(1000))
    s.SineFromTo(Editor.SelectionStartS, Editor.SelectionEndS, d.GetInputValue('Frequency (Hz)'), 0, d.GetInputValue('Volume'))
)" },
        { "Generation", "Noise", R"(from ezedit import *

def createDialog():
    d = ZivDialog('Noise', 'Writes noise over the selection (a 1 s sample when the editor is empty).')
    d.AddInputCombo('Type', ['White (uniform)', 'Gaussian'], 1)
    d.AddInputKnob('Volume', 0.25, 0, 1)
    return d

def apply(d):
    s = EzadSample
    if s.Length <= 0:
        s.Length = round(s.MSToSamples(1000))
    s.NoiseFromTo(Editor.SelectionStartS, Editor.SelectionEndS, d.GetInputValue('Type'), d.GetInputValue('Volume'))
)" },
        { "Regions", "Markers to regions", R"(from ezedit import *

s = EzadSample
count = s.RegionCount
for i in range(count):
    end = s.GetRegion(i + 1).SampleStart - 1 if i + 1 < count else s.Length - 1
    s.GetRegion(i).SampleEnd = end
)" },
    };
}
} // namespace kelv::audioedit::script
