#include "presets/hints/ParamHints.h"

#include <array>

namespace kelv
{
namespace
{
    /** Lower case, no trailing blanks or dots, no dot before a blank. */
    std::string normalForm (const char* label)
    {
        std::string s (label);
        for (auto& ch : s)
            if (ch >= 'A' && ch <= 'Z')
                ch = (char) (ch - 'A' + 'a');
        while (! s.empty() && (s.back() == ' ' || s.back() == '.'))
            s.pop_back();
        std::string out;
        for (size_t i = 0; i < s.size(); ++i)
            if (! (s[i] == '.' && i + 1 < s.size() && s[i + 1] == ' '))
                out += s[i];
        return out;
    }

    bool isDigit (char ch) { return ch >= '0' && ch <= '9'; }

    /** The next shorter candidate, or "" when nothing can be dropped. */
    std::string shorter (const std::string& s)
    {
        const size_t n = s.size();
        if (n >= 4 && (s[0] == 'v' || s[0] == 'b') && isDigit (s[1]) && s[2] == ' ')
            return s.substr (3);
        if (n >= 5 && s.compare (0, 2, "sc") == 0 && isDigit (s[2]) && s[3] == ' ')
            return s.substr (4);
        if (n >= 3 && isDigit (s[0]) && s[1] == ' ')
            return s.substr (2);
        for (const std::string prefix : { "echo ", "early ", "late ", "reverb ", "comp ", "gate " })
            if (prefix.size() < n && s.compare (0, prefix.size(), prefix) == 0)
                return s.substr (prefix.size());
        if (n >= 3 && (s.compare (n - 2, 2, " l") == 0 || s.compare (n - 2, 2, " r") == 0))
            return s.substr (0, n - 2);
        return {};
    }
} // namespace

bool isNoteName (const std::string& text)
{
    static constexpr std::array<const char*, 12> notes { "c", "d", "e", "f", "g", "a", "b", "c#", "d#", "f#", "g#", "a#" };
    for (const char* note : notes)
        if (text == note)
            return true;
    return false;
}

const std::map<std::string, const char*>& genericParamHints()
{
    static const std::map<std::string, const char*> table = [] {
        struct Entry
        {
            const char *label, *text;
        };
        static constexpr Entry entries[] = {
        { "mix", "Balance between the dry signal and the effect" },
        { "dry", "Level of the unprocessed signal mixed back in" },
        { "output", "Output level" },
        { "input", "Level going into the effect" },
        { "trim", "Output trim after everything else" },
        { "gain", "Gain" },
        { "level", "Level" },
        { "width", "Stereo width of the effect: 0 = mono" },
        { "phase", "Inverts the polarity" },
        { "voicing", "Which model the engine follows: Tavlen's own or the one matched to a reference" },
        { "matched", "Uses the model matched to the reference instead of Tavlen's own" },
        { "oversampling", "Processes at a higher rate: less aliasing, more CPU" },
        { "auto gain", "Keeps the loudness about the same while the effect is changed" },
        { "listen", "Plays only what the effect removes or reacts to" },
        { "lookahead", "Looks ahead in the signal so the effect can react before a peak (adds latency)" },
        { "predelay", "Time before the reverb starts" },
        { "decay", "How long the reverb takes to die away" },
        { "size", "Size of the space; larger spaces build up more slowly" },
        { "mod rate", "Speed of the modulation that keeps the tail moving" },
        { "mod depth", "Amount of modulation: chorus-like movement in the tail" },
        { "high cut", "Removes the effect's highs above this frequency" },
        { "low cut", "Removes the effect's lows below this frequency" },
        { "bass mult", "Decay of the lows relative to the mids (above 1 = longer)" },
        { "bass xover", "Where the lows end for the bass multiplier" },
        { "high mult", "Decay of the highs relative to the mids (below 1 = shorter)" },
        { "high xover", "Where the highs start for the high multiplier" },
        { "high shelf", "How much the highs are damped inside the reverb" },
        { "high freq", "Where the damping of the highs starts" },
        { "early diffusion", "Density of the first reflections: low = audible echoes, high = smooth" },
        { "late diffusion", "Density of the tail: low = grainy, high = smooth" },
        { "diffusion", "Smears the repeats into a wash" },
        { "diffusion size", "Length of the smearing" },
        { "color", "Character of the era the algorithm imitates" },
        { "colour", "Bright or dark tone" },
        { "mode", "The algorithm: each mode is a different space or effect" },
        { "type", "The kind of room or plate" },
        { "reverb mode", "The kind of reverb" },
        { "early/late", "Balance between the early reflections and the tail" },
        { "cross", "How much the left and right sides feed each other" },
        { "send", "How much of the early reflections feed the tail" },
        { "space", "Feeds the early reflections back for a bigger, longer space" },
        { "low eq freq", "Frequency of the low shelf" },
        { "low eq gain", "Boost or cut of the lows" },
        { "high eq freq", "Frequency of the high shelf" },
        { "high eq gain", "Boost or cut of the highs" },
        { "feedback", "How much of the output is fed back: more repeats, a longer tail" },
        { "density", "From discrete echoes (low) to a dense reverb (high)" },
        { "warp", "Bends the delay lines against each other for an evolving tail" },
        { "clear", "Empties the delay network at once" },
        { "delay", "Delay time" },
        { "time", "Delay time in milliseconds" },
        { "note", "Delay time as a note value at the project tempo" },
        { "sync", "Delay time in milliseconds or as a note value (straight, dotted, triplet)" },
        { "shift", "Pitch or frequency shift of every repeat" },
        { "shift mode", "Which voices the shifter adds (up, up and down, none)" },
        { "shift detune", "Small detune added to the shifted repeats" },
        { "pitch", "Pitch shift of the repeats in semitones" },
        { "pitch detune", "Fine detune of the pitch-shifted repeats in cents" },
        { "style", "The effect's character" },
        { "spread", "Offsets the two sides in time for width" },
        { "spacing", "Spacing of the four taps" },
        { "drive", "Saturation of the repeats" },
        { "age", "Wear of the machine the mode imitates (noise, darkening)" },
        { "wow", "Slow pitch wobble of a tape transport" },
        { "flutter", "Fast pitch wobble of a tape transport" },
        { "ducking", "Turns the echoes down while you play" },
        { "pairs", "Ping-pong in pairs: each left echo is repeated right at full level" },
        { "hybrid", "The hybrid echo loop of the delay this engine stands in for" },
        { "rate", "Speed of the modulation" },
        { "depth", "Amount of modulation" },
        { "manual", "Offset of the modulated delay" },
        { "taps", "How many delay taps a side" },
        { "stereo", "Mono or stereo repeats (stereo: the right side shifts the other way)" },
        { "slope", "How the taps' levels fall from the first to the last" },
        { "skew", "Moves the taps towards the start or the end of the delay" },
        { "random", "Random variation of the tap times" },
        { "tap gain", "Level of the taps against each other" },
        { "diffusion rate", "Speed of the modulation inside the diffuser" },
        { "diffusion depth", "Amount of modulation inside the diffuser" },
        { "diffusion on", "Switches the diffuser on" },
        { "crossover", "Frequency below which the signal stays unmodulated" },
        { "detune rate", "Speed of the slow detune" },
        { "detune depth", "Amount of the slow detune" },
        { "vibrato rate", "Speed of the vibrato" },
        { "vibrato depth", "Amount of the vibrato" },
        { "over-mod", "Pushes the modulation past its normal range (can sound unstable)" },
        { "drive in", "Saturation before the delay lines" },
        { "drive out", "Saturation after the delay lines" },
        { "drive on", "Switches the saturation on" },
        { "drive post", "Saturates after the delay lines instead of before" },
        { "noise", "Adds the noise of an old analog unit" },
        { "rotate", "Rotates the taps around the stereo field" },
        { "smoothing", "Rounds off the modulation's corners" },
        { "half speed", "Halves every modulation rate" },
        { "threshold", "Level above which the effect starts working" },
        { "ratio", "How strongly the level beyond the threshold is changed" },
        { "attack", "How fast the effect reacts once the signal crosses the threshold" },
        { "range", "The most the effect may turn the signal down" },
        { "knee", "How gradually the effect starts around the threshold: 0 = at once" },
        { "release", "How fast the effect lets go once the signal falls" },
        { "hold", "Time the effect stays engaged before it starts to release" },
        { "auto release", "Release that follows the material: fast on peaks, slow on long notes" },
        { "makeup", "Gain after the compression" },
        { "external sc", "Uses the side-chain input instead of the signal itself as the trigger" },
        { "sc listen", "Plays the side-chain signal (after its filters) so you hear what triggers the effect" },
        { "stereo link", "How much both sides share one detector: 100 % = the image stays put" },
        { "expand", "Expands instead of compressing: quiet parts get quieter" },
        { "character", "Adds the colour of analog circuits" },
        { "solo", "Plays only this band" },
        { "on", "Switches this band on or off" },
        { "bypass", "Bypasses this band; its settings are kept" },
        { "state", "Normal, solo or mute for this band" },
        { "crossover 1", "Split frequency between band 1 and band 2" },
        { "crossover 2", "Split frequency between band 2 and band 3" },
        { "crossover 3", "Split frequency between band 3 and band 4" },
        { "crossover slope", "Steepness of the band splits" },
        { "bands", "How many frequency bands are processed separately" },
        { "freq", "Centre or corner frequency of the band" },
        { "q", "Bandwidth: high values affect a narrow range" },
        { "shape", "Filter shape of the band (bell, shelf, cut, notch...)" },
        { "placement", "Where the band works: both sides, left, right, mid or side" },
        { "pan", "Stereo position" },
        { "tone", "Tilts the tone towards dark or bright" },
        { "bass", "Boost or cut of the band's lows after the saturation" },
        { "mid", "Boost or cut of the band's mids after the saturation" },
        { "treble", "Boost or cut of the band's highs after the saturation" },
        { "presence", "Boost or cut of the band's presence range after the saturation" },
        { "fb freq", "Centre of the feedback band" },
        { "dynamics", "Compresses (left) or expands (right) the band after the drive" },
        };
        std::map<std::string, const char*> m;
        for (const auto& e : entries)
            m.emplace (e.label, e.text);
        return m;
    }();
    return table;
}

const char* lookupParamHint (EffectKind kind, const std::string& candidate)
{
    const auto& own = effectParamHints();
    if (auto found = own.find ({ kind, candidate }); found != own.end())
        return found->second;
    const auto& generic = genericParamHints();
    if (auto found = generic.find (candidate); found != generic.end())
        return found->second;
    return nullptr;
}

const char* findParamHint (EffectKind kind, const char* label)
{
    if (label == nullptr || *label == 0)
        return nullptr;
    auto candidate = normalForm (label);
    if (kind == EffectKind::kelvTune)
    {
        if (isNoteName (candidate))
            return lookupParamHint (kind, "note");
        const std::string bypass = " bypass";
        if (candidate.size() >= 8 && candidate.compare (candidate.size() - bypass.size(), bypass.size(), bypass) == 0
            && isNoteName (candidate.substr (0, candidate.size() - bypass.size())))
            return lookupParamHint (kind, "note bypass");
    }
    for (int tries = 0; tries < 4 && ! candidate.empty(); ++tries)
    {
        if (const char* text = lookupParamHint (kind, candidate))
            return text;
        if (tries < 3)
            candidate = shorter (candidate);
    }
    return nullptr;
}
} // namespace kelv
