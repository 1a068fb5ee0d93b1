#include "app/EntryEditor.h"

#include "data/DataFiles.h"
#include "data/Schema.h"
#include "data/UseFile.h"
#include "ledger/AmountText.h"
#include "ledger/EntryRecord.h"
#include "store/ErrorCode.h"
#include "store/OleDate.h"
#include "text/GbkCodec.h"
#include "text/GbkText.h"

#include <algorithm>
#include <limits>

namespace lumo::app {

using data::DataFile;

namespace {

// An amount must be more than this; 0 and negative amounts are refused alike.
constexpr double kSmallestAmount = 0.0000001;
// And less than this: then every amount shows in plain digits with two decimals, and so do the
// totals of many of them.
constexpr double kAmountLimit = 100'000'000'000.0;

std::string trimmed(std::string_view s)
{
    return std::string(text::trimBlanks(s));
}

} // namespace

bool EntryEditor::openLookups(Lookups* out)
{
    *out = {};
    // The people are only read: the party file is closed again at once.
    {
        const data::UseFile party(m_store, m_runDir, DataFile::Party);
        if (party) {
            out->people = data::textColumn(m_store, DataFile::Party, data::field::partyName());
            m_store.close(data::selectName(DataFile::Party));
        }
    }
    if (!m_categoryOpen) {
        m_categoryOpen = openLookupFile(DataFile::Category);
        m_categoryError = m_categoryOpen ? 0 : m_store.lastError();
    }
    if (m_categoryOpen) {
        const data::UseFile category(m_store, DataFile::Category);
        out->categories = data::textColumn(m_store, DataFile::Category, data::field::category());
        m_categoryWidth = widthOf(data::field::category());
    }
    if (!m_counterpartyOpen) {
        m_counterpartyOpen = openLookupFile(DataFile::Counterparty);
        m_counterpartyError = m_counterpartyOpen ? 0 : m_store.lastError();
    }
    if (m_counterpartyOpen) {
        const data::UseFile counterparty(m_store, DataFile::Counterparty);
        out->counterparties = data::textColumn(m_store, DataFile::Counterparty, data::field::counterparty());
        m_counterpartyWidth = widthOf(data::field::counterparty());
    }
    return m_categoryOpen && m_counterpartyOpen;
}

bool EntryEditor::openLookupFile(DataFile file)
{
    // The main window makes both files at start-up; one deleted since is made again, empty.
    if (!data::createIfMissing(m_store, m_runDir, file)) return false;
    const data::UseFile opened(m_store, m_runDir, file);
    return opened.ok();
}

void EntryEditor::closeLookups()
{
    // Only files this editor opened are closed, so that no other window loses them. Neither is
    // ever left current, so the current file stays as it is.
    if (m_categoryOpen) m_store.close(data::selectName(DataFile::Category));
    if (m_counterpartyOpen) m_store.close(data::selectName(DataFile::Counterparty));
    m_categoryOpen = m_counterpartyOpen = false;
    m_categoryWidth = m_counterpartyWidth = 0;
}

std::optional<std::string> EntryEditor::keepLookupValue(DataFile file, bool open, int openError,
                                                        std::size_t width, const std::string& field,
                                                        const std::string& value,
                                                        std::vector<std::string>* notKept)
{
    if (value.empty()) return std::nullopt;
    // The store would cut it, and the cut name would never be found again.
    if (open && width > 0 && value.size() > width) return std::nullopt;
    int error = openError;
    // Without the file selected, the search and the add would work on whatever file is current.
    if (open) {
        const data::UseFile lookup(m_store, file);
        if (lookup) {
            m_store.goFirst();
            if (m_patient.find([&] { return m_store.readField(field).text() == value; })) return std::nullopt;
            if (m_patient.addRecord({value})) return value;
        }
        error = m_store.lastError();
    }
    const std::string path = data::dataFilePath(m_runDir, file);
    const std::string name = path.substr(path.find_last_of('/') + 1);
    notKept->push_back((file == DataFile::Category ? "事项分类 “" : "收支对象 “") + text::gbkToUtf8(value) +
                       "” 没有记入 " + name + ": " + std::string(store::errorMessage(error)));
    return std::nullopt;
}

EntryEditor::NewLookups EntryEditor::storeLookups(const std::string& category,
                                                  const std::string& counterparty)
{
    NewLookups added;
    added.category = keepLookupValue(DataFile::Category, m_categoryOpen, m_categoryError, m_categoryWidth,
                                     data::field::category(), category, &added.notKept);
    added.counterparty =
        keepLookupValue(DataFile::Counterparty, m_counterpartyOpen, m_counterpartyError, m_counterpartyWidth,
                        data::field::counterparty(), counterparty, &added.notKept);
    return added;
}

void EntryEditor::reportNotKept(const NewLookups& added)
{
    if (added.notKept.empty()) return;
    std::string text;
    for (const std::string& line : added.notKept)
        text += line + "\n";
    m_prompter.error(text + "记录已经保存, 以上名称下次需要重新输入。", "警告");
}

std::vector<store::Value> EntryEditor::entryValues(const EntryForm& form) const
{
    // Only the calendar day of the picker is stored, at 00:00:00.
    const store::ole::CivilDateTime day = store::ole::dateOf(form.date);
    return {store::DateTime{store::ole::fromCivil(day.year, day.month, day.day)},
            form.person,
            form.type,
            ledger::amountOfText(form.amountText),
            trimmed(form.category),
            trimmed(form.counterparty),
            form.note};
}

ledger::EntryRow EntryEditor::rowOf(std::int32_t id)
{
    // Read under one lock from the record that carries the id: another user's delete between the
    // write and this read moves records, and must not hand the list another entry's row.
    ledger::EntryRow row;
    const auto fields = ledger::EntryFields::of(*m_store.current());
    if (!fields) return row;
    m_patient.readRecordWithId(id, [&](const store::RecordView& r) {
        row = ledger::entryRow(r, *fields, static_cast<std::int32_t>(r.index() + 1));
        return true;
    });
    return row;
}

std::size_t EntryEditor::widthOf(const std::string& field) const
{
    const store::RecordFile* file = m_store.current();
    const int index = file ? file->fieldIndex(field) : -1;
    if (index < 0) return std::numeric_limits<std::size_t>::max();
    const auto& info = file->fields()[static_cast<std::size_t>(index)];
    return info.type == store::FieldType::Text && info.width > 0 ? static_cast<std::size_t>(info.width)
                                                                 : std::numeric_limits<std::size_t>::max();
}

std::optional<EntryEditor::Refusal>
EntryEditor::checkAmount(const std::string& amountText, std::optional<double> stored, const char* emptyText)
{
    if (amountText.empty()) return Refusal{emptyText, false, Focus::Amount};
    // The check reads the text with its "," left in, so "1,234.50" counts as 1: it still passes.
    if (!((stored ? *stored : ledger::numberValue(amountText)) > kSmallestAmount))
        return Refusal{"金额不能小于0, 请重新输入! ", true, Focus::Amount};
    // The limit counts the whole amount; an overflow ("1e309") is infinite and refused here too.
    if (!((stored ? *stored : ledger::amountOfText(amountText)) < kAmountLimit))
        return Refusal{"金额必须小于1000亿, 请重新输入! ", true, Focus::Amount};
    return std::nullopt;
}

std::optional<EntryEditor::Refusal> EntryEditor::checkLengths(const EntryForm& form,
                                                              const ledger::EntryRow* row)
{
    // Without the entry file there is nothing to measure against; the write fails and says so.
    const data::UseFile entry(m_store, DataFile::Entry);
    if (!entry) return std::nullopt;
    const auto tooLong = [](const char* what, std::size_t width, Focus focus) {
        return Refusal{std::string(what) + "不能超过" + std::to_string(width) + "个字节(" +
                           std::to_string(width / 2) + "个汉字)! ",
                       false, focus};
    };
    // A new name must fit its lookup file too, so that it is offered whole from then on.
    const auto nameWidth = [&](const std::string& field, std::size_t lookupWidth, const std::string& name,
                               ledger::Column column) {
        const std::size_t width = widthOf(field);
        const bool unchanged = row && name == trimmed(row->cell(column));
        return lookupWidth > 0 && !unchanged ? std::min(width, lookupWidth) : width;
    };
    const std::string category = trimmed(form.category);
    const std::size_t categoryWidth =
        nameWidth(data::field::category(), m_categoryWidth, category, ledger::Column::Category);
    if (category.size() > categoryWidth) return tooLong("事项分类", categoryWidth, Focus::None);
    const std::string counterparty = trimmed(form.counterparty);
    const std::size_t counterpartyWidth = nameWidth(data::field::counterparty(), m_counterpartyWidth,
                                                    counterparty, ledger::Column::Counterparty);
    if (counterparty.size() > counterpartyWidth) return tooLong("收支对象", counterpartyWidth, Focus::None);
    const std::size_t noteWidth = widthOf(data::field::note());
    if (form.note.size() > noteWidth) return tooLong("备注", noteWidth, Focus::Note);
    return std::nullopt;
}

std::optional<EntryEditor::AddResult> EntryEditor::add(const EntryForm& form)
{
    const auto refuse = [&](const Refusal& r) {
        if (r.error)
            m_prompter.error(r.text, "错误");
        else
            m_prompter.inform(r.text, "提示");
        return std::nullopt;
    };
    if (const auto r = checkAmount(form.amountText, std::nullopt, "请输入金额!")) return refuse(*r);
    if (text::trimBlanks(form.category).empty()) return refuse({"事项分类不能为空!"});
    if (form.note.empty()) return refuse({"请输入备注信息!"});
    if (const auto r = checkLengths(form, nullptr)) return refuse(*r);

    AddResult result;
    result.added = storeLookups(trimmed(form.category), trimmed(form.counterparty));
    // Writing while another file is current would put the entry into that file.
    const data::UseFile entry(m_store, DataFile::Entry);
    std::vector<store::Value> values = entryValues(form);
    if (!entry || !m_patient.addRecord(values)) {
        m_prompter.error("添加失败", "错误");
        return std::nullopt;
    }
    const std::int32_t id = m_store.current()->lastAddedId();
    if (m_history) m_history->recordAdded("添加 1 条记录", {id}, {std::move(values)});
    result.row = rowOf(id);
    result.recordNumber = result.row.rowData;
    reportNotKept(result.added);
    return result;
}

EntryEditor::ModifyResult EntryEditor::modify(const EntryForm& form, const ledger::EntryRow& row)
{
    ModifyResult result;
    const auto refuse = [&](const Refusal& r) {
        m_prompter.show(r.text, r.error ? "错误" : "提示",
                        r.error ? data::MessageIcon::Error : data::MessageIcon::Information,
                        data::MessageButtons::Ok);
        result.focus = r.focus;
        return result;
    };
    // An amount left as the row shows it keeps the stored number, so that number is checked.
    const bool amountKept = form.amountText == formOf(row).amountText;
    if (const auto r = checkAmount(form.amountText, amountKept ? std::optional(row.amount) : std::nullopt,
                                   "金额不能为空! "))
        return refuse(*r);
    if (text::trimBlanks(form.category).empty()) return refuse({"事项分类不能为空! "});
    if (form.note.empty()) return refuse({"备注不能为空! ", false, Focus::Note});
    if (const auto r = checkLengths(form, &row)) return refuse(*r);

    result.added = storeLookups(trimmed(form.category), trimmed(form.counterparty));
    // The row's record number is where the entry is looked for first; the id decides.
    bool written = false;
    std::vector<store::Value> before;
    const data::UseFile entry(m_store, DataFile::Entry);
    if (entry) {
        if (row.rowData >= 1 && row.rowData <= m_patient.recordCount()) m_patient.goTo(row.rowData);
        std::vector<store::Value> values = entryValues(form);
        // An amount left as the row shows it keeps the stored number: the text has two decimals,
        // the number may have more, and writing the text back would round the entry.
        if (amountKept) values[3] = store::Value();
        written = m_patient.modifyRecordWithId(row.recordId, values, nullptr, &before);
        if (written && m_history)
            m_history->recordModified(row.recordId, std::move(before), std::move(values));
    }
    if (!written && m_store.lastError() == store::err::NoCurrentRecord) {
        m_prompter.error("该记录已被修改或删除，请刷新后重试", "错误");
        result.gone = true;
        return result;
    }
    if (!written) {
        m_prompter.error("修改记录失败! ", "错误");
        return result;
    }
    m_prompter.inform("修改记录成功! ", "提示");
    reportNotKept(result.added);
    result.written = true;
    result.row = rowOf(row.recordId);
    return result;
}

int EntryEditor::personIndex(std::vector<std::string>& people, const std::string& rowPerson)
{
    const auto equal = std::find(people.begin(), people.end(), rowPerson);
    if (equal != people.end()) return static_cast<int>(equal - people.begin());
    people.push_back(rowPerson);
    return static_cast<int>(people.size()) - 1;
}

} // namespace lumo::app
