#pragma once

#include "EntryMaker.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumo::bench {

// Entry files for the benchmarks, each in its own run directory under one temporary folder that
// is removed when the object goes. Each file is named and filled with a given number of entries
// made by EntryMaker, whose totals are kept.
class BenchFiles
{
public:
    struct PlannedFile
    {
        std::string name;
        std::int64_t entries = 0;
    };

    // Makes the temporary folder, named `prefix` and a random tag; the files are made by build().
    BenchFiles(const std::string& prefix, std::vector<PlannedFile> files);
    // Uses the folder `keep.folder`, which stays when the object goes: a file already there with the
    // planned number of entries is used as it is (its totals made again without writing), so a
    // large file is made once for several runs.
    struct KeptIn
    {
        std::filesystem::path folder;
    };
    BenchFiles(KeptIn keep, std::vector<PlannedFile> files);
    ~BenchFiles();
    BenchFiles(const BenchFiles&) = delete;
    BenchFiles& operator=(const BenchFiles&) = delete;

    // Fills the files in the order given. False (with a message on stderr) when a file could not
    // be made; otherwise the time taken and the size of the largest file go to stderr.
    bool build();

    // The run directory and the totals of the file called `name`; std::out_of_range for a name
    // that was not given.
    const std::string& runDir(const std::string& name) const;
    const EntryTotals& totals(const std::string& name) const;

private:
    struct File
    {
        PlannedFile plan;
        std::string dir;
        EntryTotals totals;
    };

    const File& find(const std::string& name) const;
    bool fill(File& file) const;

    std::filesystem::path m_root;
    std::vector<File> m_files;
    bool m_keep = false;
};

// Makes the other data files beside the entry file of a run directory, as a user's folder has them,
// and gives the party file one person (when it has none), so that the windows find everything they
// open: the add window, the people selectors. False when a file could not be made.
bool addWindowFiles(const std::string& runDir);

} // namespace lumo::bench
