#pragma once
// The print list of the label window: rows that live only in the window, with an editable count.
#include "labellayout.h"
#include <QAbstractTableModel>

class PrintListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Barcode, Name, Price, Count, ColumnCount };
    // Largest count a row takes (the range of the column the count stands in).
    static constexpr int MaxCount = 32767;

    explicit PrintListModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    void append(const PrintRow &row);
    void removeAt(int row);
    const QList<PrintRow> &rows() const { return m_rows; }

private:
    QList<PrintRow> m_rows;
};
