#pragma once

// Reading the arguments of the program's native functions, and the lenient conversions its
// loaders use on what scripts hand back. Python thread only; include after <Python.h>.
#include <climits>
#include <string>

namespace kelv::python::native
{
/** False with a TypeError set when the count differs. */
inline bool checkCount (Py_ssize_t given, int expected)
{
    if (given == expected)
        return true;
    PyErr_Format (PyExc_TypeError, "expected %d arguments, got %d", expected, (int) given);
    return false;
}

/** An int or a float; a TypeError otherwise. */
inline bool readNumber (PyObject* o, double& out)
{
    if (! PyFloat_Check (o) && ! PyLong_Check (o))
    {
        PyErr_Format (PyExc_TypeError, "expected a number, got %s", Py_TYPE (o)->tp_name);
        return false;
    }
    out = PyFloat_AsDouble (o);
    return ! (out == -1.0 && PyErr_Occurred() != nullptr);
}

/** An int, saturated to 64 bits; a TypeError otherwise. */
inline bool readInteger (PyObject* o, long long& out)
{
    if (! PyLong_Check (o))
    {
        PyErr_Format (PyExc_TypeError, "expected an int, got %s", Py_TYPE (o)->tp_name);
        return false;
    }
    int overflow = 0;
    out = PyLong_AsLongLongAndOverflow (o, &overflow);
    if (overflow != 0)
        out = overflow > 0 ? LLONG_MAX : LLONG_MIN;
    return ! (out == -1 && PyErr_Occurred() != nullptr);
}

/** A str; a TypeError with the message (or a plain one) otherwise. */
inline bool readText (PyObject* o, std::string& out, const char* message = nullptr)
{
    Py_ssize_t size = 0;
    const char* t = PyUnicode_Check (o) ? PyUnicode_AsUTF8AndSize (o, &size) : nullptr;
    if (t == nullptr)
    {
        if (! PyErr_Occurred())
        {
            if (message != nullptr)
                PyErr_SetString (PyExc_TypeError, message);
            else
                PyErr_Format (PyExc_TypeError, "expected a str, got %s", Py_TYPE (o)->tp_name);
        }
        return false;
    }
    out.assign (t, (size_t) size);
    return true;
}

/** A str as it is, None as nothing, anything else through str(); nothing when that fails. */
inline std::string textOf (PyObject* o)
{
    if (o == nullptr || o == Py_None)
        return {};
    Py_INCREF (o); // a script's __str__ may drop the last other reference
    PyObject* s = PyUnicode_Check (o) ? Py_NewRef (o) : PyObject_Str (o);
    std::string text;
    Py_ssize_t size = 0;
    if (const char* t = s != nullptr ? PyUnicode_AsUTF8AndSize (s, &size) : nullptr)
        text.assign (t, (size_t) size);
    Py_XDECREF (s);
    Py_DECREF (o);
    PyErr_Clear();
    return text;
}

/** A bool as 1 or 0, an int or float as its value, anything else 0. */
inline double numberOf (PyObject* o)
{
    double x = 0.0;
    if (o == nullptr)
        return 0.0;
    if (PyBool_Check (o))
        x = o == Py_True ? 1.0 : 0.0;
    else if (PyLong_Check (o) || PyFloat_Check (o))
        x = PyFloat_AsDouble (o);
    PyErr_Clear();
    return x;
}

/** A fast-call native function as the method table wants it. */
template <PyObject* (*f) (PyObject*, PyObject* const*, Py_ssize_t)>
constexpr PyCFunction fastCall()
{
    return (PyCFunction) (void (*)()) f;
}
} // namespace kelv::python::native
