#pragma once

#include "stats/Report.h"

#include <filesystem>
#include <string>

namespace lumo::output {

// Writes an analysis report into an .xlsx workbook: a sheet for each view (by category, by
// counterparty, by person) and one for the monthly trend, each titled with the period, the
// previous period and the person. Amounts, shares, counts and changes are numbers (shares and
// changes as percentages), a change that has no value is "—"; the category sheet carries a native
// doughnut chart of each flow's shares. False with the reason (Chinese) in `error`.
bool writeReportWorkbook(const stats::Report& report, const std::filesystem::path& path, std::string& error);

} // namespace lumo::output
