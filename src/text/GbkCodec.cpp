#include "text/GbkCodec.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <climits>

#include "text/GbkText.h"
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace lumo::text {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// What a byte that starts no valid character decodes to. The single byte 0x80 is the euro sign in
// the Windows form of GBK, so texts typed there keep it; anything else becomes U+FFFD.
std::string_view undecodable(char byte)
{
    return static_cast<unsigned char>(byte) == 0x80 ? std::string_view("\xE2\x82\xAC") : replacementCharacter;
}

// Strict UTF-8 check: rejects stray continuation bytes, truncated sequences, overlong forms,
// surrogates and values above U+10FFFF. Done here rather than left to the system converter so that
// every platform rejects exactly the same inputs.
bool isValidUtf8(std::string_view s)
{
    std::size_t pos = 0;
    while (pos < s.size()) {
        const auto lead = static_cast<unsigned char>(s[pos]);
        if (lead < 0x80) {
            ++pos;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80; // allowed range of the second byte
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;  // overlong
            if (lead == 0xED) high = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;  // overlong
            if (lead == 0xF4) high = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        if (s.size() - pos < length) return false;
        const auto second = static_cast<unsigned char>(s[pos + 1]);
        if (second < low || second > high) return false;
        for (std::size_t i = 2; i < length; ++i) {
            const auto next = static_cast<unsigned char>(s[pos + i]);
            if (next < 0x80 || next > 0xBF) return false;
        }
        pos += length;
    }
    return true;
}

#ifdef _WIN32

// GB18030 is code page 54936. Wine before version 9 lacks it and has only GBK (936), which holds
// every one- and two-byte character: there the four-byte characters are not converted.
UINT gb18030CodePage()
{
    static const UINT page = IsValidCodePage(54936) ? 54936 : 936;
    return page;
}

int checkedSize(std::size_t size)
{
    if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long to convert");
    return static_cast<int>(size);
}

// Decodes bytes of the given code page to UTF-16. Returns false when the bytes are not valid there.
bool toWide(UINT codePage, std::string_view in, std::wstring& out)
{
    out.clear();
    if (in.empty()) return true;
    const int inSize = checkedSize(in.size());
    const int needed = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), inSize, nullptr, 0);
    if (needed <= 0) return false;
    out.resize(static_cast<std::size_t>(needed));
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), inSize, out.data(), needed) ==
           needed;
}

// Encodes UTF-16 to the given code page. Returns false when a character cannot be encoded.
bool fromWide(UINT codePage, DWORD flags, std::wstring_view in, std::string& out)
{
    out.clear();
    if (in.empty()) return true;
    const int inSize = checkedSize(in.size());
    const int needed = WideCharToMultiByte(codePage, flags, in.data(), inSize, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return false;
    out.resize(static_cast<std::size_t>(needed));
    return WideCharToMultiByte(codePage, flags, in.data(), inSize, out.data(), needed, nullptr, nullptr) ==
           needed;
}

#else

// Written for a character that has no GB18030 code. Since the 2022 edition of GB18030 this happens
// for a handful of private-use characters whose codes were given to standard characters.
constexpr char unencodableSubstitute = '?';

// Length of the UTF-8 sequence that starts with lead, for text already known to be valid.
std::size_t utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// An iconv descriptor for one direction. Each thread keeps its own, as descriptors carry state and
// opening one for every short text would cost more than the conversion itself.
class IconvConverter
{
public:
    IconvConverter(const char* to, const char* from) : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("cannot convert from ") + from + " to " + to);
    }
    ~IconvConverter() { iconv_close(m_cd); }
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    // Converts as much of in as possible and appends the result to out. Returns true when all of in
    // was converted; otherwise in is left at the first byte that could not be converted.
    bool convert(std::string_view& in, std::string& out)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        bool complete = true;
        while (inLeft > 0) {
            const std::size_t used = out.size();
            out.resize(used + inLeft * 3 + 8);
            char* outPtr = out.data() + used;
            std::size_t outLeft = out.size() - used;
            const std::size_t result = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            const int error = errno;
            out.resize(out.size() - outLeft);
            if (result != static_cast<std::size_t>(-1)) break;
            if (error != E2BIG) {
                complete = false;
                break;
            }
        }
        in.remove_prefix(in.size() - inLeft);
        return complete;
    }

private:
    iconv_t m_cd;
};

#endif

} // namespace

std::optional<std::string> utf8ToGbk(std::string_view utf8)
{
    if (!isValidUtf8(utf8)) return std::nullopt;
    std::string out;
#ifdef _WIN32
    std::wstring wide;
    // Without WC_ERR_INVALID_CHARS a character the code page lacks becomes '?', as on other systems.
    if (!toWide(CP_UTF8, utf8, wide) || !fromWide(gb18030CodePage(), 0, wide, out)) return std::nullopt;
#else
    thread_local IconvConverter converter("GB18030", "UTF-8");
    out.reserve(utf8.size() * 2);
    while (!converter.convert(utf8, out) && !utf8.empty()) {
        out += unencodableSubstitute;
        utf8.remove_prefix(utf8SequenceLength(static_cast<unsigned char>(utf8.front())));
    }
#endif
    return out;
}

std::string gbkToUtf8(std::string_view gbk)
{
    // Plain ASCII (dates, amounts, most empty or Latin texts) reads the same in both.
    if (std::all_of(gbk.begin(), gbk.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(gbk);
    std::string out;
#ifdef _WIN32
    std::wstring wide;
    if (toWide(gb18030CodePage(), gbk, wide) && fromWide(CP_UTF8, 0, wide, out)) return out;

    // Somewhere the bytes are not valid: decode character by character and replace every byte that
    // does not start a valid character.
    out.clear();
    std::string piece;
    std::size_t pos = 0;
    while (pos < gbk.size()) {
        const std::size_t length = charLength(gbk, pos);
        if (toWide(gb18030CodePage(), gbk.substr(pos, length), wide) && fromWide(CP_UTF8, 0, wide, piece)) {
            out += piece;
            pos += length;
        } else {
            out += undecodable(gbk[pos]);
            ++pos;
        }
    }
#else
    thread_local IconvConverter converter("UTF-8", "GB18030");
    out.reserve(gbk.size() * 3 / 2);
    while (!converter.convert(gbk, out) && !gbk.empty()) {
        out += undecodable(gbk.front());
        gbk.remove_prefix(1);
    }
#endif
    return out;
}

std::string gbk(std::string_view utf8)
{
    auto converted = utf8ToGbk(utf8);
    if (!converted) throw std::invalid_argument("text is not valid UTF-8");
    return std::move(*converted);
}

} // namespace lumo::text
