#pragma once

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

} // namespace lumo::app
