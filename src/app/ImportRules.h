#pragma once

#include "bills/ImportPlan.h"

#include <string>
#include <vector>

namespace lumo::app {

// The category rules of bill imports ("counterparty contains X → category Y"), kept in a text file
// of the data folder: one rule a line, the text and the category separated by a tab, in UTF-8.
std::string importRulesPath(const std::string& runDir);

// The rules kept; none when there is no file yet. Lines without a tab, or with an empty side, are
// passed over.
std::vector<bills::CategoryRule> loadImportRules(const std::string& runDir);

// Writes the rules in place of the kept ones: to a temporary file that then takes the file's
// name, so a crash leaves the old rules or the new ones. False with the reason (UTF-8) when the
// file could not be written.
bool saveImportRules(const std::string& runDir, const std::vector<bills::CategoryRule>& rules,
                     std::string* error);

} // namespace lumo::app
