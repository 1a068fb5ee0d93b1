#pragma once

#include "store/FieldType.h"

#include <string>
#include <string_view>

// Text forms of field values and types for the command-line output.
namespace lumo::cli {

// The shortest text that reads back as the same number ("0.1", "1e+300", "nan", "-inf").
std::string doubleText(double v);
std::string floatText(float v);
// Two lower-case hex digits per byte.
std::string hexText(std::string_view bytes);
// "Text", "DateTime", ... ; "type N" for a code outside the known ones.
std::string typeName(store::FieldType type);
// A text from the command line (UTF-8) as the store holds texts and passwords (GBK). Bytes that
// are not valid UTF-8 are passed on unchanged.
std::string storeText(std::string_view utf8);

} // namespace lumo::cli
