// Writes the table of what GB18030 holds beyond GBK (src/text/Gb18030Table.inc), read from this
// system's iconv: its GB18030 converter, and its CP936 converter for GBK as Windows converts it.
// Stops with a message when the two disagree in a way the table cannot express.

#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class Converter
{
public:
    // iconv_open signals failure with (iconv_t)-1, and fail ends the program, so every Converter
    // that exists holds an open descriptor that the destructor closes.
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) fail(std::string("iconv has no ") + from + " to " + to);
    }
    ~Converter() { iconv_close(m_cd); }

    // The converted bytes, or an empty string when the input does not convert.
    std::string operator()(std::string in)
    {
        // Resets the descriptor's conversion state so that nothing left from the previous
        // character affects this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // Each call here converts a single character, and its output in any of the four encodings
        // takes at most four bytes.
        char out[32];
        char* inPtr = in.data();
        char* outPtr = out;
        std::size_t inLeft = in.size();
        std::size_t outLeft = sizeof out;
        // A call failure and unconsumed input both count as "does not convert". Callers therefore
        // only test the result for empty.
        if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
            return {};
        // What was written is the buffer size minus the space iconv left unused.
        return std::string(out, sizeof out - outLeft);
    }

    // Serves both for a missing converter and for any disagreement the table cannot express; it
    // prints to the error stream and exits with 1.
    [[noreturn]] static void fail(const std::string& why)
    {
        std::fprintf(stderr, "gb18030 table: %s\n", why.c_str());
        std::exit(1);
    }

private:
    iconv_t m_cd;
};

// Lays the character out least significant byte first, to match the UTF-32LE converters; U+4E00
// becomes 00 4E 00 00.
std::string utf32(char32_t c)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>((c >> (8 * i)) & 0xFF);
    return s;
}

// Reverses utf32. Any result that is not exactly four bytes, including an empty failed conversion,
// gives 0xFFFFFFFF, which is above U+10FFFF and so equals no character it is compared with.
char32_t fromUtf32(const std::string& s)
{
    if (s.size() != 4) return 0xFFFFFFFF;
    char32_t c = 0;
    for (int i = 3; i >= 0; --i)
        c = (c << 8) | static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
    return c;
}

// Reads the bytes as a big-endian number, so the two bytes A1 A2 become 0xA1A2, the form the table
// prints.
std::uint32_t bytesValue(const std::string& s)
{
    std::uint32_t v = 0;
    for (unsigned char b : s)
        v = (v << 8) | b;
    return v;
}

// Position of a four-byte code among all four-byte codes, counted from 81 30 81 30.
std::uint32_t linearIndex(const std::string& s)
{
    const auto b = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i]));
    };
    // Each position has ten or 126 values. 81 30 81 30 gives 0, 81 30 81 31 gives 1, and 81 30 82
    // 30 gives ((0*10+0)*126+1)*10+0 = 10.
    return (((b(0) - 0x81) * 10 + (b(1) - 0x30)) * 126 + (b(2) - 0x81)) * 10 + (b(3) - 0x30);
}

// Reverses linearIndex digit by digit from the last byte. Index 10 gives 30, then 82, then 30,
// then 81, which is 81 30 82 30.
std::string fourByteCode(std::uint32_t index)
{
    std::string s(4, '\0');
    s[3] = static_cast<char>(0x30 + index % 10);
    index /= 10;
    s[2] = static_cast<char>(0x81 + index % 126);
    index /= 126;
    s[1] = static_cast<char>(0x30 + index % 10);
    index /= 10;
    s[0] = static_cast<char>(0x81 + index);
    return s;
}

// A stretch where each next character has the next code, so one entry stands for count pairs.
struct Run
{
    char32_t first;
    std::uint32_t code; // two-byte code or four-byte linear index of the first character
    std::uint32_t count;
};

constexpr std::uint32_t supplementaryBase = 189000; // linear index of 90 30 81 30, U+10000

} // namespace

