#pragma once

// Import options over a made-up file system, for DR import tests.

#include "io/drp/DrpImport.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kelv::test
{
/** Options over a made-up file system of the given files. */
struct FakeDisk
{
    std::set<std::string> files;
    std::map<std::string, double> seconds;
    DrpImportReport report;
    std::vector<std::string> probed;

    DrpImportOptions options (const std::string& projectFolder = "/songs/demo")
    {
        DrpImportOptions o;
        o.projectFolder = projectFolder;
        o.fileExists = [this] (const std::string& p)
        {
            probed.push_back (p);
            return files.count (p) > 0;
        };
        o.sampleSeconds = [this] (const std::string& p) { return seconds.count (p) ? seconds[p] : 0.0; };
        o.report = &report;
        return o;
    }
};
} // namespace kelv::test
