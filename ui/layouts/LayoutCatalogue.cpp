#include "ui/layouts/LayoutCatalogue.h"

#include "fx/EffectDescriptors.h"
#include "presets/natives/layouts/LayoutBuilder.h"
#include "fx/zavovar/ZavovarStateParams.h"
#include "ui/fxeditor/StateParamTable.h"
#include "ui/layouts/ClassicLayouts.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace kelv
{
namespace
{
    std::atomic<bool> genericSwitch { false };

    /** The kinds whose layouts live with other editors keep the knob grid under their own title
        until those layouts are built. */
    PluginLayout titledGeneric (std::uint8_t kind, const char* title)
    {
        auto l = layouts::generic (kind);
        l.title = title;
        return l;
    }

    PluginLayout build (std::uint8_t kind)
    {
        using namespace layouts;
        switch ((EffectKind) kind)
        {
            case EffectKind::peq: return rurodiParametricEq2();
            case EffectKind::peakController: return titledGeneric (kind, "Rurodi Peak Controller");
            case EffectKind::mulvex: return mulvex();
            case EffectKind::vocoder: return rurodiVocoder();
            case EffectKind::pitchCorrect: return titledGeneric (kind, "Pitchra");
            case EffectKind::squeeze: return rurodiSqueeze();
            case EffectKind::rozevorEveraz: return rozevorEveraz();
            case EffectKind::ravizad: return titledGeneric (kind, "Ravizad");
            case EffectKind::zavovar: return zavovar();
            case EffectKind::rurodiLimiter: return rurodiLimiter();
            case EffectKind::rurodiCompressor: return rurodiCompressor();
            case EffectKind::rurodiWaveShaper: return rurodiWaveShaper();
            case EffectKind::rurodiSoftClipper: return rurodiSoftClipper();
            case EffectKind::revora2: return rurodiRevora2();
            case EffectKind::revora1: return rurodiRevora();
            case EffectKind::rurodiDelay2: return rurodiDelay2();
            case EffectKind::rurodiDelay3: return rurodiDelay3();
            case EffectKind::stereoShaper: return rurodiStereoShaper();
            case EffectKind::stereoEnhancer: return rurodiStereoEnhancer();
            case EffectKind::transientProcessor: return transientProcessor();
            case EffectKind::spreader: return titledGeneric (kind, "Spreader");
            case EffectKind::rurodiChorus: return rurodiChorus();
            case EffectKind::vorixChorus: return vorixChorus();
            case EffectKind::vintageChorus: return vintageChorus();
            case EffectKind::rurodiPanzira: return rurodiPanzira();
            case EffectKind::rurodiBalance: return rurodiBalance();
            case EffectKind::rurodiZorodUzuzozude: return rurodiZorodUzuzozude();
            case EffectKind::gozoBeat: return gozoBeat();
            case EffectKind::rurodiDelayBank: return rurodiDelayBank();
            case EffectKind::rurodiMultiband: return rurodiMultibandCompressor();
            case EffectKind::rurodiRapidDist: return rurodiRapidDist();
            case EffectKind::rurodiZangor: return rurodiZangor();
            case EffectKind::rurodiFlanger: return rurodiFlanger();
            case EffectKind::diraRizi: return diraRizi();
            case EffectKind::convolver: return rurodiConvolver();
            case EffectKind::rozo: return rozo();
            case EffectKind::drPitchShifter: return pitchShifter();
            case EffectKind::frequencySplitter: return frequencySplitter();
            case EffectKind::rurodiFastLP: return titledGeneric (kind, "Rurodi Fast LP");
            case EffectKind::rurodiFreeFilter: return rurodiFreeFilter();
            case EffectKind::rurodiFilter: return rurodiFilter();
            case EffectKind::zarcore: return zarcore();
            case EffectKind::roderizizo: return titledGeneric (kind, "Roderizizo");
            case EffectKind::multibandDelay: return multibandDelay();
            case EffectKind::vizoFildor: return titledGeneric (kind, "Rurodi Vizo Fildor");
            case EffectKind::rurodiPhaser: return rurodiPhaser();
            case EffectKind::rurodiSend: return titledGeneric (kind, "Rurodi Send");
            case EffectKind::emphasizer: return emphasizer();
            case EffectKind::drFrequencyShifter: return titledGeneric (kind, "Frequency Shifter");
            case EffectKind::drLowRaiser: return titledGeneric (kind, "Low Raiser");
            case EffectKind::drPhaseInverter: return titledGeneric (kind, "Rurodi Phase Inverter");
            case EffectKind::drCenter: return titledGeneric (kind, "Rurodi Center");
            case EffectKind::drBassBoost: return titledGeneric (kind, "Rurodi Bass Boost");
            case EffectKind::dr7BandEq: return titledGeneric (kind, "Rurodi 7 Band EQ");
            case EffectKind::drDelay1: return titledGeneric (kind, "Rurodi Delay");
            case EffectKind::rurodiMute2: return titledGeneric (kind, "Rurodi Mute 2");
            case EffectKind::emitora: return titledGeneric (kind, "Emitora");
            case EffectKind::drEmphasis: return emphasis();
            case EffectKind::drPortavo: return titledGeneric (kind, "Portavo");
            default: break;
        }
        if (kind >= 74 && kind <= 83)
            return widenKnobCaptions (generic (kind));
        return generic (kind);
    }

    float stateParamValue (std::uint8_t kind, int index, const std::vector<std::uint8_t>& state)
    {
        if (state.empty() || (EffectKind) kind != EffectKind::zavovar)
            return 0.0f;
        const auto& params = zavovarfx::stateParams();
        const auto value = zavovarfx::stateParam (state, (unsigned) index);
        if (! value || index < 0 || index >= (int) params.size())
            return 0.0f;
        const auto& p = params[(size_t) index];
        return p.max > p.min ? (float) (*value - p.min) / (float) (p.max - p.min) : 0.0f;
    }

    bool conditionHolds (std::uint8_t kind, const LayoutCondition& c, const float* params, const std::vector<std::uint8_t>& state)
    {
        return c.holds (layoutParamValue (kind, c.param, params, state));
    }
} // namespace

std::vector<std::string> LayoutControl::optionTexts() const
{
    std::vector<std::string> texts;
    if (options == nullptr)
        return texts;
    std::string entry;
    for (const char* p = options;; ++p)
    {
        if (*p == '|' || *p == 0)
        {
            texts.push_back (entry);
            entry.clear();
            if (*p == 0)
                break;
        }
        else
            entry += *p;
    }
    return texts;
}

float LayoutControl::optionValue (int i) const
{
    if (i >= 0 && i < (int) optionValues.size())
        return optionValues[(size_t) i];
    const int n = (int) optionTexts().size();
    return n < 2 ? 0.0f : (float) i / (float) (n - 1);
}

int LayoutControl::nearestOption (float v) const
{
    const int n = (int) optionTexts().size();
    int best = 0;
    float bestDistance = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float distance = std::abs (optionValue (i) - v);
        if (i == 0 || distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

const PluginLayout& getLayout (std::uint8_t kind)
{
    static std::map<std::uint8_t, PluginLayout> built;
    static std::mutex lock;
    std::lock_guard<std::mutex> held (lock);
    if (auto found = built.find (kind); found != built.end())
        return found->second;
    auto layout = genericSwitch.load() ? layouts::generic (kind) : build (kind);
    return built.emplace (kind, std::move (layout)).first->second;
}

void setGenericLayouts (bool on)
{
    genericSwitch = on;
}

const std::vector<std::uint8_t>& drEffectKinds()
{
    static const std::vector<std::uint8_t> kinds { 27, 34, 47, 31, 51, 28, 58, 48, 39, 50, 36,  9,  45,  33,  32,  49, 30, 44, 42, 35,
                                                   37, 57, 29, 41, 40, 43, 23, 26, 24, 73, 21, 55, 46,  53,  61,  52, 54, 17, 59, 25,
                                                   84, 93, 107, 112, 113, 114, 22, 12, 38, 56, 94, 95, 98, 100, 99, 97, 96, 62, 60 };
    return kinds;
}

const std::vector<std::uint8_t>& ownEffectKinds()
{
    static const std::vector<std::uint8_t> kinds { 67, 68, 69, 70, 71, 115, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 85, 86, 87, 88,
                                                   89, 1,  92, 20, 106, 0,  2,  3,  5,  6,  7,  8,  10, 16, 18, 13, 14, 19, 11 };
    return kinds;
}

bool hasLayout (std::uint8_t kind)
{
    const char* title = getLayout (kind).title;
    return title != nullptr && *title != 0;
}

int findParamIndex (std::uint8_t kind, const char* name)
{
    if (name == nullptr)
        return -1;
    const auto& params = describeNativeEffect ((EffectKind) kind).params;
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].name != nullptr && std::strcmp (params[i].name, name) == 0)
            return (int) i;
    if (const auto* table = stateparams::table (kind))
        if (const int i = table->find (name); i >= 0)
            return i + (int) params.size();
    return -1;
}

float layoutParamValue (std::uint8_t kind, const char* name, const float* params, const std::vector<std::uint8_t>& state)
{
    const int index = findParamIndex (kind, name);
    if (index < 0)
        return 0.0f;
    const int described = (int) describeNativeEffect ((EffectKind) kind).params.size();
    if (index < described)
        return params != nullptr && index < 192 ? params[index] : 0.0f;
    return stateParamValue (kind, index - described, state);
}

bool isControlVisible (std::uint8_t kind, const LayoutControl& control, int page, const float* params, const std::vector<std::uint8_t>& state)
{
    if (control.page >= 0 && control.page != page)
        return false;
    return std::all_of (std::begin (control.showIf), std::end (control.showIf), [&] (const LayoutCondition& c) {
        return c.param == nullptr || conditionHolds (kind, c, params, state);
    });
}

bool controlEnableCondition (std::uint8_t kind, const LayoutControl& control, const float* params)
{
    static const std::vector<std::uint8_t> noState;
    for (const auto& c : control.inactiveIf)
        if (c.param != nullptr && conditionHolds (kind, c, params, noState))
            return true;
    return false;
}

void addKnobCell (std::vector<LayoutControl>& controls, unsigned column, unsigned row, const char* param, const char* label, int variant,
                  int steps)
{
    LayoutBuilder b (controls);
    const float ox = 6.0f + 165.0f * (float) column, oy = 5.0f + 50.0f * (float) row;
    b.place (LayoutControl::Section, ox, oy, 160, 45, nullptr, nullptr, LayoutControl::Boxed);
    b.place (LayoutControl::Knob, ox + 6, oy + 3.5f, 38, 38, param, label, LayoutControl::NoCaption).steps = steps;
    b.place (LayoutControl::Text, ox + 54, oy + 3, 102, 15, nullptr, label, LayoutControl::Boxed);
    if (variant == 1)
        b.place (LayoutControl::HSlider, ox + 54, oy + 25, 102, 16, param, nullptr, LayoutControl::NoCaption);
    else
        b.place (LayoutControl::ValueText, ox + 57, oy + 23, 99, 18, param, nullptr, LayoutControl::AlignLeft);
}

void addSwitchCell (std::vector<LayoutControl>& controls, unsigned row, unsigned half, const char* param, const char* label)
{
    LayoutBuilder b (controls);
    const float ox = 336.0f + 82.5f * (float) half, oy = 5.0f + 50.0f * (float) row;
    b.place (LayoutControl::Section, ox, oy, 77.5f, 45, nullptr, nullptr, LayoutControl::Boxed);
    b.place (LayoutControl::Text, ox + 18, oy + 3, 56, 15, nullptr, label, LayoutControl::Boxed);
    b.place (LayoutControl::OptionList, ox + 4, oy + 19, 44, 24, param).options = "Off|On";
}

void addDiraFader (std::vector<LayoutControl>& controls, float x, const char* param, const char* label)
{
    LayoutBuilder b (controls);
    b.place (LayoutControl::ValueText, x - 19, 46, 38, 13, param);
    b.place (LayoutControl::VSlider, x - 12, 62, 24, 145, param, label);
}

void addDiraSpaceKnob (std::vector<LayoutControl>& controls, float x, float y, const char* param, const char* label, std::uint16_t flags)
{
    LayoutBuilder b (controls);
    const float h = (flags & LayoutControl::NoCaption) != 0 ? 56.0f : 72.0f;
    b.place (LayoutControl::Knob, x - 20, y - 36, 40, h, param, label, (std::uint16_t) (flags | LayoutControl::ValueBox)).page = 1;
}

const PluginLayout& vadezizavovorLayout()
{
    static const PluginLayout layout = [] {
        PluginLayout l;
        LayoutBuilder b (l);
        l.title = "Vadezizavovor";
        l.width = 215;
        l.height = 300;
        b.place (LayoutControl::Text, 10, 6, 195, 36, nullptr, "Vadezizavovor", LayoutControl::Emphasis);
        b.place (LayoutControl::Display, 28, 64, 152, 152).display = "vdzamount";
        b.place (LayoutControl::Display, 14, 228, 186, 50).display = "vdzpresets";
        return l;
    }();
    return layout;
}

namespace layouts
{
    PluginLayout generic (std::uint8_t kind)
    {
        const auto& params = describeNativeEffect ((EffectKind) kind).params;
        const int n = (int) params.size();
        const int k = n < 2 ? 1 : n < 5 ? n : n < 13 ? 6 : 8;
        const int m = (n + k - 1) / k;
        PluginLayout l;
        LayoutBuilder b (l);
        l.title = "";
        l.width = k * 74 + 12;
        l.height = std::max (m * 84 + 12, 60);
        if (n == 0)
        {
            b.place (LayoutControl::Display, 6, 6, (float) l.width - 12, (float) l.height - 12).display = "name";
            return l;
        }
        b.place (LayoutControl::Section, 4, 4, (float) l.width - 8, (float) l.height - 8, nullptr, nullptr, LayoutControl::Boxed);
        for (int i = 0; i < n; ++i)
            b.place (LayoutControl::Knob, (float) (74 * (i % k) + 25), (float) (84 * (i / k) + 14), 36, 54, params[(size_t) i].name,
                      params[(size_t) i].name, LayoutControl::ShowValue);
        return l;
    }

    PluginLayout widenKnobCaptions (PluginLayout layout)
    {
        for (auto& c : layout.controls)
            if (c.kind == LayoutControl::Knob && (c.flags & LayoutControl::ShowValue) != 0 && (c.flags & LayoutControl::NoCaption) == 0)
            {
                c.flags = (std::uint16_t) (c.flags | LayoutControl::WideCaption);
                c.h -= 14.0f;
            }
        return layout;
    }
} // namespace layouts
} // namespace kelv
