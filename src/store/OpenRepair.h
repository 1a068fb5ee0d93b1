#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lumo::store {

// What an open for writing put right: a data file whose length disagreed with its record count (a
// torn record, a surplus tail, a count beyond the records present) is cut to its whole records,
// and a memo file's header that counts blocks the file lacks is lowered.
struct OpenRepair
{
    std::int64_t recordsBefore = 0;  // the header's count
    std::int64_t recordsAfter = 0;   // the whole records kept
    std::uint64_t bytesCut = 0;      // 0: the data file needed no repair
    std::int32_t memoBlocksLost = 0; // blocks the memo header counted but the file lacked
    bool any() const { return bytesCut != 0 || memoBlocksLost != 0; }
    // One line in English, e.g. "the header counted 12 records, 11 whole ones were kept, 900 bytes cut".
    std::string describe() const;
};

// Repairs are never silent: every one is handed to the listener of the process, if there is one
// (lumo-cli prints it, the program shows it once). The path is the data file's full path (UTF-8).
using RepairListener = std::function<void(const std::string& path, const OpenRepair& repair)>;
void setRepairListener(RepairListener listener);
void reportRepair(const std::string& path, const OpenRepair& repair);

} // namespace lumo::store
