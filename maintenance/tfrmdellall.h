#pragma once
// Batch delete "删除全部数据": wipes all business data or all master data after the confirmation code.
#include "maintenance.h"
#include <QDialog>

class TfrmdellAll : public QDialog {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("删除全部数据");
    explicit TfrmdellAll(QWidget *parent = nullptr);

    // The two buttons' commands: the questions, the optional backup, the wipe and its message.
    void deleteMaster();
    void deleteBusiness();

private:
    void run(Maintenance::DataSet set);
    // false: stop (cancelled or the backup failed).
    bool offerBackup();
};