int main()
{
    // Characters are encoded through the to-converters; the from-converters read codes back in the
    // checks after the scan.
    Converter toGb18030("GB18030", "UTF-32LE");
    Converter toCp936("CP936", "UTF-32LE");
    Converter fromGb18030("UTF-32LE", "GB18030");
    Converter fromCp936("UTF-32LE", "CP936");

    std::vector<Run> twoByte;  // codes GB18030 gives another character than code page 936 does
    std::vector<Run> fourByte; // four-byte codes below U+10000
    std::vector<Run> none;     // characters without a GB18030 code
    // Surrogates are skipped because they are not characters, and nothing below 0x80 is examined.
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string gb = toGb18030(utf32(c));
        const std::string cp = toCp936(utf32(c));
        // A character without a GB18030 code must also lack a CP936 code. Adjacent such characters
        // join one run, whose code field stays 0.
        if (gb.empty()) {
            if (!cp.empty()) Converter::fail("code page 936 has a character GB18030 lacks");
            if (!none.empty() && none.back().first + none.back().count == c)
                ++none.back().count;
            else
                none.push_back({c, 0, 1});
        } else if (gb.size() == 4) {
            const std::uint32_t index = linearIndex(gb);
            // Above U+FFFF every code must sit at supplementaryBase plus the offset from U+10000,
            // so U+10001 must be at 189001. The table then needs no entries for them.
            if (c >= 0x10000) {
                if (index != supplementaryBase + (c - 0x10000))
                    Converter::fail("an irregular four-byte code above U+FFFF");
                continue;
            }
            if (!cp.empty()) Converter::fail("code page 936 has a four-byte character");
            // A run grows only when both the character and the index follow on from its last pair.
            // U+0081 at index 1 extends a run that began with U+0080 at index 0.
            const bool extends = !fourByte.empty() && fourByte.back().first + fourByte.back().count == c &&
                                 fourByte.back().code + fourByte.back().count == index;
            if (extends)
                ++fourByte.back().count;
            else
                fourByte.push_back({c, index, 1});
        } else if (gb.size() == 2) {
            // Codes that CP936 gives the same character are left out, so the table holds only
            // differences.
            if (gb == cp) continue;
            const std::uint32_t code = bytesValue(gb);
            const bool extends = !twoByte.empty() && twoByte.back().first + twoByte.back().count == c &&
                                 twoByte.back().code + twoByte.back().count == code;
            if (extends)
                ++twoByte.back().count;
            else
                twoByte.push_back({c, code, 1});
        } else if (gb != cp) {
            Converter::fail("a one-byte code that differs");
        }
    }

    // Every two-byte code GB18030 reads otherwise than code page 936 must be one of the runs, and
    // every four-byte code must read back as the table says.
    const auto inTwoByte = [&](std::uint32_t code, char32_t& c) {
        for (const Run& run : twoByte) {
            const std::uint32_t lead = run.code >> 8;
            // A match also needs the code to share the lead byte of the run's first code.
            if (code >> 8 == lead && code >= run.code && code < run.code + run.count) {
                // For a run starting at character U+E000 and code 0xA2AB, the code 0xA2AD maps to
                // U+E002.
                c = run.first + (code - run.code);
                return true;
            }
        }
        return false;
    };
    // Walks every two-byte code: lead bytes 81 to FE, and trail bytes 40 to FE without 7F.
    for (std::uint32_t lead = 0x81; lead <= 0xFE; ++lead) {
        for (std::uint32_t trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string gb = fromGb18030(bytes);
            const std::string cp = fromCp936(bytes);
            char32_t c = 0;
            // A code inside a run must read back as that run's character. Any other code must read
            // the same in both converters, where both failing also counts as the same.
            if (inTwoByte((lead << 8) | trail, c)) {
                if (fromUtf32(gb) != c) Converter::fail("a two-byte code reads back otherwise");
            } else if (gb != cp) {
                Converter::fail("a two-byte code that differs is missing from the table");
            }
        }
    }
    // Each four-byte run is reread one code at a time through fourByteCode.
    for (const Run& run : fourByte) {
        for (std::uint32_t i = 0; i < run.count; ++i) {
            if (fromUtf32(fromGb18030(fourByteCode(run.code + i))) != run.first + i)
                Converter::fail("a four-byte code reads back otherwise");
        }
    }

    // The table goes to standard output, with comments for whoever reads the written file.
    std::printf("// What GB18030 holds beyond GBK as Windows converts it (code page 936). Written by\n"
                "// tools/gb18030/make-table from the GB18030 and CP936 converters of glibc's iconv.\n\n");
    std::printf("// Two-byte codes whose character differs from code page 936's or that it lacks: runs of\n"
                "// consecutive characters with consecutive codes.\n"
                "constexpr CodeRun twoByteRuns[] = {\n");
    for (const Run& run : twoByte)
        std::printf("    {0x%04X, 0x%04X, %u},\n", static_cast<unsigned>(run.first), run.code, run.count);
    std::printf(
        "};\n\n// Characters below U+10000 with four-byte codes: runs of consecutive characters whose codes\n"
        "// have consecutive positions, counted from 81 30 81 30.\n"
        "constexpr CodeRun fourByteRuns[] = {\n");
    for (const Run& run : fourByte)
        std::printf("    {0x%04X, %u, %u},\n", static_cast<unsigned>(run.first), run.code, run.count);
    std::printf("};\n\n// Characters GB18030 has no code for: runs of consecutive characters.\n"
                "constexpr CodeRun noCodeRuns[] = {\n");
    for (const Run& run : none)
        std::printf("    {0x%04X, 0, %u},\n", static_cast<unsigned>(run.first), run.count);
    std::printf("};\n");
    return 0;
}
