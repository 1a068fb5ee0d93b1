#pragma once

// Bills of the two common payment apps, made by the tests themselves: the preamble lines each app
// writes above its header, the header in the app's own column names, and one line per transaction.
// Texts are UTF-8; a test that wants the GB18030 variant converts the whole text.

#include <string>
#include <vector>

namespace lumo::test {

struct BillLine
{
    std::string time;         // "2024-05-03 12:30:01"
    std::string counterparty; // "楼下面馆"
    std::string goods;        // "牛肉面"
    std::string direction;    // "支出", "收入", "/" or "不计收支"
    std::string amount;       // as the bill writes it: "25.00"; the first app adds "¥"
    std::string status;       // "支付成功", "已全额退款", "交易成功", "交易关闭" ...
    std::string number;       // the transaction number
    std::string category;     // only the second app has one
};

// A quoted CSV field: the apps quote fields that hold a comma.
inline std::string billField(const std::string& text)
{
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The first app's layout: a preamble of 16 lines, amounts with "¥", numbers padded with a tab.
inline std::string firstAppBill(const std::vector<BillLine>& lines)
{
    std::string out =
        "微信支付账单明细\n微信昵称：[家]\n起始时间：[2024-05-01 00:00:00] 终止时间：[2024-05-31 "
        "23:59:59]\n导出类型：[全部]\n导出时间：[2024-06-01 09:00:00]\n\n共" +
        std::to_string(lines.size()) +
        "笔记录\n收入：0笔 0.00元\n支出：0笔 0.00元\n中性交易：0笔 0.00元\n注：\n1. "
        "充值/提现/理财通购买/零钱通存取/信用卡还款等交易，将计入中性交易\n2. "
        "本明细仅展示当前账单中的交易\n\n----------------------微信支付账单明细列表--------------------"
        "\n交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n";
    for (const BillLine& l : lines)
        out += l.time + ",商户消费," + billField(l.counterparty) + "," + billField(l.goods) + "," +
               l.direction + "," + billField("¥" + l.amount) + ",零钱," + l.status + "," + l.number + "\t,M" +
               l.number + "\t,/\n";
    return out;
}

// The second app's layout: its own preamble and names, the category of each transaction, and the
// merchant's order number and the counterparty's account beside the ones to take.
inline std::string secondAppBill(const std::vector<BillLine>& lines)
{
    std::string out =
        "------------------------------------------------------------------------------------\n"
        "导出信息：\n姓名：家\n支付宝账户：home@example.com\n起始时间：[2024-05-01 00:00:00]    "
        "终止时间：[2024-06-01 00:00:00]\n导出交易类型：[全部]\n共" +
        std::to_string(lines.size()) +
        "笔记录\n特别提示：\n1.本回单内容可表明支付宝受理了交易\n"
        "------------------------支付宝支付科技有限公司  电子客户回单------------------------\n"
        "交易时间,交易分类,交易对方,对方账号,商品说明,收/支,金额,收/付款方式,交易状态,交易订单号,"
        "商家订单号,备注,\n";
    for (const BillLine& l : lines)
        out += l.time + "," + l.category + "," + billField(l.counterparty) + ",acc***," + billField(l.goods) +
               "," + l.direction + "," + billField(l.amount) + ",余额," + l.status + "," + l.number + "\t,S" +
               l.number + "\t,,\n";
    return out;
}

} // namespace lumo::test
