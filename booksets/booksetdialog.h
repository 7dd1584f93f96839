#pragma once
// Base of the account-set dialogs: money-green background, Enter moves to the next field
// (a focused button still clicks on Enter).
#include <QDialog>

class BooksetDialog : public QDialog {
    Q_OBJECT
public:
    explicit BooksetDialog(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
