#pragma once
// Read-only view of the operation log: sign-ins with their operations, newest first.
#include "keysetpager.h"
#include "tfrm.h"

class DataGrid;
class QPushButton;

// The log's rows, read page by page as the view scrolls.
class OperLogModel : public PagedTableModel {
    Q_OBJECT
public:
    enum Column { SeqCol, UserCol, AccountCol, SignInCol, SignOutCol, ModuleCol, OperationCol, TimeCol, RemarkCol,
                  ColumnCount };

    explicit OperLogModel(QObject *parent = nullptr);
    // Runs the log query on the master connection; false when it fails.
    bool refresh();
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    KeysetPager::Term sortTerm(int column) const override;
    QList<KeysetPager::Term> tieBreak() const override;
    QList<KeysetPager::Term> defaultOrder() const override;
    QVariantList convertRow(const QVariantList &raw) const override { return raw; }
};

class TFrmOperLog : public TFrm {
    Q_OBJECT
public:
    explicit TFrmOperLog(QWidget *parent = nullptr);

    OperLogModel *logModel() const { return m_model; }
    DataGrid *grid() const { return m_grid; }

public slots:
    void refresh();

private:
    OperLogModel *m_model = nullptr;
    DataGrid *m_grid = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_close = nullptr;
};
