#pragma once
// Data tidy "数据整理...": brings the open account set up to the schema in code and fills empty bill discounts.
#include <QDialog>

class QLabel;
class QPushButton;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("数据整理...");
    explicit TForm3(QWidget *parent = nullptr);
    // "确定".
    void runTidy();

private:
    QLabel *m_running;
    QPushButton *m_ok;
    QPushButton *m_quit;
};
