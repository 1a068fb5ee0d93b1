#include "store/NewFile.h"

#include "store/ErrorCode.h"
#include "store/FileNames.h"
#include "store/TemporaryFile.h"

namespace lumo::store {

int makeNewFile(RecordStore& store, const std::string& path, const std::vector<FieldDef>& fields,
                std::string_view password, const std::vector<std::vector<Value>>& records)
{
    const std::string target = withDefaultExtension(path);
    TemporaryFile::removeStale(target);
    TemporaryFile temporary;
    if (const int rc = temporary.create(target); rc != 0) return rc;

    RecordFile* before = store.current();
    const auto restoreCurrent = [&] {
        for (const auto& f : store.openFiles())
            if (f.get() == before) store.select(f->fullPath());
    };
    if (!store.create(temporary.path(), fields)) return store.lastError();
    if (!store.open(temporary.path())) return store.lastError();
    bool filled = password.empty() || store.setPassword(password);
    for (const auto& values : records)
        if (filled) filled = store.addRecord(values);
    const int error = filled ? 0 : store.lastError();
    store.close();
    restoreCurrent();
    if (error != 0) return error;

    // A memo file goes first: a data file is never in place without it.
    const std::string memo = memoFileName(temporary.path());
    if (fileExists(memo))
        if (const int rc = renameFile(memo, memoFileName(target), true); rc != 0) return rc;
    const int rc = temporary.moveTo(target, false);
    if (rc == err::AccessDenied && fileExists(target)) return 0; // made by another process meanwhile
    return rc;
}

} // namespace lumo::store
