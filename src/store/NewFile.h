#pragma once

#include "store/FieldDef.h"
#include "store/RecordStore.h"
#include "store/Value.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumo::store {

// Makes a record file whole before it takes its place: created under a temporary name beside
// path, given the password, filled with its first records and synced, then renamed to path. A
// folder never holds a half-made file under the real name; a file that appeared at path meanwhile
// (another process made it) is left as it is and counts as success. Temporaries of the same name
// left by a maker that died are removed first. The store's open files and current file are as
// before. Returns 0 or a store error code.
int makeNewFile(RecordStore& store, const std::string& path, const std::vector<FieldDef>& fields,
                std::string_view password, const std::vector<std::vector<Value>>& records = {});

} // namespace lumo::store
