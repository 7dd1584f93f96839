#pragma once
// Add a user or rename one: name and password, "存盘" writes, "取消" leaves everything as it was.
#include "tfrm.h"

class QLineEdit;
class QPushButton;

class TFrmPoweModi : public TFrmb {
    Q_OBJECT
public:
    enum class Mode { Add, Rename };
    // oldName: the user being renamed (Rename mode only).
    explicit TFrmPoweModi(Mode mode, const QString &oldName = QString(), QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    // The name written by the last successful "存盘".
    QString savedName() const { return m_savedName; }

public slots:
    void accept() override;

private:
    Mode m_mode;
    QString m_oldName;
    QString m_savedName;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};
