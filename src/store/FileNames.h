#pragma once

#include <string>
#include <string_view>

namespace lumo::store {

// The file name with "EDB" as extension when it has none: appended with a "." when there is no
// "." after the last separator, appended alone when the name ends with ".".
std::string withDefaultExtension(const std::string& fileName);
// The memo file of a data file: its extension replaced by "EDT".
std::string memoFileName(const std::string& dataFileName);
// The file name without folder and without its last extension ("save1" for "data/save1.edb").
std::string baseName(const std::string& fileName);

// Whether a GBK text is a valid field name: 1 to 16 bytes of ASCII letters, digits and
// underscores, Chinese characters, full-width letters and digits and kana, not starting with a
// digit. Aliases follow the same rule without the length limit.
bool isValidFieldName(std::string_view name, bool limitLength = true);

} // namespace lumo::store
