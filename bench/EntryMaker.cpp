#include "EntryMaker.h"

#include "store/OleDate.h"
#include "text/GbkCodec.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace lumo::bench {
namespace {

std::vector<std::string> gbkList(std::initializer_list<const char*> utf8)
{
    std::vector<std::string> out;
    for (const char* s : utf8)
        out.push_back(text::gbk(s));
    return out;
}

double cents(double amount)
{
    return std::round(amount * 100.0) / 100.0;
}

// Long notes stay below the 512-byte width of the note field, so nothing is cut when stored.
constexpr std::size_t kLongNoteMax = 480;

} // namespace

EntryMaker::EntryMaker()
    : m_rng(20240601), m_people(gbkList({"张伟", "王芳", "李娜", "刘洋", "陈静"})),
      m_expenseCategories(gbkList({"餐饮", "交通", "日用品", "房租水电", "医疗保健", "教育培训", "娱乐休闲",
                                   "通讯网络", "服饰鞋帽", "人情往来", "家用电器", "宠物"})),
      m_incomeCategories(gbkList({"工资", "奖金", "理财收益", "兼职", "报销", "红包"})),
      m_counterparties(gbkList({"永辉超市", "美团外卖", "滴滴出行", "中国移动", "国家电网", "房东王先生",
                                "社区医院", "京东商城", "淘宝", "新华书店", "万达影城", "加油站", "菜市场",
                                "小区物业", "自来水公司"})),
      m_employers(gbkList({"公司财务部", "招商银行", "支付宝余额宝", "朋友", "父母"})),
      m_shortNotes(gbkList({"早餐",     "午饭",           "和同事聚餐",     "加油",       "地铁月卡充值",
                            "孩子学费", "给父母的生活费", "网购日用品",     "周末看电影", "电费",
                            "水费",     "燃气费",         "宽带续费一年",   "体检",       "买菜",
                            "生日礼物", "打车回家",       "Costco会员年费", "三月工资",   "年终奖"})),
      m_noteParts(
          gbkList({"这次是家里老人住院的费用，", "其中一部分可以由医保报销，", "剩余部分先用信用卡垫付，",
                   "下个月工资到账以后再还款，", "另外顺便买了一些营养品和水果，", "发票已经交给单位财务，",
                   "等审核通过以后再补记一笔收入。", "装修期间的材料费和人工费合在一起记账，",
                   "具体明细见手机里的照片和聊天记录，", "年底需要和家里人一起对一次账。"})),
      m_expense(text::gbk("支出")), m_income(text::gbk("收入"))
{
}

const std::string& EntryMaker::pick(const std::vector<std::string>& list)
{
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(m_rng)];
}

std::string EntryMaker::longNote()
{
    std::string note;
    const std::size_t target = std::uniform_int_distribution<std::size_t>(200, kLongNoteMax)(m_rng);
    while (true) {
        const std::string& part = pick(m_noteParts);
        if (note.size() + part.size() > target) break;
        note += part;
    }
    return note;
}

std::vector<store::Value> EntryMaker::make(std::int64_t index, std::int64_t total, EntryTotals& totals)
{
    const double first = store::ole::fromCivil(2018, 1, 1);
    const double span = store::ole::fromCivil(2025, 1, 1) - first;
    const double day = first + std::floor(span * static_cast<double>(index) / static_cast<double>(total));
    const int second = std::uniform_int_distribution<int>(7 * 3600, 23 * 3600 - 1)(m_rng);
    const double when = day + second / 86400.0;

    const bool income = std::uniform_int_distribution<int>(0, 99)(m_rng) < 18;
    double amount = 0;
    std::string category;
    std::string counterparty;
    if (income) {
        amount = cents(std::uniform_real_distribution<double>(50.0, 18000.0)(m_rng));
        category = pick(m_incomeCategories);
        counterparty = pick(m_employers);
    } else {
        amount = cents(std::clamp(std::lognormal_distribution<double>(3.5, 1.1)(m_rng), 1.0, 30000.0));
        category = pick(m_expenseCategories);
        counterparty = pick(m_counterparties);
    }

    std::string note;
    const int kind = std::uniform_int_distribution<int>(0, 99)(m_rng);
    if (kind >= 45 && kind < 92)
        note = pick(m_shortNotes);
    else if (kind >= 92)
        note = longNote();

    const std::string& person = pick(m_people);
    const std::string& type = income ? m_income : m_expense;

    ++totals.records;
    totals.numbers += when;
    totals.numbers += amount;
    totals.textBytes += person.size() + type.size() + category.size() + counterparty.size() + note.size();
    if (!income) totals.expense += amount;

    return {store::Value(store::DateTime{when}),
            store::Value(person),
            store::Value(type),
            store::Value(amount),
            store::Value(category),
            store::Value(counterparty),
            store::Value(note)};
}

std::vector<store::Value> EntryMaker::typicalEntry()
{
    const double when = store::ole::fromCivil({2025, 3, 15, 12, 30, 0});
    return {store::Value(store::DateTime{when}), store::Value(text::gbk("张伟")),
            store::Value(text::gbk("支出")),     store::Value(36.5),
            store::Value(text::gbk("餐饮")),     store::Value(text::gbk("美团外卖")),
            store::Value(text::gbk("午饭"))};
}

} // namespace lumo::bench
