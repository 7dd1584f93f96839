/*
 * A table model of the print list that holds its PrintRow values in memory, with only the count
 * column editable. append and removeAt bracket each change with the begin and end notifications,
 * so attached views update.
 */
#include "printlistmodel.h"

PrintListModel::PrintListModel(QObject *parent) : QAbstractTableModel(parent) {}

int PrintListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int PrintListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant PrintListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const PrintRow &r = m_rows[index.row()];
    // The alignment is given before the role filter below, so price and count are right-aligned
    // whatever other role is asked for.
    if (role == Qt::TextAlignmentRole && (index.column() == Price || index.column() == Count))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (index.column()) {
    case Barcode: return r.barcode;
    case Name: return r.name;
    // The price is formatted with two decimals for both display and editing.
    case Price: return r.price.format(2);
    case Count: return r.count;
    }
    return {};
}

QVariant PrintListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Barcode: return QStringLiteral("商品条码");
    case Name: return QStringLiteral("商品名称");
    case Price: return QStringLiteral("销售价");
    case Count: return QStringLiteral("数量");
    }
    return {};
}

Qt::ItemFlags PrintListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the count column gets the editable flag; setData also rejects every other column.
    if (index.isValid() && index.column() == Count) f |= Qt::ItemIsEditable;
    return f;
}

bool PrintListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != Count || index.row() >= m_rows.size()) return false;
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    // Accepts whole numbers from 0 to MaxCount. "abc", "-1" and "40000" are refused and the count
    // is unchanged. A count of 0 stays in the list but gives no labels.
    if (!ok || n < 0 || n > MaxCount) return false;
    m_rows[index.row()].count = n;
    emit dataChanged(index, index);
    return true;
}

void PrintListModel::append(const PrintRow &row)
{
    const int at = int(m_rows.size());
    beginInsertRows({}, at, at);
    m_rows << row;
    endInsertRows();
}

void PrintListModel::removeAt(int row)
{
    // An out-of-range row is ignored, so removing with no valid current row does nothing.
    if (row < 0 || row >= m_rows.size()) return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}
