#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumo::output {

// A paper size in 0.1 mm, portrait (width <= height for every paper of the table but Ledger).
struct PaperSize
{
    int width = 0;
    int height = 0;

    bool operator==(const PaperSize&) const = default;
};

// The page used when no printer says otherwise: A4 portrait.
inline constexpr PaperSize kDefaultPaper{2100, 2970};

// One entry of the paper table: its name and the Windows paper code it stands for.
struct Paper
{
    std::string_view name;
    int windowsCode = 0;
    PaperSize size;
};

// The paper table, indexed by the paper field: 0 is the printer's default (no size of its own).
inline constexpr std::array<Paper, 17> kPapers = {{
    {"打印机默认", 0, {0, 0}},
    {"A3", 8, {2970, 4200}},
    {"A4", 9, {2100, 2970}},
    {"A5", 11, {1480, 2100}},
    {"B4", 12, {2570, 3640}},
    {"B5", 13, {1820, 2570}},
    {"Quarto", 15, {2150, 2750}},
    {"16K", 93, {1460, 2150}},
    {"32K", 94, {970, 1510}},
    {"Letter", 1, {2159, 2794}},
    {"Legal", 5, {2159, 3556}},
    {"Executive", 7, {1842, 2667}},
    {"Statement", 6, {1397, 2159}},
    {"Tabloid", 3, {2794, 4318}},
    {"Note", 18, {2159, 2794}},
    {"Ledger", 4, {4318, 2794}},
    {"Folio", 14, {2159, 3302}},
}};

// How the table is scaled onto the page.
struct Scale
{
    enum class Kind
    {
        Percent,   // `percent` of the natural size
        FitWidth,  // the table's width fills the page's width
        ShrinkOnly // shrunk to the page's width when wider, otherwise natural size
    };
    Kind kind = Kind::Percent;
    int percent = 100;
};

// The print settings the program keeps for the whole run: nineteen fields, eighteen 32-bit
// integers and one text. Fields are stored as set; readers take them through the accessors below,
// which bring them into their ranges.
struct PrintSettings
{
    std::int32_t paper = 0;       // index into kPapers; 1000 or more: custom paper code + 999
    std::int32_t orientation = 0; // 1 landscape, anything else portrait
    std::int32_t leftMargin = 230;
    std::int32_t topMargin = 230;
    std::int32_t rightMargin = 230;
    std::int32_t bottomMargin = 230;
    std::int32_t printOption = 0; // 0 to 6
    std::array<std::int32_t, 2> printOptions{1, 1};
    std::int32_t flag = 0;
    std::string text;
    std::array<std::int32_t, 2> flags{0, 0};
    std::array<std::int32_t, 2> modes{0, 0}; // 0 to 2
    std::int32_t count = 1;                  // at least 1
    std::int32_t option = 0;                 // 0 or more
    std::int32_t rowsPerPage = 0;            // 0: as many rows as the page height holds
    std::int32_t scale = 0;                  // see scaleRule()

    bool operator==(const PrintSettings&) const = default;

    bool landscape() const { return orientation == 1; }
    // The paper as the table names it, or nothing for the printer's default (index 0, a custom
    // paper code, or an index the table does not have).
    std::optional<PaperSize> paperSize() const;
    // 0 is 100 %, 1 to 19 are 20 %, above 1000 is 1000 %; -1 fits the width, -2 shrinks only;
    // any other negative value is 100 %.
    Scale scaleRule() const;
    // The fields with a range, clamped into it.
    PrintSettings clamped() const;
};

} // namespace lumo::output
