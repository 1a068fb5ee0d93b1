#include "ui/EntryListModel.h"

#include "ui/GbkString.h"

namespace lumo::ui {

namespace {

const Qt::Alignment kAlignments[ledger::kColumnCount] = {Qt::AlignLeft,  Qt::AlignLeft,    Qt::AlignHCenter,
                                                         Qt::AlignRight, Qt::AlignHCenter, Qt::AlignLeft,
                                                         Qt::AlignLeft};

} // namespace

EntryListModel::EntryListModel(ledger::EntryList& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list)
{
    m_list.setListener([this](const ledger::EntryList::Change& c) { follow(c); });
}

void EntryListModel::follow(const ledger::EntryList::Change& c)
{
    using Kind = ledger::EntryList::Change::Kind;
    switch (c.kind) {
    case Kind::Reset:
        if (c.before)
            beginResetModel();
        else
            endResetModel();
        break;
    case Kind::RowsRemoved:
        if (c.before)
            beginRemoveRows({}, static_cast<int>(c.first), static_cast<int>(c.first + c.count) - 1);
        else
            endRemoveRows();
        break;
    case Kind::RowsInserted:
        if (c.before)
            beginInsertRows({}, static_cast<int>(c.first), static_cast<int>(c.first + c.count) - 1);
        else
            endInsertRows();
        break;
    case Kind::RowsChanged:
        if (c.count > 0)
            emit dataChanged(index(static_cast<int>(c.first), 0),
                             index(static_cast<int>(c.first + c.count) - 1, ledger::kColumnCount - 1));
        break;
    case Kind::Checks:
        if (c.count > 0)
            emit dataChanged(index(static_cast<int>(c.first), 0),
                             index(static_cast<int>(c.first + c.count) - 1, 0), {Qt::CheckStateRole});
        break;
    case Kind::Selection: emit selectionMoved(); break;
    }
}

int EntryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_list.size());
}

int EntryListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ledger::kColumnCount;
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ledger::kColumnCount) return {};
    const ledger::EntryRow& r = m_list.row(static_cast<std::size_t>(index.row()));
    switch (role) {
    case Qt::DisplayRole: return fromGbk(r.cells[static_cast<std::size_t>(index.column())]);
    case Qt::CheckStateRole:
        if (index.column() == 0) return r.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole: return QVariant::fromValue(kAlignments[index.column()] | Qt::AlignVCenter);
    case Qt::UserRole: return r.rowData;
    default: return {};
    }
}

bool EntryListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
    m_list.setChecked(static_cast<std::size_t>(index.row()), value.toInt() == Qt::Checked);
    return true;
}

QVariant EntryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ledger::kColumnCount) return {};
    if (role == Qt::DisplayRole)
        return fromUtf8(std::string(ledger::kColumnTitles[static_cast<std::size_t>(section)]));
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(kAlignments[section] | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags EntryListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace lumo::ui
