#pragma once
// Print options "打印选项": copies per product and the four option flags of Option.ini.
#include "labelsettings.h"
#include <QDialog>

class QCheckBox;
class QLineEdit;

class TFrmBarcodeFenshu : public QDialog {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("打印选项");
    explicit TFrmBarcodeFenshu(QWidget *parent = nullptr);

    QLineEdit *copiesBox() const { return m_copies; }
    QCheckBox *check(const QString &objectName) const;
    // The number of copies typed; nullopt when it is not a whole number.
    std::optional<int> copies() const;
    PrintOptions options() const;
    // "确定": writes the flags to Option.ini and closes.
    void confirm();

private:
    QLineEdit *m_copies;
    QCheckBox *m_price;
    QCheckBox *m_member;
    QCheckBox *m_shop;
    QCheckBox *m_prodSpec;
};
