/*
 * A filter dialog whose text box is filled by hand or through the ellipsis button, plus static
 * helpers that other dialogs use to resolve shown codes. lookUpOf maps each Kind to a TFrmFind
 * window setup and to a one-parameter query for key and name. lookUp chains lookUpCode and
 * nameForCode, so the box receives the record's name, not its code, and m_kind picks the table.
 */
#include "tfrmfiltcust.h"
#include "dialogbuttons.h"
#include "../documents/tfrmfind.h"
#include "db.h"
#include "tdm.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// nameSql must return the internal key first and the name second, because recordForCode reads them
// in that order.
struct LookUp {
    QStringList captions;
    QStringList fields;
    QString sql;       // the look-up window's list
    QString nameSql;   // the name of a shown code, one "?"
};

const LookUp &lookUpOf(TFrmFiltCust::Kind kind)
{
    // Function-local statics are built once, on the first call, and live until the program ends,
    // so the returned references stay valid.
    static const LookUp customers{
        {QStringLiteral("客户编号"), QStringLiteral("助记码"), QStringLiteral("客户名称")},
        {QStringLiteral("EditCustId"), QStringLiteral("MemoCode"), QStringLiteral("CustName")},
        QStringLiteral("Select EditCustId,MemoCode,CustName From Customers"),
        QStringLiteral("SELECT CustId, CustName FROM Customers WHERE EditCustId = ?")};
    static const LookUp suppliers{
        {QStringLiteral("供应商编号"), QStringLiteral("助记码"), QStringLiteral("供应商名称")},
        {QStringLiteral("EditSuppId"), QStringLiteral("MemoCode"), QStringLiteral("SuppName")},
        QStringLiteral("Select EditSuppId,MemoCode,SuppName From Suppliers"),
        QStringLiteral("SELECT SuppId, SuppName FROM Suppliers WHERE EditSuppId = ?")};
    static const LookUp employees{
        {QStringLiteral("员工编号"), QStringLiteral("助记码"), QStringLiteral("员工姓名")},
        {QStringLiteral("EditEmplId"), QStringLiteral("MemoCode"), QStringLiteral("EmplName")},
        QStringLiteral("Select EditEmplId,MemoCode,EmplName From Employees"),
        QStringLiteral("SELECT EmplId, EmplName FROM Employees WHERE EditEmplId = ?")};
    static const LookUp products{
        TFrmFind::productCaptions(), TFrmFind::productFields(), TFrmFind::ProductSql,
        QStringLiteral("SELECT ProdId, ProdName FROM Products WHERE EditProdId = ?")};
    switch (kind) {
    case TFrmFiltCust::Kind::Customers: return customers;
    case TFrmFiltCust::Kind::Suppliers: return suppliers;
    case TFrmFiltCust::Kind::Employees: return employees;
    case TFrmFiltCust::Kind::Products: return products;
    }
    // Reached only for a value outside the four enumerators; it keeps every path returning.
    return customers;
}

} // namespace

TFrmFiltCust::TFrmFiltCust(QWidget *parent) : TFrmb(parent)
{
    setObjectName(QStringLiteral("TFrmFiltCust"));
    setWindowTitle(Caption);

    auto *group = new QGroupBox(QStringLiteral("查询条件"), this);
    m_label = new QLabel(DefaultLabel, group);
    m_label->setObjectName(QStringLiteral("FilterLabel"));
    m_edit = new QLineEdit(group);
    m_edit->setObjectName(QStringLiteral("FilterText"));
    // The buddy link lets a mnemonic in any label given later through setLabel move focus to the
    // box.
    m_label->setBuddy(m_edit);
    m_lookUp = new QToolButton(group);
    m_lookUp->setObjectName(QStringLiteral("LookUpButton"));
    m_lookUp->setText(QStringLiteral("..."));
    connect(m_lookUp, &QToolButton::clicked, this, &TFrmFiltCust::lookUp);
    auto *row = new QHBoxLayout(group);
    row->addWidget(m_label);
    row->addWidget(m_edit, 1);
    row->addWidget(m_lookUp);


    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(okCancelRow(this));
}

void TFrmFiltCust::setLabel(const QString &text)
{
    m_label->setText(text);
}

QString TFrmFiltCust::label() const
{
    return m_label->text();
}

QString TFrmFiltCust::result() const
{
    return m_edit->text().trimmed();
}

QString TFrmFiltCust::nameForCode(Kind kind, const QString &code)
{
    return recordForCode(kind, code).second;
}

std::pair<QString, QString> TFrmFiltCust::recordForCode(Kind kind, const QString &code)
{
    try {
        // The code is trimmed before binding, only the first matching row is used, and both values
        // are trimmed.
        QSqlQuery q = runSql(dm().Cnn(), lookUpOf(kind).nameSql, {code.trimmed()});
        if (q.next()) return {q.value(0).toString().trimmed(), q.value(1).toString().trimmed()};
    } catch (const DbError &e) {
        qWarning("TFrmFiltCust: %s", qPrintable(e.message()));
    }
    return {};
}

QString TFrmFiltCust::lookUpCode(QWidget *parent, Kind kind)
{
    const LookUp &l = lookUpOf(kind);
    return TFrmFind::lookUp(parent, l.captions, l.fields, l.sql);
}

void TFrmFiltCust::lookUp()
{
    const QString code = lookUpCode(this, m_kind);
    // A cancelled or empty choice leaves the box as it was.
    if (code.isEmpty()) return;
    // The box shows a name, so result() then returns that name, and a code with no record blanks
    // the box.
    m_edit->setText(nameForCode(m_kind, code));
}
