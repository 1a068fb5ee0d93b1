#include "bills/BillPreset.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lumo::bills {

namespace {

using namespace std::string_view_literals;

struct PresetColumns
{
    std::string_view name;
    // Every one of these headers must be in the row, and each gives its field's column.
    std::array<std::pair<BillField, std::string_view>, 8> columns;
};

constexpr std::array kPresets = {
    PresetColumns{"微信支付账单",
                  {{{BillField::Time, "交易时间"sv},
                    {BillField::Direction, "收/支"sv},
                    {BillField::Amount, "金额(元)"sv},
                    {BillField::Counterparty, "交易对方"sv},
                    {BillField::Goods, "商品"sv},
                    {BillField::Category, ""sv}, // this bill has no category
                    {BillField::Status, "当前状态"sv},
                    {BillField::Number, "交易单号"sv}}}},
    PresetColumns{"支付宝账单",
                  {{{BillField::Time, "交易时间"sv},
                    {BillField::Direction, "收/支"sv},
                    {BillField::Amount, "金额"sv},
                    {BillField::Counterparty, "交易对方"sv},
                    {BillField::Goods, "商品说明"sv},
                    {BillField::Category, "交易分类"sv},
                    {BillField::Status, "交易状态"sv},
                    {BillField::Number, "交易订单号"sv}}}},
};

std::optional<BillLayout> presetLayout(const PresetColumns& preset, const std::vector<std::string>& row,
                                       std::size_t rowIndex)
{
    BillLayout layout;
    layout.headerRow = rowIndex;
    for (const auto& [field, header] : preset.columns) {
        if (header.empty()) continue;
        const auto at = std::find(row.begin(), row.end(), header);
        if (at == row.end()) return std::nullopt;
        layout.columns[static_cast<std::size_t>(field)] = static_cast<std::size_t>(at - row.begin());
    }
    return layout;
}

} // namespace

std::optional<BillPreset> findPreset(const BillTable& table)
{
    for (std::size_t r = 0; r < table.size() && r < kMostPreambleRows; ++r)
        for (const PresetColumns& preset : kPresets)
            if (const std::optional<BillLayout> layout = presetLayout(preset, table[r], r))
                return BillPreset{preset.name, *layout};
    return std::nullopt;
}

std::optional<BillLayout> detectLayout(const BillTable& table, std::string_view* presetName)
{
    if (presetName) *presetName = {};
    if (const std::optional<BillPreset> preset = findPreset(table)) {
        if (presetName) *presetName = preset->name;
        return preset->layout;
    }
    return findLayout(table);
}

} // namespace lumo::bills
