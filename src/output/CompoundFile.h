#pragma once

#include <string>
#include <string_view>

namespace lumo::output {

// Wraps one stream into a compound document (version 3, 512-byte sectors) whose root storage
// holds that stream under the given name (at most 31 UTF-16 units, ASCII here). A stream shorter
// than the mini-stream cutoff (4096 bytes) is padded with zero bytes to 4096, so it lives in normal
// sectors and no mini stream is needed. Large streams get DIFAT sectors when the header's 109 FAT
// sector slots are not enough.
std::string buildCompoundFile(std::string_view streamName, std::string stream);

} // namespace lumo::output
