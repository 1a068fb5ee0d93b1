// A row's seven texts kept in one block: each comes back exactly, whatever their lengths, including
// texts too long for the block's short form and texts replaced from the block itself.

#include "ledger/Cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using lumo::ledger::Cells;
using lumo::ledger::Column;

namespace {

std::vector<std::string> textsOf(const Cells& cells)
{
    std::vector<std::string> texts;
    for (const std::string_view text : cells.texts())
        texts.emplace_back(text);
    return texts;
}

} // namespace

TEST(CellsTest, EveryTextComesBackWhole)
{
    const std::string longNote(70000, 'n'); // beyond what 16-bit ends can count
    const std::vector<std::vector<std::string>> cases = {
        {"", "", "", "", "", "", ""},
        {"2024-3-5", "\xd5\xc5\xc8\xfd", "\xd6\xa7\xb3\xf6", "1,234.50", "", "", "  "},
        {"", "", "", "", "", "", "a"},
        {"a", "", "", "", "", "", ""},
        {std::string(65535, 'x'), "", "", "", "", "", ""},                   // exactly the 16-bit mark
        {std::string(65534, 'x'), "", "", "", "", "", ""},                   // the largest short block
        {"2024-3-5", "p", "t", "1.00", "c", std::string(1, '\0'), longNote}, // a zero byte and a long note
    };
    for (const auto& texts : cases) {
        Cells::Texts views;
        for (std::size_t i = 0; i < views.size(); ++i)
            views[i] = texts[i];
        const Cells cells(views);
        EXPECT_EQ(textsOf(cells), texts);
        const Cells copy = cells;
        EXPECT_EQ(copy, cells);
        EXPECT_EQ(textsOf(copy), texts);
    }
    EXPECT_EQ(Cells()[Column::Note], "");
    EXPECT_EQ(Cells()[9], "") << "a column beyond the seven reads empty";
}

TEST(CellsTest, SettingOneTextKeepsTheOthers)
{
    Cells cells(Cells::Texts{"2024-3-5", "p", "t", "1.00", "c", "x", "note"});
    cells.set(Column::Person, cells[Column::Note]); // the new text lies in the old block
    cells.set(Column::Note, std::string(70000, 'n'));
    cells.set(Column::Date, "");
    EXPECT_EQ(textsOf(cells),
              (std::vector<std::string>{"", "note", "t", "1.00", "c", "x", std::string(70000, 'n')}));
    cells.set(Column::Note, "short again");
    EXPECT_EQ(cells[Column::Note], "short again");
    EXPECT_EQ(cells[Column::Counterparty], "x");
}
