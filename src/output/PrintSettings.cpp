/*
 * Reads the stored print fields as usable values: the paper table's size for the paper index, a
 * scale rule for the scale code, and a copy of the settings with each ranged field brought into
 * range.
 */
#include "output/PrintSettings.h"

#include <algorithm>

namespace lumo::output {

std::optional<PaperSize> PrintSettings::paperSize() const
{
    if (paper <= 0 || paper >= static_cast<std::int32_t>(kPapers.size())) return std::nullopt;
    return kPapers[static_cast<std::size_t>(paper)].size;
}

Scale PrintSettings::scaleRule() const
{
    if (scale == -1) return {Scale::Kind::FitWidth, 100};
    if (scale == -2) return {Scale::Kind::ShrinkOnly, 100};
    if (scale <= 0) return {Scale::Kind::Percent, 100};
    return {Scale::Kind::Percent, std::clamp(scale, 20, 1000)};
}

PrintSettings PrintSettings::clamped() const
{
    // A copy, so the stored fields keep the values as they were set.
    PrintSettings s = *this;
    s.printOption = std::clamp(printOption, 0, 6);
    for (std::int32_t& o : s.printOptions)
        o = std::max(o, 0);
    for (std::int32_t& m : s.modes)
        m = std::clamp(m, 0, 2);
    s.count = std::max(count, 1);
    s.option = std::max(option, 0);
    s.rowsPerPage = std::max(rowsPerPage, 0);
    return s;
}

} // namespace lumo::output
