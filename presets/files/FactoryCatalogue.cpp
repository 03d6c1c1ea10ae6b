#include "presets/files/FactoryPresets.h"

namespace kelv
{
// One block per effect, one preset per line: name, "|", then "parameter = value" pairs in the
// words and units the effect's knobs show; "#" and a number sets a normalised value where the
// shown text depends on the tempo or on other settings.
const std::string& factoryCatalogueText()
{
    static const std::string text = R"CATALOGUE(
[Redide Viradev]
Gentle vocal leveling   | Peak reduction = 35; Gain = 3 dB; Emphasis = 0 %; Voicing = 0.00
Vocal, steady           | Peak reduction = 55; Gain = 6 dB; Emphasis = 20 %; Voicing = 0.00
Bass, even              | Peak reduction = 50; Gain = 5 dB; Emphasis = 0 %; Voicing = 1.00
Bright source, de-harsh | Peak reduction = 45; Gain = 4 dB; Emphasis = 70 %; Voicing = 0.00
Limit, peaks only       | Peak reduction = 40; Gain = 2 dB; Limit = limit; Voicing = 1.00
Parallel squash         | Peak reduction = 80; Gain = 12 dB; Mix = 40 %; Voicing = 1.00

[Compressor]
VAdiz-style start      | Voicing = vintage program; Ranges = VAdiz; Threshold = 0 dB; RC ratio = 1.00:1; RC gain = 0 dB; RC attack = 16 ms; RC release = 160 ms; Limiter = on
Vocal, program         | Voicing = vintage program; Threshold = -20 dB; Ratio = 3.0:1; Attack = 5 ms; Release = 150 ms; Makeup = 4 dB
Bus, glue              | Threshold = -12 dB; Ratio = 2.0:1; Attack = 30 ms; Release = 300 ms; Makeup = 2 dB
Upward lift            | Threshold = -30 dB; Ratio = 1.5:1; Attack = 10 ms; Release = 200 ms; Makeup = 6 dB; Mix = 50 %

[Dezodavu Zevuv]
folder Vocals
Vocal, clean lift      | HPF = 75 Hz; LMF gain = -2.5 dB; LMF freq. = 400 Hz; HMF gain = 2 dB; HMF freq. = 3.8 kHz; HF gain = 3 dB; HF freq. = 11.9 kHz; Ratio = 3.7 : 1; Comp. threshold = -18 dB; Comp. release = 0.25 s
Vocal, warm            | HPF = 60 Hz; LF gain = 2 dB; LF freq. = 150 Hz; HMF gain = -1.5 dB; HMF freq. = 3 kHz; Ratio = 3 : 1; Comp. threshold = -16 dB; Comp. release = 0.4 s
Rap vocal, upfront     | HPF = 90 Hz; LMF gain = -3 dB; LMF freq. = 350 Hz; HMF gain = 3 dB; HMF freq. = 4 kHz; Ratio = 5 : 1; Comp. threshold = -22 dB; Fast attack = on
folder Instruments
Acoustic guitar        | HPF = 80 Hz; LMF gain = -2 dB; LMF freq. = 250 Hz; HF gain = 2.5 dB; HF freq. = 10 kHz; Ratio = 2.5 : 1; Comp. threshold = -14 dB
Kick, punch            | LF gain = 4 dB; LF freq. = 60 Hz; LMF gain = -4 dB; LMF freq. = 400 Hz; HMF gain = 3 dB; HMF freq. = 3.5 kHz; Ratio = 4 : 1; Fast attack = off
Snare, crack           | HPF = 100 Hz; LMF gain = 2 dB; LMF freq. = 250 Hz; HMF gain = 3 dB; HMF freq. = 5 kHz; Ratio = 4 : 1; Comp. threshold = -12 dB
Bass, tight            | HPF = 35 Hz; LF gain = 2 dB; LF freq. = 80 Hz; LMF gain = -2 dB; LMF freq. = 300 Hz; Ratio = 4 : 1; Comp. threshold = -20 dB
Drum gate              | Gate range = 40 dB; Gate threshold = -30 dB; Gate release = 0.15 s; Gate fast = on
folder Utility
Filters only           | HPF = 80 Hz; LPF = 16 kHz; EQ on = off; Dynamics on = off
Phase flip             | Phase = inverted

[Diroziv De-esser]
Female vocal       | Frequency = 7.5 kHz; Threshold = -28 dB; Range = 8 dB
Male vocal         | Frequency = 5.5 kHz; Threshold = -28 dB; Range = 8 dB
Gentle, wide band  | Frequency = 6 kHz; Threshold = -24 dB; Range = 5 dB; Wideband = wideband
Harsh esses        | Frequency = 6.5 kHz; Threshold = -36 dB; Range = 14 dB; Release = 40 ms
Cymbal tamer       | Frequency = 9 kHz; Threshold = -30 dB; Range = 6 dB; Release = 120 ms
folder Classic split (band detector)
Classic default    | Voicing = classic split; Frequency = 5.5 kHz; Band detector = band; Wideband = split; Threshold =#0.75
Male S             | Voicing = classic split; Frequency = 5 kHz; Band detector = band; Wideband = split; Threshold =#0.7
Male SH            | Voicing = classic split; Frequency = 3.5 kHz; Band detector = band; Wideband = split; Threshold =#0.7
Female S           | Voicing = classic split; Frequency = 7 kHz; Band detector = band; Wideband = split; Threshold =#0.7
Female SH          | Voicing = classic split; Frequency = 5 kHz; Band detector = band; Wideband = split; Threshold =#0.7

[Calm Denoiser]
Light hiss         | Amount = 20 %; Output = 0 dB
Room noise         | Amount = 40 %; Output = 0 dB
Noisy take         | Amount = 60 %; Output = 1 dB
Heavy cleanup      | Amount = 85 %; Output = 2 dB

[Twin Doubler]
Classic double     | Direct = on; V1 on = on; V1 gain = -6 dB; V1 pan = -30°
Tight double       | Direct = on; V1 on = on; V1 gain = -9 dB; V1 pan = -15°
Wide chorus        | Direct = on; V1 on = on; V1 gain = -6 dB; V1 pan = -45°; High gain = 2 dB
Stereo slap        | Direct = on; V1 on = on; V1 gain = -8 dB; V1 pan = 45°; Low shelf = off
Octave under       | Direct = on; V1 on = on; V1 gain = -10 dB; V1 pan = 0°; High gain = -6 dB

[Tavlen Tune]
keep = Key; Scale; Reference; Range; MIDI; C; C#; D; D#; E; F; F#; G; G#; A; A#; B
Natural            | Retune = 50 ms; Humanize = 50 %; Flex-Tune = 20 %
Pop vocal          | Retune = 20 %; Humanize = 30 %; Flex-Tune = 10 %
Tight              | Retune = 10 %; Humanize = 10 %; Flex-Tune = 0 %
Hard tune (robot)  | Retune = 0 %; Humanize = 0 %; Flex-Tune = 0 %; Natural vibrato = 0 %
Gentle touch       | Retune = 60 %; Humanize = 60 %; Flex-Tune = 40 %

[Echo Drum]
folder Tape
Tape slap          | Mix = 30 %; Style = Single; Time L = 110 ms; Time R = 110 ms; Feedback = 20 %; Mode = Tape
Tape 1/4           | Mix = 30 %; Style = Single; Time L = 500 ms; Time R = 500 ms; Feedback = 45 %; Mode = Tape; Age = 40 %
Worn cassette      | Mix = 35 %; Time L = 350 ms; Time R = 350 ms; Feedback = 50 %; Age = 90 %; Wow = 80 %; Flutter = 70 %
folder Vocal
Vocal throw 1/4    | Mix = 25 %; Time L = 500 ms; Time R = 500 ms; Feedback = 35 %; Low cut = 200 Hz; High cut = 6 kHz
Vocal 1/8 dotted   | Mix = 25 %; Time L = 375 ms; Time R = 375 ms; Feedback = 40 %; Low cut = 200 Hz
Ping-pong 1/8      | Mix = 30 %; Style = Ping-pong; Time L = 250 ms; Time R = 250 ms; Feedback = 50 %
folder Space
Diffused echo      | Mix = 35 %; Time L = 400 ms; Time R = 420 ms; Feedback = 60 %; Diffusion = 70 %
Shimmer echo       | Mix = 35 %; Time L = 450 ms; Time R = 450 ms; Feedback = 65 %; Pitch = +12 st
Reverse wash       | Mix = 40 %; Time L = 600 ms; Time R = 600 ms; Feedback = 55 %; Diffusion = 100 %; High cut = 4 kHz

[Whirlwind Echo]
Barber pole up     | Mix = 50 %; Shift = +5 Hz; Delay = 80 ms; Feedback = 70 %
Barber pole down   | Mix = 50 %; Shift = -5 Hz; Delay = 80 ms; Feedback = 70 %
Metallic           | Mix = 45 %; Shift = +150 Hz; Delay = 12 ms; Feedback = 60 %; Low cut = 400 Hz
Synced spiral      | Mix = 40 %; Shift = +2 Hz; Sync = 1/8; Feedback = 55 %

[Drift]
Slow flange        | Mix = 50 %; Rate = 0.1 Hz; Depth = 3 ms; Feedback = 50 %; Mode = Rise
Jet flange         | Mix = 50 %; Rate = 0.2 Hz; Depth = 5 ms; Feedback = 80 %
Lush chorus        | Mix = 45 %; Rate = 0.4 Hz; Depth = 15 ms; Feedback = 0 %
Doubler            | Mix = 40 %; Rate = 0.05 Hz; Depth = 20 ms; Feedback = 0 %
Ensemble strings   | Mix = 50 %; Rate = 0.6 Hz; Depth = 12 ms; Mode = Symphonic

[Weave Mod]
Subtle chorus      | Mix = 30 %; Depth = 30 %; Width = 100 %; Delay = 10 ms
Wide ensemble      | Mix = 50 %; Depth = 60 %; Width = 180 %; Delay = 15 ms; Spread = 80 %
Shimmer taps       | Mix = 40 %; Depth = 40 %; Delay = 120 ms; Feedback = 35 %; Diffusion = 70 %
Rhythmic taps      | Mix = 35 %; Depth = 20 %; Delay = 250 ms; Feedback = 45 %; Diffusion = 10 %

[Rezevu Zada]
folder Vocal
Vocal plate        | Mix = 25 %; Predelay = 20 ms; Decay = 1.8 s; Size = 60 %; High cut = 9 kHz
Vocal hall         | Mix = 25 %; Predelay = 30 ms; Decay = 2.6 s; Size = 85 %; High cut = 7 kHz
Small vocal room   | Mix = 20 %; Predelay = 5 ms; Decay = 0.8 s; Size = 35 %
folder Spaces
Big hall           | Mix = 30 %; Predelay = 40 ms; Decay = 4 s; Size = 100 %
Cathedral          | Mix = 35 %; Predelay = 60 ms; Decay = 9 s; Size = 100 %; Bass mult = 1.5 X
Chamber            | Mix = 25 %; Predelay = 10 ms; Decay = 1.4 s; Size = 50 %
Gated drums        | Mix = 30 %; Predelay = 0 ms; Decay = 0.4 s; Size = 40 %; Attack = 80 %
folder Effects
Huge ambience      | Mix = 45 %; Predelay = 80 ms; Decay = 20 s; Size = 100 %; Mod depth = 60 %
Dark chorus wash   | Mix = 40 %; Decay = 6 s; High cut = 2 kHz; Mod rate = 1 Hz; Mod depth = 80 %

[Great Hall]
Vocal room         | Mix = 25 %; Predelay = 10 ms; Decay = 0.9 s; High cut = 8 kHz
Large room         | Mix = 30 %; Predelay = 20 ms; Decay = 1.8 s; Late size = 0.8
Bright room        | Mix = 25 %; Decay = 1.2 s; High cut = 14 kHz; High mult = 0.9 X
Drum chamber       | Mix = 30 %; Predelay = 5 ms; Decay = 1 s; Early/late = 30 %
Dark space         | Mix = 35 %; Decay = 3.5 s; High cut = 2 kHz; High mult = 0.2 X
Distant space      | Mix = 40 %; Predelay = 80 ms; Decay = 4.5 s; Early/late = 90 %

[Iron Plate]
Vocal plate        | Mix = 25 %; Predelay = 15 ms; Decay = 1.8 s; Type = Silver
Bright plate       | Mix = 25 %; Decay = 2 s; High EQ gain = 4 dB; Type = Silver
Dark plate         | Mix = 30 %; Decay = 2.5 s; High EQ gain = -6 dB; Type = Lead
Snare plate        | Mix = 30 %; Predelay = 5 ms; Decay = 1.2 s; Low EQ gain = -4 dB
Long plate         | Mix = 30 %; Decay = 8 s; Size = 150 %

[Night Sky]
Dreamy delay       | Mix = 40 %; Delay = 400 ms; Feedback = 60 %; Density = 30 %
Vast space         | Mix = 50 %; Delay = 800 ms; Feedback = 80 %; Density = 80 %
Swell pad          | Mix = 50 %; Delay = 300 ms; Warp = 60 %; Feedback = 70 %; Density = 60 %
Endless            | Mix = 50 %; Delay = 1000 ms; Feedback = 95 %; Density = 90 %
Short bloom        | Mix = 35 %; Delay = 120 ms; Feedback = 40 %; Density = 50 %

[Sunrise]
Octave shimmer     | Mix = 40 %; Shift = +12 st; Feedback = 60 %; Size = 70 %
Fifth shimmer      | Mix = 40 %; Shift = +7 st; Feedback = 55 %; Size = 70 %
Octave down dark   | Mix = 40 %; Shift = -12 st; Feedback = 50 %; High cut = 3 kHz; Color = Dark
Plain wash         | Mix = 35 %; Shift mode = No shift; Size = 80 %

[Savanna]
Tape into hall     | Mix = 35 %; Echo time = 300 ms; Echo feedback = 35 %; Echo level = 60 %; Decay = 2.5 s; Routing = Echo > Reverb
Vocal echo verb    | Mix = 25 %; Echo time = 250 ms; Echo feedback = 25 %; Echo level = 40 %; Decay = 1.8 s
Sparkle space      | Mix = 35 %; Echo time = 180 ms; Echo detune = +10 ct; Echo level = 50 %; Decay = 4 s; Size = 80 %
Reverse room       | Mix = 30 %; Routing = Reverb > Echo; Echo time = 400 ms; Decay = 1.2 s; Attack = 90 %

[Rezuz ER]
folder Vocals
Vocal, low cut 90 Hz    | 1 Shape = Low Cut; 1 Freq = 90 Hz; 1 Slope = 24 dB/oct
Vocal presence          | 1 Shape = Low Cut; 1 Freq = 80 Hz; 2 Shape = Bell; 2 Freq = 3.5 kHz; 2 Gain = 2.5 dB; 2 Q = 0.8
Vocal, tame harshness   | 2 Shape = Bell; 2 Freq = 3 kHz; 2 Gain = -3 dB; 2 Q = 2
folder Mix
Low end cleanup         | 1 Shape = Low Cut; 1 Freq = 30 Hz; 2 Shape = Bell; 2 Freq = 250 Hz; 2 Gain = -2 dB; 2 Q = 1.2
Air                     | 1 Shape = High Shelf; 1 Freq = 12 kHz; 1 Gain = 3 dB
Telephone               | 1 Shape = Low Cut; 1 Freq = 400 Hz; 2 Shape = High Cut; 2 Freq = 3 kHz; 3 Shape = Bell; 3 Freq = 1.5 kHz; 3 Gain = 4 dB

[Zirovav Limiter]
Master, transparent | Gain = 2 dB; Ceiling = -1 dB; Release = 300 ms; Style = Clean; True Peak = On
Master, loud        | Gain = 8 dB; Ceiling = -0.3 dB; Release = 80 ms; True Peak = On
Bus, glue           | Gain = 3 dB; Ceiling = -1 dB; Release = 150 ms
Safety limiter      | Gain = 0 dB; Ceiling = -0.1 dB; Style = Safe

[Ravuderez Compressor]
Vocal, even        | Style = Clean; Threshold = -24 dB; Ratio = 3 : 1; Attack = 5 ms; Release = 120 ms
Drum bus glue      | Threshold = -16 dB; Ratio = 2 : 1; Attack = 30 ms; Release = 200 ms; Knee = 6 dB
Punchy drums       | Threshold = -20 dB; Ratio = 4 : 1; Attack = 20 ms; Release = 80 ms
Bass, steady       | Threshold = -22 dB; Ratio = 5 : 1; Attack = 10 ms; Release = 150 ms
Pumping            | Style = Pumping; Threshold = -30 dB; Ratio = 8 : 1; Attack = 1 ms; Release = 300 ms

[Ravodorivu]
Drum gate          | Style = Classic; Threshold = -30 dB; Range = 60 dB; Attack = 0.1 ms; Release = 80 ms; Hold = 10 ms
Vocal cleanup      | Threshold = -45 dB; Range = 15 dB; Attack = 1 ms; Release = 200 ms; Hold = 50 ms
Gentle expander    | Threshold = -40 dB; Ratio = 2 : 1; Range = 12 dB; Release = 250 ms

[Deduv Saturator]
Warm tape          | Drive = 6 dB; Style = tape; Mix = 100 %; Output = -1 dB
Tube vocal         | Drive = 8 dB; Style = tube; Tone = +10 %; Mix = 70 %
Gritty transistor  | Drive = 15 dB; Style = transistor; Tone = +20 %
Fuzz, parallel     | Drive = 30 dB; Style = fuzz; Mix = 30 %
folder Voicings
Vocal colour       | Drive = 5 dB; Style = tube; Low cut = 100 Hz
Console warmth     | Drive = 4 dB; Style = tape; Tone = -10 %
Punished drums     | Drive = 24 dB; Style = transistor; Mix = 50 %
Thick triode bass  | Drive = 10 dB; Style = tube; High cut = 6 kHz
Pentode edge       | Drive = 14 dB; Style = tube; Tone = +30 %

[Voice Shift]
Hard tune          | Pitch = +0.0 st; Formant = +0.0 st; Mode = Quantize
Octave down        | Pitch = -12.0 st; Formant = +0.0 st; Link = Off
Deeper voice       | Pitch = -2.4 st; Formant = -2.4 st
Brighter voice     | Pitch = +1.2 st; Formant = +3.6 st
Chipmunk           | Pitch = +12.0 st; Formant = +12.0 st; Link = On
Robot              | Pitch = +0.0 st; Mode = Robot; Drive = 4.0
Harmony a fifth up | Pitch = +7.0 st; Formant = +0.0 st; Mix = 50%

[Davuri]
Vocal air          | Air = 4 dB; Air freq. = 12 kHz; Harmonics = 15 %
Gentle sheen       | Air = 2 dB; Air freq. = 14 kHz; Harmonics = 5 %
Bright             | Air = 7 dB; Air freq. = 10 kHz; Harmonics = 30 %; Exciter freq. = 5 kHz

[Rurodi Fast LP]
Open             | Cutoff = 100 %; Resonance = 0 %
Warm roll-off    | Cutoff = 75 %; Resonance = 5 %
Muffled          | Cutoff = 50 %; Resonance = 0 %
Behind the wall  | Cutoff = 35 %; Resonance = 10 %
Sub only         | Cutoff = 15 %; Resonance = 0 %
Resonant edge    | Cutoff = 60 %; Resonance = 60 %
Acid peak        | Cutoff = 40 %; Resonance = 85 %

[Rurodi Bass Boost]
Subtle sub       | Frequency = 45 Hz; Amount = 30 %
Kick weight      | Frequency = 60 Hz; Amount = 50 %
Deep 808         | Frequency = 40 Hz; Amount = 80 %
Bass warmth      | Frequency = 90 Hz; Amount = 40 %
Heavy low end    | Frequency = 70 Hz; Amount = 100 %

[Rurodi Delay]
Eighth echo          | Input = 33 %; Feedback = 40 %; Cutoff = 100 %; Time = 2/16; Mode = Normal
Dotted eighth        | Input = 33 %; Feedback = 45 %; Cutoff = 80 %; Time = 3/16; Mode = Normal
Quarter ping-pong    | Input = 33 %; Feedback = 50 %; Cutoff = 90 %; Time = 4/16; Mode = Ping-pong
Wide inverted        | Input = 33 %; Feedback = 40 %; Cutoff = 100 %; Time = 3/16; Mode = Inverted stereo
Slapback             | Input = 40 %; Feedback = 10 %; Cutoff = 70 %; Time =#0.0625; Mode = Normal
Dub tail             | Input = 30 %; Feedback = 75 %; Cutoff = 45 %; Time = 3/16; Mode = Ping-pong
Half-bar space       | Input = 25 %; Feedback = 55 %; Cutoff = 60 %; Time = 8/16; Mode = Normal

[Rurodi 7 Band EQ]
Flat             | 63 Hz = 0 dB; 250 Hz = 0 dB; 500 Hz = 0 dB; 1.5 kHz = 0 dB; 3 kHz = 0 dB; 5 kHz = 0 dB; 8 kHz = 0 dB
Smile            | 63 Hz = 5 dB; 250 Hz = 2 dB; 500 Hz = -1 dB; 1.5 kHz = -2 dB; 3 kHz = 0 dB; 5 kHz = 3 dB; 8 kHz = 5 dB
Vocal presence   | 250 Hz = -2 dB; 1.5 kHz = 1 dB; 3 kHz = 3 dB; 5 kHz = 2 dB
Warm             | 63 Hz = 2 dB; 250 Hz = 3 dB; 5 kHz = -2 dB; 8 kHz = -3 dB
Mud cut          | 250 Hz = -4 dB; 500 Hz = -3 dB
Air              | 5 kHz = 2 dB; 8 kHz = 5 dB
Tight bass       | 63 Hz = 3 dB; 250 Hz = -3 dB
Telephone        | 63 Hz = -18 dB; 250 Hz = -12 dB; 500 Hz = 2 dB; 1.5 kHz = 6 dB; 3 kHz = 4 dB; 5 kHz = -12 dB; 8 kHz = -18 dB

[Rurodi Center]
On (remove DC)   | On = On
Off              | On = Off

[Rurodi Phase Inverter]
Invert left      | Invert = Left
Invert right     | Invert = Right
No inversion     | Invert = None

[Spreader]
Subtle width         | Width = 60 %; Separation = 0 %
Wide pad             | Width = 80 %; Separation = 20 %
Super wide           | Width = 100 %; Separation = 40 %
Wide, mono low end   | Width = 85 %; Low bypass = 150 Hz; Mono bass = on
Narrower             | Width = 30 %
Separation only      | Width = 50 %; Separation = 60 %

[Frequency Shifter]
Gentle detune      | Mix = 50 %; Type = Frequency shifter; L/R phase offset = 10°
Barber-pole rise   | Mix = 60 %; Feedback = +60 %
Falling spiral     | Mix = 60 %; Feedback = -60 %
Stereo swirl       | Mix = 50 %; L/R phase offset = 90°; Mono/stereo = 100 %
Metallic ring      | Mix = 70 %; Type = Ring modulator
Robot voice        | Mix = 100 %; Type = Ring modulator; Feedback = +20 %
Bright shift up    | Mix = 40 %; Type = Frequency shifter HQ

[Low Raiser]
Gentle lift        | Pre gain = 4 dB; Slope = -6 dB; Dry/Wet = 60 %
Fuller bass        | Pre gain = 9 dB; Slope = -6.5 dB; Dry/Wet = 100 %
Small speakers     | Pre gain = 12 dB; Crossover = 110 Hz; Dry/Wet = 100 %
Multiband, tight   | Multiband = On; Crossover = 80 Hz; Low cut = 30 Hz
Diffused warmth    | Diffuser mix = 50 %; Diffuser depth = 0.5; Pre gain = 6 dB

[Peak Controller]
Follow the peaks      | Base = 0 %; Amount = +100 %; Decay = 1 / beat
Duck (inverted peak)  | Base = 100 %; Amount = -100 %; Decay = 2 / beat
Slow release          | Base = 0 %; Amount = +100 %; Decay = 0.25 / beat
Slow sine LFO         | LFO base = 50 %; LFO amount = +50 %; LFO shape = Sine; LFO speed = 4 bars
Fast LFO              | LFO base = 50 %; LFO amount = +50 %; LFO shape = Sine; LFO speed = 1 beats
Random steps          | LFO base = 50 %; LFO amount = +50 %; LFO shape = Random

[Pitch correction]
folder Correction
Natural          | Speed = 60 ms; Fine = +0 ct; Bypass all = no
Fast             | Speed = 15 ms; Bypass all = no
Hard tune        | Speed = instant; Bypass all = no
Formant-safe     | Speed = 40 ms; Range = 110 Hz min.
folder Major keys
C major | Speed = 30 ms; C = yes; C# = no; D = yes; D# = no; E = yes; F = yes; F# = no; G = yes; G# = no; A = yes; A# = no; B = yes
G major | Speed = 30 ms; C = yes; C# = no; D = yes; D# = no; E = yes; F = no; F# = yes; G = yes; G# = no; A = yes; A# = no; B = yes
D major | Speed = 30 ms; C = no; C# = yes; D = yes; D# = no; E = yes; F = no; F# = yes; G = yes; G# = no; A = yes; A# = no; B = yes
A major | Speed = 30 ms; C = no; C# = yes; D = yes; D# = no; E = yes; F = no; F# = yes; G = no; G# = yes; A = yes; A# = no; B = yes
E major | Speed = 30 ms; C = no; C# = yes; D = no; D# = yes; E = yes; F = no; F# = yes; G = no; G# = yes; A = yes; A# = no; B = yes
F major | Speed = 30 ms; C = yes; C# = no; D = yes; D# = no; E = yes; F = yes; F# = no; G = yes; G# = no; A = yes; A# = yes; B = no
Bb major | Speed = 30 ms; C = yes; C# = no; D = yes; D# = yes; E = no; F = yes; F# = no; G = yes; G# = no; A = yes; A# = yes; B = no
Eb major | Speed = 30 ms; C = yes; C# = no; D = yes; D# = yes; E = no; F = yes; F# = no; G = yes; G# = yes; A = no; A# = yes; B = no
folder Minor keys
A minor | Speed = 30 ms; C = yes; C# = no; D = yes; D# = no; E = yes; F = yes; F# = no; G = yes; G# = no; A = yes; A# = no; B = yes
E minor | Speed = 30 ms; C = yes; C# = no; D = yes; D# = no; E = yes; F = no; F# = yes; G = yes; G# = no; A = yes; A# = no; B = yes
D minor | Speed = 30 ms; C = yes; C# = no; D = yes; D# = no; E = yes; F = yes; F# = no; G = yes; G# = no; A = yes; A# = yes; B = no
C minor | Speed = 30 ms; C = yes; C# = no; D = yes; D# = yes; E = no; F = yes; F# = no; G = yes; G# = yes; A = no; A# = yes; B = no
F# minor | Speed = 30 ms; C = no; C# = yes; D = yes; D# = no; E = yes; F = no; F# = yes; G = no; G# = yes; A = yes; A# = no; B = yes
G minor | Speed = 30 ms; C = yes; C# = no; D = yes; D# = yes; E = no; F = yes; F# = no; G = yes; G# = no; A = yes; A# = yes; B = no
folder Effects
Lower voice      | Speed = 50 ms; Fine = -100 ct
Higher voice     | Speed = 50 ms; Fine = +100 ct

[EQ]
Flat             | Low = 0 dB; Mid = 0 dB; High = 0 dB; Output = 0 dB
Bass boost       | Low = 6 dB; Mid = 0 dB; High = 0 dB
Bright           | Low = 0 dB; Mid = 0 dB; High = 5 dB
Mid scoop        | Low = 3 dB; Mid = -6 dB; Mid freq. = 800 Hz; High = 3 dB
Vocal presence   | Low = -2 dB; Mid = 4 dB; Mid freq. = 3000 Hz; High = 2 dB
Warm             | Low = 3 dB; Mid = 0 dB; High = -3 dB
Kick punch       | Low = 5 dB; Mid = -4 dB; Mid freq. = 400 Hz
Telephone        | Low = -18 dB; Mid = 8 dB; Mid freq. = 1500 Hz; High = -18 dB
De-box           | Mid = -5 dB; Mid freq. = 500 Hz
Hi-hat tame      | High = -6 dB

[Delay]
Eighth echo       | Time =#0.1875; Feedback = 35 %; Mix = 25 %; Ping-pong = off
Dotted eighth     | Time =#0.3125; Feedback = 42 %; Mix = 30 %
Quarter ping-pong | Time =#0.4375; Feedback = 45 %; Mix = 30 %; Ping-pong = on
Slapback          | Time =#0.0625; Feedback = 5 %; Mix = 25 %; Damping = 40 %
Dub tail          | Time =#0.5625; Feedback = 75 %; Mix = 35 %; Damping = 65 %
Half-note wash    | Time =#0.6875; Feedback = 60 %; Mix = 30 %; Damping = 50 %
Vocal throw       | Time =#0.4375; Feedback = 30 %; Mix = 20 %; Damping = 45 %
One-bar repeat    | Time =#0.9375; Feedback = 40 %; Mix = 30 %

[Reverb]
Small room        | Room = 25 %; Damping = 60 %; Mix = 20 %; Predelay = 5 ms
Vocal plate       | Room = 55 %; Damping = 40 %; Mix = 22 %; Predelay = 20 ms
Large hall        | Room = 85 %; Damping = 45 %; Mix = 30 %; Predelay = 30 ms
Dark chamber      | Room = 60 %; Damping = 85 %; Mix = 25 %
Bright ambience   | Room = 40 %; Damping = 10 %; Mix = 18 %
Drum room         | Room = 30 %; Damping = 50 %; Mix = 25 %; Low cut = 200 Hz
Huge space        | Room = 100 %; Damping = 30 %; Mix = 40 %; Predelay = 60 ms
Wet only (send)   | Mix = 100 %; Dry = 0 %

[Limiter]
Safety ceiling    | Ceiling = -0.3 dB; Gain = 0 dB; Release = 100 ms
Loud master       | Ceiling = -0.1 dB; Gain = 8 dB; Release = 60 ms
Gentle glue       | Ceiling = -1 dB; Gain = 2 dB; Release = 300 ms
Drum smash        | Ceiling = -0.5 dB; Gain = 12 dB; Release = 30 ms
Broadcast -1 dB   | Ceiling = -1 dB; Gain = 4 dB; Release = 150 ms

[Filter]
Low-pass, warm      | Type = Low-pass; Cutoff = 6000 Hz; Reso. = Q 0.71
Low-pass, dark      | Type = Low-pass; Cutoff = 1200 Hz; Reso. = Q 0.71
Resonant low-pass   | Type = Low-pass; Cutoff = 1500 Hz; Reso. = Q 6.00
High-pass, thin     | Type = High-pass; Cutoff = 600 Hz; Reso. = Q 0.71
Rumble cut          | Type = High-pass; Cutoff = 40 Hz; Reso. = Q 0.71
Radio band          | Type = Band-pass; Cutoff = 1800 Hz; Reso. = Q 1.50
Wah peak            | Type = Band-pass; Cutoff = 900 Hz; Reso. = Q 8.00

[Distortion]
Warm saturation  | Drive = 6 dB; Tone = 9000 Hz; Mix = 100 %; Output = -2 dB
Crunch           | Drive = 18 dB; Tone = 6000 Hz; Output = -6 dB
Fuzz             | Drive = 34 dB; Tone = 4000 Hz; Output = -10 dB
Parallel grit    | Drive = 24 dB; Mix = 35 %; Output = -4 dB
Bass drive       | Drive = 12 dB; Tone = 2500 Hz; Mix = 60 %
Lo-fi radio      | Drive = 20 dB; Tone = 1500 Hz; Output = -6 dB

[Chorus]
Subtle widen     | Rate = 0.25 Hz; Depth = 2 ms; Mix = 30 %
Classic chorus   | Rate = 0.6 Hz; Depth = 3.5 ms; Mix = 50 %
Lush pad         | Rate = 0.3 Hz; Depth = 6 ms; Mix = 55 %; Feedback = 20 %
Vibrato-ish      | Rate = 4 Hz; Depth = 1.5 ms; Mix = 100 %
Metallic flange  | Rate = 0.15 Hz; Depth = 1 ms; Mix = 50 %; Feedback = 80 %

[Utility]
Unity              | Gain = 0 dB; Balance = center; L -> L = 1.00; R -> L = 0.00; L -> R = 0.00; R -> R = 1.00
Mono               | L -> L = 0.50; R -> L = 0.50; L -> R = 0.50; R -> R = 0.50
Swap left / right  | L -> L = 0.00; R -> L = 1.00; L -> R = 1.00; R -> R = 0.00
Left only          | L -> L = 1.00; R -> L = 0.00; L -> R = 1.00; R -> R = 0.00
Right only         | L -> L = 0.00; R -> L = 1.00; L -> R = 0.00; R -> R = 1.00
Phase flip           | L -> L = -1.00; R -> L = 0.00; L -> R = 0.00; R -> R = -1.00
Side only          | L -> L = 0.50; R -> L = -0.50; L -> R = -0.50; R -> R = 0.50
-6 dB pad          | Gain = -6 dB
+6 dB boost        | Gain = 6 dB

[Lo-fi]
Light grit       | Rate = 22050 Hz; Bits = 12 bits; Mix = 60 %
Retro sampler    | Rate = 14700 Hz; Bits = 12 bits; Mix = 100 %
8-bit console    | Rate = 11025 Hz; Bits = 8 bits; Mix = 100 %
Crushed          | Rate = 4000 Hz; Bits = 5 bits; Mix = 100 %
Phone line       | Rate = 8820 Hz; Bits = 8 bits; Mix = 100 %

[Crossover]
Low band (< 200 Hz)    | High-pass = off; Low-pass = on; LP cutoff = 200 Hz
Mid band               | High-pass = on; HP cutoff = 200 Hz; Low-pass = on; LP cutoff = 2500 Hz
High band (> 2.5 kHz)  | High-pass = on; HP cutoff = 2500 Hz; Low-pass = off
Rumble cut             | High-pass = on; HP cutoff = 40 Hz; HP slope = 48 dB/oct; Low-pass = off
Band-limit (radio)     | High-pass = on; HP cutoff = 300 Hz; Low-pass = on; LP cutoff = 3500 Hz

[Pitch shift]
Octave down           | Semitones = -12 st; Mix = 100 %
Octave up             | Semitones = +12 st; Mix = 100 %
Fifth up harmony      | Semitones = +7 st; Mix = 50 %
Fourth down harmony   | Semitones = -5 st; Mix = 50 %
Thicken (detune)      | Semitones = +0 st; Cents = +12 ct; Mix = 40 %
Sub octave blend      | Semitones = -12 st; Mix = 35 %

[Frequency shifter]
Subtle shimmer    | Shift = +3 Hz; Mix = 40 %; Stereo = 50 %
Inharmonic up     | Shift = +120 Hz; Mix = 100 %
Inharmonic down   | Shift = -120 Hz; Mix = 100 %
Wide phasing      | Shift = +0.5 Hz; Mix = 50 %; Stereo = 100 %
[Rhythmic envelope]
Sidechain pump     | Period = 1 beats; Points = 2; P1 pos = 0 %; P1 level = 0 %; P2 pos = 60 %; P2 level = 100 %
Soft pump          | Period = 1 beats; Points = 2; P1 pos = 0 %; P1 level = 50 %; P2 pos = 50 %; P2 level = 100 %
Half-time pump     | Period = 2 beats; Points = 2; P1 pos = 0 %; P1 level = 0 %; P2 pos = 60 %; P2 level = 100 %
Swell in           | Period = 4 beats; Points = 2; P1 pos = 0 %; P1 level = 0 %; P2 pos = 100 %; P2 level = 100 %
Eighth chop        | Period = 1 beats; Points = 4; P1 pos = 0 %; P1 level = 100 %; P2 pos = 45 %; P2 level = 0 %; P3 pos = 50 %; P3 level = 100 %; P4 pos = 95 %; P4 level = 0 %

[Volume gate]
Sixteenth trance   | Step 1 = 100 %; Step 2 = 0 %; Step 3 = 100 %; Step 4 = 0 %; Step 5 = 100 %; Step 6 = 0 %; Step 7 = 100 %; Step 8 = 0 %; Step 9 = 100 %; Step 10 = 0 %; Step 11 = 100 %; Step 12 = 0 %; Step 13 = 100 %; Step 14 = 0 %; Step 15 = 100 %; Step 16 = 0 %
Offbeat            | Step 1 = 0 %; Step 2 = 0 %; Step 3 = 100 %; Step 4 = 100 %; Step 5 = 0 %; Step 6 = 0 %; Step 7 = 100 %; Step 8 = 100 %; Step 9 = 0 %; Step 10 = 0 %; Step 11 = 100 %; Step 12 = 100 %; Step 13 = 0 %; Step 14 = 0 %; Step 15 = 100 %; Step 16 = 100 %
Stutter build      | Step 1 = 100 %; Step 2 = 0 %; Step 3 = 100 %; Step 4 = 0 %; Step 5 = 100 %; Step 6 = 100 %; Step 7 = 0 %; Step 8 = 100 %; Step 9 = 100 %; Step 10 = 100 %; Step 11 = 0 %; Step 12 = 100 %; Step 13 = 100 %; Step 14 = 100 %; Step 15 = 100 %; Step 16 = 100 %
Soft trance (50 %) | Step 1 = 100 %; Step 2 = 50 %; Step 3 = 100 %; Step 4 = 50 %; Step 5 = 100 %; Step 6 = 50 %; Step 7 = 100 %; Step 8 = 50 %; Step 9 = 100 %; Step 10 = 50 %; Step 11 = 100 %; Step 12 = 50 %; Step 13 = 100 %; Step 14 = 50 %; Step 15 = 100 %; Step 16 = 50 %
Half-bar mute      | Step 1 = 100 %; Step 2 = 100 %; Step 3 = 100 %; Step 4 = 100 %; Step 5 = 100 %; Step 6 = 100 %; Step 7 = 100 %; Step 8 = 100 %; Step 9 = 0 %; Step 10 = 0 %; Step 11 = 0 %; Step 12 = 0 %; Step 13 = 0 %; Step 14 = 0 %; Step 15 = 0 %; Step 16 = 0 %
)CATALOGUE";
    return text;
}
} // namespace kelv
