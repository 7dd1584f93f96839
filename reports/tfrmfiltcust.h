#pragma once
// TFrmFiltCust ("查询"): the filter dialog of the reports. A name typed or looked up among customers,
// suppliers, employees or products; the trimmed text is the result.
#include "tfrm.h"
#include <utility>

class QLabel;
class QLineEdit;
class QToolButton;

class TFrmFiltCust : public TFrmb {
    Q_OBJECT
public:
    enum class Kind { Customers, Suppliers, Employees, Products };
    static inline const QString Caption = QStringLiteral("查询");
    static inline const QString DefaultLabel = QStringLiteral("往来单位");

    explicit TFrmFiltCust(QWidget *parent = nullptr);

    void setKind(Kind kind) { m_kind = kind; }
    Kind kind() const { return m_kind; }
    void setLabel(const QString &text);
    QString label() const;

    QLineEdit *edit() const { return m_edit; }
    QToolButton *lookUpButton() const { return m_lookUp; }
    // The trimmed content of the text box.
    QString result() const;

    // The ellipsis button: the look-up window of the kind; a chosen code puts its name into the box.
    void lookUp();
    // The name of the record whose shown code is code ("" when none).
    static QString nameForCode(Kind kind, const QString &code);
    // Key and name of the record whose shown code is code (both "" when none or on a database error).
    static std::pair<QString, QString> recordForCode(Kind kind, const QString &code);
    // The look-up window of the kind; the chosen code or "".
    static QString lookUpCode(QWidget *parent, Kind kind);

private:
    Kind m_kind = Kind::Customers;
    QLabel *m_label;
    QLineEdit *m_edit;
    QToolButton *m_lookUp;
};
