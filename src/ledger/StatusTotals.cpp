#include "ledger/StatusTotals.h"

#include "data/Patience.h"
#include "data/UseFile.h"
#include "ledger/AmountText.h"
#include "ledger/EntryRecord.h"
#include "text/GbkCodec.h"

namespace lumo::ledger {

StatusTotals StatusTotals::of(store::RecordStore& store, data::DataFile file)
{
    StatusTotals result;
    const data::UseFile use(store, file);
    const auto fields = use ? EntryFields::of(*store.current()) : std::nullopt;
    if (!fields) return result;
    data::PatientStore(store).scan([&](const store::RecordView& r) {
        ++result.count;
        result.totals.count(r.field(fields->type).text(), r.field(fields->amount).toDouble());
        return true;
    });
    return result;
}

std::array<std::string, 5> StatusTotals::texts(const std::string& account) const
{
    return {"登录用户:" + text::gbkToUtf8(account), "总计条数:" + std::to_string(count),
            "收入总额:" + totalText(totals.income()), "支出总额:" + totalText(totals.expense()),
            "剩余总额:" + totalText(totals.balance())};
}

} // namespace lumo::ledger
