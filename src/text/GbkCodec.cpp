#include "text/GbkCodec.h"

#include "text/Utf8.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <climits>

#include "text/Gb18030Table.h"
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

// Written for a character that has no GB18030 code. Since the 2022 edition of GB18030 this happens
// for a handful of private-use characters whose codes were given to standard characters.
constexpr char unencodableSubstitute = '?';

#ifdef _WIN32

// GB18030 is code page 54936. Wine before version 9 lacks it and has only GBK (936); there the
// codec converts through 936 and adds what GB18030 holds beyond it from its own table.
constexpr UINT kGb18030 = 54936;
constexpr UINT kGbk = 936;

bool hasGb18030CodePage()
{
    static const bool has = IsValidCodePage(kGb18030) != 0;
    return has;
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
bool fromWide(UINT codePage, std::wstring_view in, std::string& out)
{
    out.clear();
    if (in.empty()) return true;
    const int inSize = checkedSize(in.size());
    const int needed = WideCharToMultiByte(codePage, 0, in.data(), inSize, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return false;
    out.resize(static_cast<std::size_t>(needed));
    return WideCharToMultiByte(codePage, 0, in.data(), inSize, out.data(), needed, nullptr, nullptr) ==
           needed;
}

void appendUtf16(char32_t c, std::wstring& out)
{
    if (c < 0x10000) {
        out += static_cast<wchar_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (c >> 10));
        out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    }
}

// Encodes valid UTF-8 through code page 936, writing from the table every character that 936
// lacks or encodes otherwise than GB18030.
std::string encodeThroughGbk(std::string_view utf8)
{
    std::string out;
    std::wstring run; // characters 936 encodes as GB18030 does, not yet converted
    std::string piece;
    const auto flush = [&] {
        if (!fromWide(kGbk, run, piece)) throw std::runtime_error("code page 936 cannot convert");
        out += piece;
        run.clear();
    };
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t c = nextCodePoint(utf8, pos);
        std::string code;
        switch (appendCodeBeyondGbk(c, code)) {
        case BeyondGbk::sameInGbk: appendUtf16(c, run); break;
        case BeyondGbk::written:
            flush();
            out += code;
            break;
        case BeyondGbk::noCode:
            flush();
            out += unencodableSubstitute;
            break;
        }
    }
    flush();
    return out;
}

// Decodes bytes of the given code page, replacing every byte that does not start a valid
// character. With code page 936 only ASCII and two-byte characters may come in.
void decodeWithCodePage(UINT codePage, std::string_view bytes, std::string& out)
{
    std::wstring wide;
    std::string piece;
    if (toWide(codePage, bytes, wide) && fromWide(CP_UTF8, wide, piece)) {
        out += piece;
        return;
    }
    // Somewhere the bytes are not valid: decode character by character.
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t length = charLength(bytes, pos);
        if (toWide(codePage, bytes.substr(pos, length), wide) && fromWide(CP_UTF8, wide, piece)) {
            out += piece;
            pos += length;
        } else {
            out += undecodable(bytes[pos]);
            ++pos;
        }
    }
}

// Decodes GB18030 through code page 936 and the table of what GB18030 holds beyond it.
std::string decodeThroughGbk(std::string_view gbk)
{
    std::string out;
    std::size_t runStart = 0; // bytes from here on are for code page 936
    const auto flush = [&](std::size_t end) {
        decodeWithCodePage(kGbk, gbk.substr(runStart, end - runStart), out);
        runStart = end;
    };
    for (std::size_t pos = 0; pos < gbk.size();) {
        std::size_t length = 0;
        if (const auto c = readCodeBeyondGbk(gbk.substr(pos), length)) {
            flush(pos);
            appendUtf8(*c, out);
            runStart = pos + length;
        } else {
            length = charLength(gbk, pos);
            // A lone byte above ASCII starts no character; 936 would read a few of them.
            if (length == 1 && static_cast<unsigned char>(gbk[pos]) >= 0x80) {
                flush(pos);
                out += undecodable(gbk[pos]);
                runStart = pos + 1;
            }
        }
        pos += length;
    }
    flush(gbk.size());
    return out;
}

#else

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
    if (!hasGb18030CodePage()) return encodeThroughGbk(utf8);
    std::wstring wide;
    // Without WC_ERR_INVALID_CHARS a character the code page lacks becomes '?', as on other systems.
    if (!toWide(CP_UTF8, utf8, wide) || !fromWide(kGb18030, wide, out)) return std::nullopt;
#else
    thread_local IconvConverter converter("GB18030", "UTF-8");
    out.reserve(utf8.size() * 2);
    while (!converter.convert(utf8, out) && !utf8.empty()) {
        out += unencodableSubstitute;
        utf8.remove_prefix(validUtf8Length(utf8, 0));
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
    if (!hasGb18030CodePage()) return decodeThroughGbk(gbk);
    decodeWithCodePage(kGb18030, gbk, out);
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
