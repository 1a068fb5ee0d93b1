#include "ui/EntryTableModel.h"

#include <algorithm>

namespace lumo::ui {

namespace {

const char* const kHeadings[EntryTableModel::kColumns] = {"发生日期", "姓名",     "类别", "金额 ",
                                                          "事项分类", "收支对象", "备注"};
const Qt::Alignment kAlignments[EntryTableModel::kColumns] = {
    Qt::AlignLeft,    Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
    Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignLeft};

} // namespace

EntryTableModel::EntryTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int EntryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int EntryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant EntryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& r = row(index.row());
    switch (role) {
    case Qt::DisplayRole: return index.column() < r.texts.size() ? r.texts[index.column()] : QString();
    case Qt::CheckStateRole:
        if (index.column() == 0) return r.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole: return QVariant::fromValue(kAlignments[index.column()] | Qt::AlignVCenter);
    case Qt::UserRole: return r.rowData;
    default: return {};
    }
}

bool EntryTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
    m_rows[static_cast<std::size_t>(index.row())].checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant EntryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::DisplayRole) return QString(kHeadings[section]);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(kAlignments[section] | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags EntryTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

void EntryTableModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void EntryTableModel::clear()
{
    setRows({});
}

bool EntryTableModel::anyChecked() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.checked; });
}

void EntryTableModel::toggleAll()
{
    if (m_rows.empty()) return;
    const bool tick = !m_rows.front().checked;
    for (Row& r : m_rows)
        r.checked = tick;
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

} // namespace lumo::ui
