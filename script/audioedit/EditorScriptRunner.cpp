// Running one audio-editor script over a document on the Python thread.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "script/audioedit/EditorScriptContext.h"
#include "script/python/PythonRuntime.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace kelv::audioedit::script
{
const char* const pythonBusy = "Python is busy (too many scripts are running).";
const char* const needsFormMarker = "__kelv_needs_form__";

namespace
{
constexpr double scriptBudgetMs = 120000.0;

thread_local Context* running = nullptr;

struct RememberedForms
{
    std::mutex mutex;
    std::map<std::string, Form> forms;
};

RememberedForms& remembered()
{
    static RememberedForms r;
    return r;
}

/** The literal that opens at `open` (quote q): true with the closing quote's position, false
    when a line feed or the end comes first (then `close` is where the scan stopped). */
bool scanLiteral (const std::string& s, size_t open, char q, size_t& close)
{
    for (size_t j = open + 1; j < s.size(); ++j)
    {
        if (s[j] == '\\')
            ++j;
        else if (s[j] == q)
        {
            close = j;
            return true;
        }
        else if (s[j] == '\n')
        {
            close = j;
            return false;
        }
    }
    close = s.size();
    return false;
}

bool isWordChar (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

/** Calls the object's attribute (or the object itself when `method` is null) without arguments
    or with one; a new reference, or null with the error pending. */
PyObject* callOf (PyObject* target, const char* method, PyObject* argument = nullptr)
{
    PyObject* f = method != nullptr ? PyObject_GetAttrString (target, method) : Py_NewRef (target);
    if (f == nullptr)
        return nullptr;
    PyObject* result = argument != nullptr ? PyObject_CallOneArg (f, argument) : PyObject_CallNoArgs (f);
    Py_DECREF (f);
    return result;
}
} // namespace

Context* currentContext()
{
    return running;
}

const Form* askForm (Form& form)
{
    auto* c = running;
    if (c == nullptr)
        return nullptr;
    if (c->answersUsed < c->answers->size())
        return &(*c->answers)[(size_t) c->answersUsed++];
    c->needsForm = true;
    c->requested = std::move (form);
    return nullptr;
}

std::string prepareSource (const std::string& source)
{
    std::string s;
    s.reserve (source.size() + 1);
    for (size_t i = 0; i < source.size(); ++i)
    {
        if (source[i] == '\r')
        {
            s += '\n';
            if (i + 1 < source.size() && source[i + 1] == '\n')
                ++i;
        }
        else
            s += source[i];
    }
    if (s.compare (0, 3, "\xEF\xBB\xBF") == 0)
        s.erase (0, 3);
    s += '\n';

    std::string out;
    out.reserve (s.size());
    for (size_t i = 0; i < s.size();)
    {
        const char c = s[i];
        if (c == '#')
        {
            const auto nl = s.find ('\n', i);
            const auto stop = nl == std::string::npos ? s.size() : nl;
            out.append (s, i, stop - i);
            i = stop;
            continue;
        }
        if (c != '\'' && c != '"')
        {
            out += c;
            ++i;
            continue;
        }
        if (i + 2 < s.size() && s[i + 1] == c && s[i + 2] == c)
        {
            const auto closing = s.find (std::string (3, c), i + 3);
            const auto stop = closing == std::string::npos ? s.size() : closing + 3;
            out.append (s, i, stop - i);
            i = stop;
            continue;
        }
        size_t close = 0;
        if (! scanLiteral (s, i, c, close))
        {
            out.append (s, i, close - i);
            i = close;
            continue;
        }
        if (i > 0 && isWordChar (s[i - 1]))
        {
            out.append (s, i, close + 1 - i);
            i = close + 1;
            continue;
        }
        // The first literal without its closing quote, then the contents of the literals that
        // follow it on the line, with this literal's quote escaped.
        out.append (s, i, close - i);
        size_t next = close + 1;
        for (;;)
        {
            size_t p = next;
            while (p < s.size() && (s[p] == ' ' || s[p] == '\t'))
                ++p;
            if (p >= s.size() || (s[p] != '\'' && s[p] != '"'))
                break;
            const char q = s[p];
            if (p + 2 < s.size() && s[p + 1] == q && s[p + 2] == q)
                break;
            size_t close2 = 0;
            if (! scanLiteral (s, p, q, close2))
                break;
            for (size_t t = p + 1; t < close2; ++t)
            {
                if (s[t] == '\\')
                {
                    out += s[t];
                    if (t + 1 < close2)
                        out += s[++t];
                }
                else
                {
                    if (s[t] == c)
                        out += '\\';
                    out += s[t];
                }
            }
            next = close2 + 1;
        }
        out += c;
        i = next;
    }
    return out;
}

Outcome run (const std::string& source, Document& document, Range selection, const std::vector<Form>& answers, const Host& host)
{
    Outcome outcome;
    if (document.audio.channels.empty())
        document.audio.channels.resize (2);
    Context context (document, selection, host, answers);

    python::runSync ([&]
    {
        const int slot = python::acquireVm();
        if (slot < 0)
        {
            outcome.error = pythonBusy;
            return;
        }
        python::setOutput ([&outcome] (const std::string& text) { outcome.output += text; });
        running = &context;
        bool succeeded = false;
        std::string failure;
        addEditorHostModule();
        if (! python::executeIn (python::addModule ("ezedit"), ezeditSource(), "ezedit"))
        {
            failure = python::takeError();
            python::setBudget (0);
        }
        else
        {
            python::setBudget (scriptBudgetMs);
            succeeded = python::execute (prepareSource (source), "<script>");
            if (succeeded)
            {
                PyObject* globals = python::mainGlobals();
                PyObject* create = PyDict_GetItemString (globals, "createDialog");
                PyObject* apply = PyDict_GetItemString (globals, "apply");
                if (create != nullptr && apply != nullptr)
                {
                    Py_INCREF (apply);
                    PyObject* form = callOf (create, nullptr);
                    PyObject* executed = form != nullptr ? callOf (form, "Execute") : nullptr;
                    PyObject* applied = executed != nullptr ? callOf (apply, nullptr, form) : nullptr;
                    succeeded = applied != nullptr;
                    Py_XDECREF (applied);
                    Py_XDECREF (executed);
                    Py_XDECREF (form);
                    Py_DECREF (apply);
                }
            }
            if (! succeeded)
                failure = python::takeError();
            if (failure.find (needsFormMarker) != std::string::npos)
                failure.clear();
            python::setBudget (0);
        }
        if (context.needsForm)
        {
            outcome.status = Outcome::needsForm;
            outcome.form = context.requested;
        }
        else if (succeeded)
            outcome.status = Outcome::done;
        else
            outcome.error = failure;
        running = nullptr;
        python::setOutput ({});
        python::releaseVm (slot);
    });
    outcome.messages = std::move (context.messages);
    if (outcome.status == Outcome::done)
        sortRegions (document);
    return outcome;
}

void rememberForm (const std::string& key, const Form& form)
{
    auto& r = remembered();
    std::lock_guard<std::mutex> lock (r.mutex);
    r.forms[key + "\n" + form.title] = form;
}

void restoreForm (const std::string& key, Form& form)
{
    if (! form.restoreValues)
        return;
    auto& r = remembered();
    std::lock_guard<std::mutex> lock (r.mutex);
    const auto it = r.forms.find (key + "\n" + form.title);
    if (it == r.forms.end())
        return;
    for (auto& field : form.fields)
        for (const auto& stored : it->second.fields)
        {
            if (stored.name != field.name || stored.kind != field.kind)
                continue;
            if (field.kind == 0 || field.kind == 5)
            {
                field.value = stored.value;
                field.text = stored.text;
            }
            else
            {
                const double lo = std::min (field.minimum, field.maximum), hi = std::max (field.minimum, field.maximum);
                field.value = std::clamp (stored.value, lo, hi);
            }
        }
}
} // namespace kelv::audioedit::script
