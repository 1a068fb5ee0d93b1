#pragma once

#include "store/PlatformFile.h"

#include <string>

namespace lumo::store {

// A file made under a temporary name beside its final place (".<stem>.tmp-<number><extension>",
// in the same folder, so the move into place is one rename on one file system), then synced and
// moved there whole. While the object lives it holds a lock on the file that tells other
// processes its maker is at work; a temporary nobody holds was left by a process that died, and
// removeStale clears it away.
class TemporaryFile
{
public:
    TemporaryFile() = default;
    // Removes the temporary (with its journal and memo file) unless it was moved into place.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Makes an empty temporary beside target (a UTF-8 path). 0 or a store error code.
    int create(const std::string& target);
    const std::string& path() const { return m_path; }

    // Syncs the temporary, renames it to target and syncs the folder (as far as the folder can be
    // synced). Without replace an existing target is left alone and AccessDenied returned.
    int moveTo(const std::string& target, bool replace);

    // Removes every temporary of target's name that no living process holds.
    static void removeStale(const std::string& target);

private:
    void remove();

    std::string m_path;
    PlatformFile m_holder;
};

} // namespace lumo::store
