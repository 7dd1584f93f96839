#pragma once
// Read-only view of the operation log: sign-ins with their operations, newest first.
#include <QSqlQueryModel>
#include "tfrm.h"

class DataGrid;
class QPushButton;

class OperLogModel : public QSqlQueryModel {
    Q_OBJECT
public:
    enum Column { SeqCol, UserCol, AccountCol, SignInCol, SignOutCol, ModuleCol, OperationCol, TimeCol, RemarkCol };

    explicit OperLogModel(QObject *parent = nullptr);
    // Runs the log query on the master connection; false when it fails.
    bool refresh();
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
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
