#pragma once
// Label settings dialog "条码打印设置": one box per key of AppOpt.ini, reset defaults, save as typed.
#include <QDialog>
#include <QHash>

class QComboBox;
class QLineEdit;

class TFrm_PrintBarcodeSetup : public QDialog {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("条码打印设置");
    explicit TFrm_PrintBarcodeSetup(QWidget *parent = nullptr);

    // The box of a key ("PageW", ..., "taitou"); BcType is a combo box and has none.
    QLineEdit *box(const QString &key) const { return m_boxes.value(key); }
    QComboBox *typeBox() const { return m_type; }
    // Loads the boxes from the file (also done on creation).
    void loadBoxes();
    // "恢复默认": after the question, the reset defaults (the title keeps its text).
    void resetDefaults();
    // "确定": refuses a column count below 1 and a page narrower than one label, else saves every box as typed.
    void save();

private:
    QHash<QString, QLineEdit *> m_boxes;
    QComboBox *m_type = nullptr;
};
