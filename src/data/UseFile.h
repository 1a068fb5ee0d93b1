#pragma once

#include "data/DataFiles.h"
#include "store/RecordStore.h"

#include <string>

namespace lumo::data {

// Makes one data file the store's current file for as long as the guard lives; when it ends, the
// file that was current before is current again (in the running program, the entry file). Work on
// a lookup, user or party file thus never leaves that file current for the next reader or writer,
// which would otherwise act on it. When nothing was current before, the data file stays current.
//
//     const data::UseFile use(store, data::DataFile::Category);
//     if (!use) return; // not open: the store's last error tells why
//
// Making the earlier file current again leaves the store's last error as the work inside left it.
class UseFile
{
public:
    // Selects the data file, which must be open, by its select name; the current file is
    // unchanged when it is not open.
    UseFile(store::RecordStore& store, DataFile file);
    // Opens the data file with the file password (as openDataFile does) and makes it current. It
    // stays open when the guard ends; only the current file goes back.
    UseFile(store::RecordStore& store, const std::string& runDir, DataFile file);
    ~UseFile();
    UseFile(const UseFile&) = delete;
    UseFile& operator=(const UseFile&) = delete;

    // Whether the data file became current.
    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }

private:
    store::RecordStore& m_store;
    const store::RecordFile* m_before;
    bool m_ok;
};

} // namespace lumo::data
