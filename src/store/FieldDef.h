#pragma once

#include <cstdint>
#include <string>

namespace lumo::store {

// One field of the list given to RecordStore::create. The name is GBK bytes; the width counts
// only for Text fields.
struct FieldDef
{
    std::string name;
    std::int32_t type = 0;
    std::int32_t width = 20;
};

} // namespace lumo::store
