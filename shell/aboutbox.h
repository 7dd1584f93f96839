#pragma once
// About box "关于我们": the version line and a close button.
#include <QDialog>

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);
    // "版本：进销存" + "-" + the program's version.
    static QString versionText();
    static QString programVersion();
};
