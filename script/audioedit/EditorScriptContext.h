#pragma once

// The state of one audio-editor script run, shared by the files of script/audioedit only.
#include "script/audioedit/EditorScript.h"

#include <deque>
#include <random>

namespace kelv::audioedit::script
{
struct Context
{
    Context (Document& d, Range s, const Host& h, const std::vector<Form>& a) : document (d), selection (s), host (&h), answers (&a) {}

    Document& document;          // script sample 0
    std::deque<Document> samples; // script samples 1, 2, ...
    Range selection;
    const Host* host;
    const std::vector<Form>* answers;
    std::uint64_t answersUsed = 0;
    bool needsForm = false;
    Form requested;
    std::vector<std::string> messages;
    std::mt19937 random { 24301 }; // the same noise on every run
};

/** The run the Python thread is executing; null outside a run. */
Context* currentContext();

/** The next answer, or none after recording the request (the caller then raises the marker). */
const Form* askForm (Form& form);

/** Text a native function raises to end a script that waits for a dialog. */
extern const char* const needsFormMarker;

/** Makes the native module "_kelvezadon" in the current slot. */
void addEditorHostModule();
/** The source of the module "ezedit" that scripts import. */
const char* ezeditSource();
} // namespace kelv::audioedit::script
