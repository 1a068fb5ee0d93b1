#pragma once

#include "ledger/EntryRow.h"

#include <string>

namespace lumo::app {

// What the add and modify windows hold when their button is pressed. Texts are GBK, exactly as the
// controls show them; nothing is trimmed yet.
struct EntryForm
{
    double date = 0;          // the day count of the date picker; only its date part is stored
    std::string person;       // the selected person, empty when none is selected
    std::string type;         // the selected type text
    std::string amountText;   // the amount box as typed or tidied ("1,234.50")
    std::string category;     // the category combo's text
    std::string counterparty; // the counterparty combo's text, may be empty
    std::string note;         // the note, blanks included
};

// The form the modify window opens with for a row: the entry's stored date and amount, its stored
// texts. The amount box shows the amount grouped with two decimals.
EntryForm formOf(const ledger::EntryRow& row);

} // namespace lumo::app
