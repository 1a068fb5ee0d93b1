#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

namespace lumo::ui {

// The rows of the entry list as the list view shows them: seven texts, a check box in the first
// column and the row data (the entry's record number when the row was added).
class EntryTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Row
    {
        QStringList texts; // seven cells
        bool checked = false;
        int rowData = 0;
    };

    static constexpr int kColumns = 7;

    explicit EntryTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setRows(std::vector<Row> rows);
    void clear();
    const Row& row(int i) const { return m_rows[static_cast<std::size_t>(i)]; }
    bool anyChecked() const;
    // Ticks every row, or unticks every row when the first is ticked; nothing on an empty list.
    void toggleAll();

private:
    std::vector<Row> m_rows;
};

} // namespace lumo::ui
