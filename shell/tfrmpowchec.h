#pragma once
// Grant dialog: one user's four rights per function, one module group at a time.
#include <QAbstractTableModel>
#include "tfrm.h"
#include <QList>

class QLabel;
class QPushButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

// Rights rows of one user and one module group, edited in memory and written back as one batch.
class PowerRightsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameCol, AddCol, ModiCol, DeleCol, FindCol, ColumnCount };

    explicit PowerRightsModel(QObject *parent = nullptr);

    // Loads the rows whose function code starts with prefix ("01" .. "06"). Throws DbError.
    void load(const QString &userName, const QString &prefix);
    void clear();
    bool isDirty() const;
    // Whether only the find column can be changed (the report group).
    bool findOnly() const { return m_findOnly; }
    // Writes every changed row in one transaction; on failure nothing is written and the changes stay.
    bool save();
    // Puts the row back to its stored values.
    void revertRow(int row);
    void revertAll();

    QString funId(int row) const;
    bool right(int row, int column) const;
    void setRight(int row, int column, bool value);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        QString funId;
        QString funName;
        bool rights[4] = {false, false, false, false};
        bool stored[4] = {false, false, false, false};
        bool changed() const;
    };
    QString m_user;
    QList<Row> m_rows;
    bool m_findOnly = false;   // report group: only Pow_Find can be set
};

class TFrmPowChec : public TFrmb {
    Q_OBJECT
public:
    // The module groups in tree order; group i covers the codes "0" + (i + 1).
    static const QStringList &groupNames();

    explicit TFrmPowChec(const QString &userName, QWidget *parent = nullptr);

    QString userName() const { return m_user; }
    // Index of the group shown (-1: none yet).
    int currentGroup() const { return m_group; }
    PowerRightsModel *rightsModel() const { return m_model; }
    QTableView *grid() const { return m_grid; }
    QTreeWidget *tree() const { return m_tree; }

    // What a click on a group does: asks about unsaved changes, then loads the group.
    // Returns false when the old group stays.
    bool openGroup(int index);

public slots:
    bool saveClick();
    void cancelClick();
    void reject() override;

private:
    void treeItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    // The unsaved-changes question; false when the caller must stop.
    bool settleChanges();
    void selectGroupItem(int index);

    QString m_user;
    int m_group = -1;
    QLabel *m_userLabel = nullptr;
    QTreeWidget *m_tree = nullptr;
    QTableView *m_grid = nullptr;
    PowerRightsModel *m_model = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};
