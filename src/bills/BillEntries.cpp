#include "bills/BillEntries.h"

#include "store/OleDate.h"

#include <charconv>
#include <cmath>

namespace lumo::bills {

namespace {

using namespace std::string_view_literals;

// The header names of each field, in the order of BillField.
const std::array<std::vector<std::string_view>, kBillFields> kHeaderNames = {{
    {"交易时间"sv, "交易创建时间"sv, "付款时间"sv, "记账时间"sv, "日期"sv, "时间"sv},
    {"收/支"sv, "收支"sv, "收支类型"sv},
    {"金额"sv, "金额(元)"sv, "金额（元）"sv, "交易金额"sv},
    {"交易对方"sv, "对方"sv, "对方名称"sv},
    {"商品"sv, "商品说明"sv, "商品名称"sv, "备注"sv, "说明"sv},
    {"交易分类"sv, "分类"sv},
    {"交易状态"sv, "当前状态"sv, "状态"sv},
    {"交易单号"sv, "交易订单号"sv, "交易号"sv},
}};

// Statuses that mean no money moved (yet), or that it went back.
constexpr std::array<std::string_view, 7> kNotCompleted = {"退款"sv,   "关闭"sv, "失败"sv,  "撤销"sv,
                                                           "未支付"sv, "等待"sv, "处理中"sv};

void removeAll(std::string& text, std::string_view part)
{
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

std::optional<int> number(std::string_view& text, std::size_t most)
{
    int value = 0;
    std::size_t digits = 0;
    while (digits < text.size() && digits < most && text[digits] >= '0' && text[digits] <= '9')
        value = value * 10 + (text[digits++] - '0');
    if (digits == 0) return std::nullopt;
    text.remove_prefix(digits);
    return value;
}

bool skipSeparator(std::string_view& text)
{
    for (const std::string_view separator : {"-"sv, "/"sv, "."sv, "年"sv, "月"sv})
        if (text.starts_with(separator)) {
            text.remove_prefix(separator.size());
            return true;
        }
    return false;
}

const std::string& cellOf(const std::vector<std::string>& row, const std::optional<std::size_t>& column)
{
    static const std::string empty;
    return column && *column < row.size() ? row[*column] : empty;
}

} // namespace

std::optional<BillLayout> findLayout(const BillTable& table)
{
    for (std::size_t r = 0; r < table.size() && r < kMostPreambleRows; ++r) {
        BillLayout layout;
        layout.headerRow = r;
        for (std::size_t c = 0; c < table[r].size(); ++c)
            for (std::size_t f = 0; f < kBillFields; ++f)
                for (const std::string_view name : kHeaderNames[f])
                    if (table[r][c] == name && !layout.columns[f]) layout.columns[f] = c;
        if (layout.column(BillField::Time) && layout.column(BillField::Amount)) return layout;
    }
    return std::nullopt;
}

std::optional<double> billAmount(std::string_view cell)
{
    std::string text(cell);
    for (const std::string_view part : {"¥"sv, "￥"sv, ","sv, "元"sv, " "sv})
        removeAll(text, part);
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> billDay(std::string_view cell)
{
    const std::optional<int> year = number(cell, 4);
    if (!year || !skipSeparator(cell)) return std::nullopt;
    const std::optional<int> month = number(cell, 2);
    if (!month || !skipSeparator(cell)) return std::nullopt;
    const std::optional<int> day = number(cell, 2);
    if (!day || *year < 100) return std::nullopt;
    // What follows the day is its "日" or the time of day, which is dropped.
    if (!cell.empty() && !cell.starts_with("日") && cell.front() != ' ' && cell.front() != 'T')
        return std::nullopt;
    const store::ole::CivilDateTime back = store::ole::dateOf(store::ole::fromCivil(*year, *month, *day));
    if (back.year != *year || back.month != *month || back.day != *day) return std::nullopt;
    return store::ole::fromCivil(*year, *month, *day);
}

std::vector<BillEntry> billEntries(const BillTable& table, const BillLayout& layout)
{
    std::vector<BillEntry> entries;
    for (std::size_t r = layout.headerRow + 1; r < table.size(); ++r) {
        const std::vector<std::string>& row = table[r];
        const std::string& time = cellOf(row, layout.column(BillField::Time));
        // Blank lines and the footer lines some bills end with have no time at all.
        if (time.empty() || time.starts_with("-")) continue;
        BillEntry entry;
        entry.line = r + 1;
        entry.counterparty = cellOf(row, layout.column(BillField::Counterparty));
        entry.goods = cellOf(row, layout.column(BillField::Goods));
        entry.category = cellOf(row, layout.column(BillField::Category));
        entry.number = cellOf(row, layout.column(BillField::Number));
        const std::optional<double> day = billDay(time);
        const std::optional<double> amount = billAmount(cellOf(row, layout.column(BillField::Amount)));
        const std::string& status = cellOf(row, layout.column(BillField::Status));
        if (!day) {
            entry.skipped = "日期无法识别";
        } else if (!amount || *amount == 0) {
            entry.skipped = "金额无法识别";
        } else {
            entry.date = *day;
            entry.amount = std::fabs(*amount);
            if (layout.column(BillField::Direction)) {
                const std::string& direction = cellOf(row, layout.column(BillField::Direction));
                if (direction == "收入")
                    entry.income = true;
                else if (direction != "支出")
                    entry.skipped = "不计收支";
            } else {
                entry.income = *amount > 0;
            }
            for (const std::string_view word : kNotCompleted)
                if (entry.skipped.empty() && status.find(word) != std::string::npos)
                    entry.skipped = "交易未完成或已退款";
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace lumo::bills
