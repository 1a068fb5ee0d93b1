#include "store/FileNames.h"

#include "store/FileFormat.h"

namespace lumo::store {
namespace {

std::size_t nameStart(const std::string& fileName)
{
    const std::size_t sep = fileName.find_last_of("/\\");
    return sep == std::string::npos ? 0 : sep + 1;
}

bool isAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::string withDefaultExtension(const std::string& fileName)
{
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot < nameStart(fileName)) return fileName + ".EDB";
    if (dot + 1 == fileName.size()) return fileName + "EDB";
    return fileName;
}

std::string memoFileName(const std::string& dataFileName)
{
    const std::size_t dot = dataFileName.rfind('.');
    if (dot == std::string::npos || dot < nameStart(dataFileName)) return dataFileName + ".EDT";
    return dataFileName.substr(0, dot + 1) + "EDT";
}

std::string baseName(const std::string& fileName)
{
    const std::size_t start = nameStart(fileName);
    const std::size_t dot = fileName.rfind('.');
    const std::size_t end = dot == std::string::npos || dot < start ? fileName.size() : dot;
    return fileName.substr(start, end - start);
}

bool isValidFieldName(std::string_view name, bool limitLength)
{
    if (name.empty() || (limitLength && name.size() > format::kMaxNameBytes)) return false;
    bool first = true;
    for (std::size_t i = 0; i < name.size(); first = false) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            if (isAsciiDigit(c)) {
                if (first) return false;
            } else if (!isAsciiLetter(c) && c != '_') {
                return false;
            }
            ++i;
            continue;
        }
        if (i + 1 >= name.size()) return false;
        const auto t = static_cast<unsigned char>(name[i + 1]);
        if (t < 0x40 || t == 0x7F || t == 0xFF) return false;
        const bool chinese = (c >= 0x81 && c <= 0xA0) || (c >= 0xAA && c <= 0xFE);
        const bool wideDigit = c == 0xA3 && t >= 0xB0 && t <= 0xB9;
        const bool wideLetter = c == 0xA3 && ((t >= 0xC1 && t <= 0xDA) || (t >= 0xE1 && t <= 0xFA));
        const bool kana = (c == 0xA4 && t >= 0xA1 && t <= 0xF3) || (c == 0xA5 && t >= 0xA1 && t <= 0xF6);
        if (wideDigit && first) return false;
        if (!chinese && !wideDigit && !wideLetter && !kana) return false;
        i += 2;
    }
    return true;
}

} // namespace lumo::store
