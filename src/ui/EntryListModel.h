#pragma once

#include "ledger/EntryList.h"

#include <QAbstractTableModel>

namespace lumo::ui {

// The entry list as the list view shows it: the core list's rows, with the check box in the first
// column and the row data under Qt::UserRole. No item object per row: the view asks for the cells
// it draws, and the texts are converted from GBK only then.
class EntryListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit EntryListModel(ledger::EntryList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    ledger::EntryList& list() { return m_list; }

signals:
    // The core list's selection changed (after a sort it follows the selected row).
    void selectionMoved();

private:
    void follow(const ledger::EntryList::Change& change);

    ledger::EntryList& m_list;
};

} // namespace lumo::ui
