#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "script/python/PythonRuntime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace kelv::python
{
namespace
{
struct ScriptRun
{
    bool ok = false;
    std::string output, error;
};

/** One script run in its own slot, in the order every caller follows. */
ScriptRun runScript (const std::string& source, double budgetMs = 2000.0)
{
    ScriptRun r;
    runSync ([&]
    {
        const int slot = acquireVm();
        if (slot < 0)
        {
            r.error = "no slot";
            return;
        }
        setOutput ([&r] (const std::string& text) { r.output += text; });
        setBudget (budgetMs);
        r.ok = execute (source, "<test>");
        if (! r.ok)
            r.error = takeError();
        setBudget (0);
        setOutput ({});
        releaseVm (slot);
    });
    return r;
}

TEST (PythonRuntime, RunsScriptsWithTheUsualLibrary)
{
    const auto r = runScript ("import math, random, re\n"
                              "from sys import maxsize\n"
                              "random.seed(3)\n"
                              "print('sum', sum(i * i for i in range(10)), round(math.pi, 3))\n"
                              "print(re.sub(r'(\\d+)', r'<\\1>', 'a1b22'), 'Ab'.swapcase(), maxsize > 2**62)\n"
                              "class C:\n"
                              "    def __init__(self): self._x = 2\n"
                              "print(getattr(C(), '_x'), 'x'.center(5, '*'))\n");
    EXPECT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.output, "sum 285 3.142\na<1>b<22> aB True\n2 **x**\n");
}

TEST (PythonRuntime, HostileScriptsAreStoppedAndReported)
{
    struct Case
    {
        const char* source;
        const char* expected; // in the error text
        double budgetMs = 2000.0;
    };
    const Case cases[] = {
        { "import os", "import of 'os' is not allowed" },
        { "import subprocess", "import of 'subprocess' is not allowed" },
        { "import socket", "import of 'socket' is not allowed" },
        { "import ctypes", "import of 'ctypes' is not allowed" },
        { "import os.path", "import of 'os.path' is not allowed" },
        { "from . import x", "is not allowed" },
        { "open('/etc/hostname').read()", "name 'open' is not defined" },
        { "exec('import os')", "name 'exec' is not defined" },
        { "__import__('os')", "'__import__' is not available to scripts" },
        { "print(().__class__.__base__.__subclasses__())", "is not available to scripts (line 1)" },
        { "x = getattr((), '__cl' + 'ass__')", "'__class__' is not available to scripts" },
        { "import sys\nsys.modules", "has no attribute 'modules'" },
        { "import random\nrandom._os.system('true')", "has no attribute '_os'" },
        { "import re\nre.enum", "has no attribute 'enum'" },
        { "input()", "EOFError" },
        { "a = []\nfor i in range(100000):\n    a = [a]\nprint(repr(a)[:4])", "RecursionError" },
        { "import json\njson.loads('[' * 100000 + ']' * 100000)", "RecursionError" },
        { "def f(n): return f(n + 1)\nf(0)", "RecursionError" },
        { "x = bytearray(1600 << 20)", "MemoryError: the script used more than 768 MB of memory" },
        { "while True: pass", "TimeoutError: the script took too long", 200.0 },
        { "while True:\n    try:\n        while True: pass\n    except BaseException:\n        pass", "the script took too long", 200.0 },
        { "def g():\n    while True: yield 1\nfor _ in g(): pass", "the script took too long", 200.0 },
    };
    const auto deepSource = runScript (std::string (20000, '(') + std::string (20000, ')'));
    EXPECT_NE (deepSource.error.find ("SyntaxError"), std::string::npos) << deepSource.error;
    const auto badBytes = runScript ("print('\xff\xfe')\n\xc3");
    EXPECT_FALSE (badBytes.ok);
    for (const auto& c : cases)
    {
        const auto r = runScript (c.source, c.budgetMs);
        EXPECT_FALSE (r.ok) << c.source;
        EXPECT_NE (r.error.find (c.expected), std::string::npos) << c.source << "\n gave: " << r.error;
        EXPECT_TRUE (r.error.empty() || (r.error.back() != '\n' && r.error.back() != '\r'));
    }
    // After all of that the runtime still serves ordinary scripts.
    EXPECT_EQ (runScript ("print(6 * 7)").output, "42\n");
}

TEST (PythonRuntime, TheAuditLayerHoldsWhereTheOthersAreBypassed)
{
    // A module of the program that carelessly hands out the operating-system module: scripts
    // reach it past the import guard and the source check, and still touch no file, process
    // or environment variable.
    runSync ([]
    {
        PyObject* leaky = PyImport_AddModule ("leaky");
        PyObject* os = PyImport_ImportModule ("os");
        PyModule_AddObjectRef (leaky, "os", os);
        Py_XDECREF (os);
        allowModule ("leaky");
    });
    struct Case
    {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        { "import leaky\nleaky.os.system('true')", "os.system is not available to scripts" },
        { "import leaky\nleaky.os.listdir('/')", "os.listdir is not available to scripts" },
        { "import leaky\nleaky.os.open('/etc/hostname', 0)", "open is not available to scripts" },
        { "import leaky\nleaky.os.remove('/tmp/none')", "os.remove is not available to scripts" },
        { "import leaky\nleaky.os.fork()", "os.fork is not available to scripts" },
    };
    for (const auto& c : cases)
    {
        const auto r = runScript (c.source);
        EXPECT_FALSE (r.ok) << c.source;
        EXPECT_NE (r.error.find (c.expected), std::string::npos) << c.source << "\n gave: " << r.error;
    }
    const auto env = runScript ("import leaky\nprint(len(leaky.os.environ), leaky.os.getenv('PATH'))");
    EXPECT_EQ (env.output, "0 None\n") << env.error;
}

TEST (PythonRuntime, SlotsAreTakenLowestFirstAndResetBetweenScripts)
{
    runSync ([]
    {
        std::vector<int> taken;
        for (int i = 0; i < 15; ++i)
            taken.push_back (acquireVm());
        EXPECT_EQ (taken.front(), 1);
        EXPECT_EQ (taken.back(), 15);
        EXPECT_EQ (acquireVm(), -1);
        releaseVm (7);
        EXPECT_EQ (currentVm(), 0);
        EXPECT_EQ (acquireVm(), 7);
        releaseVm (0);
        releaseVm (16);
        EXPECT_EQ (currentVm(), 7);
        for (int s = 1; s <= 15; ++s)
            releaseVm (s);
        switchVm (-3);
        EXPECT_EQ (currentVm(), 0);
        switchVm (40);
        EXPECT_EQ (currentVm(), 15);
        switchVm (0);
        EXPECT_EQ (takeError(), "error");
    });
    EXPECT_TRUE (runScript ("leftover = 1").ok);
    const auto second = runScript ("print(leftover)");
    EXPECT_NE (second.error.find ("NameError"), std::string::npos);
}

TEST (PythonRuntime, MemoryOfAReleasedScriptIsGivenBack)
{
    std::uint64_t during = 0, after = 0;
    runSync ([&]
    {
        const int slot = acquireVm();
        setBudget (2000.0);
        EXPECT_TRUE (execute ("big = bytearray(64 << 20)", "<test>"));
        during = usedBytes();
        setBudget (0);
        releaseVm (slot);
        after = usedBytes();
    });
    EXPECT_GT (during, after + (60u << 20));
}

TEST (PythonRuntime, NestedJobsRunInlineAndPostPollsServices)
{
    int order = 0, inner = -1, outer = -1;
    runSync ([&]
    {
        EXPECT_TRUE (onPythonThread());
        runSync ([&] { inner = order++; });
        outer = order++;
    });
    EXPECT_EQ (inner, 0);
    EXPECT_EQ (outer, 1);
    EXPECT_FALSE (onPythonThread());

    struct Counter : Service
    {
        std::atomic<int> polls { 0 };
        void poll() override { ++polls; }
    } counter;
    watch (&counter);
    watch (&counter); // listed once
    post();
    for (int i = 0; i < 100000 && counter.polls.load() == 0; ++i)
        std::this_thread::yield();
    unwatch (&counter);
    const int seen = counter.polls.load();
    EXPECT_GE (seen, 1); // wakes left over from earlier jobs may poll too
    post();
    runSync ([] {});
    EXPECT_EQ (counter.polls.load(), seen);
}
} // namespace
} // namespace kelv::python
