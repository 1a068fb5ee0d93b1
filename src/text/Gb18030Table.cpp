#include "text/Gb18030Table.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace lumo::text {

namespace {

// A run of count consecutive characters from first whose codes are consecutive from code: a
// two-byte code, or the position of a four-byte code counted from 81 30 81 30.
struct CodeRun
{
    char32_t first;
    std::uint32_t code;
    std::uint32_t count;
};

#include "text/Gb18030Table.inc"

// Characters from U+10000 have four-byte codes in order from 90 30 81 30.
constexpr std::uint32_t kSupplementaryStart = 189000;
constexpr char32_t kLastCharacter = 0x10FFFF;

// The run of runs that holds character c, or nullptr.
template <std::size_t N> const CodeRun* runWithCharacter(const CodeRun (&runs)[N], char32_t c)
{
    const auto next = std::upper_bound(std::begin(runs), std::end(runs), c,
                                       [](char32_t value, const CodeRun& run) { return value < run.first; });
    if (next == std::begin(runs)) return nullptr;
    const CodeRun& run = *std::prev(next);
    return c - run.first < run.count ? &run : nullptr;
}

// The runs ordered by their codes, for reading.
template <std::size_t N> std::vector<CodeRun> byCode(const CodeRun (&runs)[N])
{
    std::vector<CodeRun> sorted(std::begin(runs), std::end(runs));
    std::sort(sorted.begin(), sorted.end(),
              [](const CodeRun& a, const CodeRun& b) { return a.code < b.code; });
    return sorted;
}

// The character whose code is code in runs ordered by code, or std::nullopt.
std::optional<char32_t> characterWithCode(const std::vector<CodeRun>& runs, std::uint32_t code)
{
    const auto next =
        std::upper_bound(runs.begin(), runs.end(), code,
                         [](std::uint32_t value, const CodeRun& run) { return value < run.code; });
    if (next == runs.begin()) return std::nullopt;
    const CodeRun& run = *std::prev(next);
    if (code - run.code >= run.count) return std::nullopt;
    return run.first + (code - run.code);
}

void appendFourByteCode(std::uint32_t index, std::string& out)
{
    char code[4];
    code[3] = static_cast<char>(0x30 + index % 10);
    index /= 10;
    code[2] = static_cast<char>(0x81 + index % 126);
    index /= 126;
    code[1] = static_cast<char>(0x30 + index % 10);
    code[0] = static_cast<char>(0x81 + index / 10);
    out.append(code, 4);
}

unsigned byteAt(std::string_view s, std::size_t pos)
{
    return static_cast<unsigned char>(s[pos]);
}

bool isLead(unsigned b)
{
    return b >= 0x81 && b <= 0xFE;
}

bool isDigit(unsigned b)
{
    return b >= 0x30 && b <= 0x39;
}

} // namespace

BeyondGbk appendCodeBeyondGbk(char32_t c, std::string& out)
{
    if (c < 0x80) return BeyondGbk::sameInGbk;
    if (runWithCharacter(noCodeRuns, c)) return BeyondGbk::noCode;
    if (const CodeRun* run = runWithCharacter(twoByteRuns, c)) {
        const std::uint32_t code = run->code + (c - run->first);
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
        return BeyondGbk::written;
    }
    if (c > kLastCharacter) return BeyondGbk::noCode;
    if (c >= 0x10000) {
        appendFourByteCode(kSupplementaryStart + (c - 0x10000), out);
        return BeyondGbk::written;
    }
    if (const CodeRun* run = runWithCharacter(fourByteRuns, c)) {
        appendFourByteCode(run->code + (c - run->first), out);
        return BeyondGbk::written;
    }
    return BeyondGbk::sameInGbk;
}

std::optional<char32_t> readCodeBeyondGbk(std::string_view s, std::size_t& length)
{
    static const std::vector<CodeRun> twoByteByCode = byCode(twoByteRuns);
    static const std::vector<CodeRun> fourByteByCode = byCode(fourByteRuns);

    if (s.size() < 2 || !isLead(byteAt(s, 0))) return std::nullopt;
    if (!isDigit(byteAt(s, 1))) {
        const auto c = characterWithCode(twoByteByCode, (byteAt(s, 0) << 8) | byteAt(s, 1));
        if (c) length = 2;
        return c;
    }
    if (s.size() < 4 || !isLead(byteAt(s, 2)) || !isDigit(byteAt(s, 3))) return std::nullopt;
    const std::uint32_t index =
        (((byteAt(s, 0) - 0x81) * 10 + (byteAt(s, 1) - 0x30)) * 126 + (byteAt(s, 2) - 0x81)) * 10 +
        (byteAt(s, 3) - 0x30);
    std::optional<char32_t> c;
    if (index >= kSupplementaryStart) {
        if (index - kSupplementaryStart <= kLastCharacter - 0x10000)
            c = 0x10000 + (index - kSupplementaryStart);
    } else {
        c = characterWithCode(fourByteByCode, index);
    }
    if (c) length = 4;
    return c;
}

} // namespace lumo::text
