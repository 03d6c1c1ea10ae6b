#pragma once

#include "audioedit/Document.h"
#include "audioedit/ScriptFormField.h"

#include <functional>
#include <string>
#include <vector>

// Scripts of the audio editor: run on the Python thread over a document; a dialog a script asks
// for goes back to the caller, who runs the script again with the user's answers.
namespace kelv::audioedit::script
{
/** A dialog a script asks for, and also the user's answers to one. */
struct Form
{
    std::string title;
    std::string description;
    std::vector<ScriptFormField> fields;
    bool restoreValues = true;
};

/** What the caller lends a run; any of the functions may be empty. They are called on the
    Python thread. */
struct Host
{
    std::function<bool (Audio&)> readClipboard;
    std::function<void (const Audio&)> writeClipboard;
    std::function<bool (const std::string&, Audio&)> loadFile;
};

struct Outcome
{
    enum : std::int32_t
    {
        done = 0,
        needsForm = 1,
        failed = 2
    };
    std::int32_t status = failed;
    Form form;
    std::string error;
    std::vector<std::string> messages;
    std::string output;
};

/** Runs the script over the document (changed in place) and returns when it has finished; any
    thread but the Python thread. */
Outcome run (const std::string& source, Document& document, Range selection, const std::vector<Form>& answers, const Host& host);

/** The last answers of a script's dialogs, by the caller's name for the script; any thread. */
void rememberForm (const std::string& key, const Form& form);
void restoreForm (const std::string& key, Form& form);

/** The script text as it runs: line ends made "\n", no byte-order mark, a final "\n", and
    adjacent single-line string literals on one line merged into one. */
std::string prepareSource (const std::string& source);

struct BuiltInScript
{
    std::string category, name, source;
};
std::vector<BuiltInScript> builtInScripts();

/** What a run says when every interpreter slot is taken. */
extern const char* const pythonBusy;
} // namespace kelv::audioedit::script
