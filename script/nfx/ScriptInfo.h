#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What a note-effect script says about itself: its dialog's controls, its output controllers and
// its callbacks, and how control values map to 0..1 and to the preset text.
namespace kelv::nfx::script
{
/** The number the script's dialog gives each control. */
enum class ControlKind : std::uint8_t
{
    knob = 0,
    knobInt = 1,
    checkbox = 2,
    combo = 3,
    text = 4,
    input = 5,
    surface = 6
};

struct Control
{
    ControlKind kind = ControlKind::knob;
    std::string name; // "Group: Label" inside a group; values are kept by this name
    std::string group;
    std::string label;
    std::string hint;
    double defaultValue = 0.0;
    double min = 0.0, max = 0.0;
    std::vector<std::string> options;
    std::string defaultText;
};

/** The description of a script; immutable once shared. */
struct Info
{
    bool ok = false;
    std::string error;
    std::string title, description;
    std::vector<Control> controls; // without Surface controls and later controls of a used name
    std::vector<std::string> outputNames;
    std::vector<double> outputDefaults;
    std::string output; // what the script printed while it was described
    bool hasOnTick = false, hasOnTriggerVoice = false, hasOnReleaseVoice = false, hasCreateDialog = false;

    int indexOf (const std::string& name) const;
};

/** Control values in the order of an Info's controls. */
struct Values
{
    std::vector<double> values;
    std::vector<std::string> texts;
};

/** The description of a source text, cached by text; never null. Waits for the Python thread, so
    never call it from a job running there. */
std::shared_ptr<const Info> describe (const std::string& source);
std::shared_ptr<const Info> describePreset (const std::string& presetText);
/** The cached description of a source text, or null when it has not been described; never waits. */
std::shared_ptr<const Info> cachedDescription (const std::string& source);

/** Python thread only, in a slot just taken with `acquireVm`: runs the script's text and reads its
    dialog into `info`. Print output goes to `output`, also later while the script runs. */
void loadScript (const std::string& source, Info& info, std::function<void (const std::string&)> output);

/** The script text as it runs: line ends made "\n", no byte-order mark, vertical tabs and form
    feeds made spaces, a final "\n". */
std::string normaliseSource (const std::string& source);

double clampValue (const Control& control, double value);
double fromNormalized (const Control& control, double v);
Values defaultValues (const Info& info);
Values valuesFromPreset (const Info& info, const std::string& presetText);
/** The description plus one Surface control per preset parameter that names no control, when the
    preset has a surface. */
Info withSurfaceControls (const Info& info, const std::string& presetText);
/** Rewrites the preset's parameters from the values, keeping unknown ones after them. */
void writeValues (std::string& presetText, const Info& info, const Values& values);
double parseSavedValue (const Control& control, const std::string& text);
std::string formatSavedValue (const Control& control, double number, const std::string& text);

/** Shown when all fifteen script slots are taken. */
extern const char* const tooManyScripts;
} // namespace kelv::nfx::script
