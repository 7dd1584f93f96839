/*
 * Builds the "Where ..." filter for a bill list's search and hosts the modal dialog that collects
 * its inputs. The constructor lays out the fields a BillQuerySpec asks for and then fills the
 * warehouse and maker choices from the database. "确定" passes the current inputs through
 * buildBillFilter and stores the result for filter(). ask creates, shows, reads and deletes the
 * dialog, and returns an empty filter on cancel. Typed values are only ever bound as parameters;
 * only column and table names from the spec are written into the SQL text.
 */
#include "billquerydialog.h"
#include "clock.h"
#include "db.h"
#include "prompter.h"
#include "tdm.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The typed text as a LIKE pattern matching values that start with it; '%', '_' and '\' match themselves.
QString prefixPattern(const QString &text)
{
    // Each '%', '_' and '\' gets a backslash in front, the text is upper-cased and '%' is
    // appended. For example, "a_1" becomes "A\_1%", which matches "A_1x" but not "AB1x". The
    // upper-casing pairs with the UPPER() in startsWith to ignore case.
    QString out;
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\') out += u'\\';
        out += c;
    }
    return out.toUpper() + u'%';
}

QString startsWith(const QString &expr)
{
    // The C++ literal yields ESCAPE '\' in SQL, which is the escape character that prefixPattern
    // inserts.
    return QStringLiteral("UPPER(%1) LIKE ? ESCAPE '\\'").arg(expr);
}

} // namespace

BillFilter buildBillFilter(const BillQuerySpec &listDef, const BillQueryValues &values)
{
    BillFilter f;
    QStringList conds;
    const QString date = QStringLiteral("M.") + listDef.dateColumn;
    // Whole days: a bill made at any time of the last day is inside the range.
    conds << QStringLiteral("%1 >= ?").arg(date) << QStringLiteral("%1 < ?").arg(date);
    // The upper bound is the start of the day after `to`, compared with strict "<". With to = 31
    // March, the bound is 1 April 00:00, so a bill made at 23:59 on the 31st is included.
    // Parameters are appended in the same order as their "?" in conds.
    f.params << Dialect::dateTime(values.from.startOfDay()) << Dialect::dateTime(values.to.addDays(1).startOfDay());

    const QString number = values.number.trimmed();
    if (!number.isEmpty()) {
        conds << startsWith(QStringLiteral("M.") + listDef.numberColumn);
        // Each parameter is pushed right after its condition so that positional placeholders stay
        // aligned.
        f.params << prefixPattern(number);
    }
    const QString party = values.partyCode.trimmed();
    if (!party.isEmpty() && !listDef.partyColumn.isEmpty()) {
        // The internal key or the code the user sees.
        QString cond = startsWith(QStringLiteral("M.") + listDef.partyColumn);
        f.params << prefixPattern(party);
        if (!listDef.partyTable.isEmpty() && !listDef.partyCodeColumn.isEmpty()) {
            // The same pattern is bound a second time for the subquery's "?", which comes after
            // the first one in cond. With the spec's sample names this becomes "(UPPER(M.CustId)
            // LIKE ? ... OR M.CustId IN (SELECT CustId FROM Customers WHERE UPPER(EditCustId) LIKE
            // ? ...))".
            cond = QStringLiteral("(%1 OR M.%2 IN (SELECT %3 FROM %4 WHERE %5))")
                       .arg(cond, listDef.partyColumn, listDef.partyKey, listDef.partyTable, startsWith(listDef.partyCodeColumn));
            f.params << prefixPattern(party);
        }
        conds << cond;
    }
    const QString ware = values.warehouse.trimmed();
    if (!ware.isEmpty() && !listDef.warehouseColumn.isEmpty()) {
        conds << startsWith(QStringLiteral("COALESCE(M.%1, '')").arg(listDef.warehouseColumn));
        f.params << prefixPattern(ware);
    }
    const QString maker = values.maker.trimmed();
    if (!maker.isEmpty() && !listDef.makerColumn.isEmpty()) {
        conds << startsWith(QStringLiteral("COALESCE(M.%1, '')").arg(listDef.makerColumn));
        f.params << prefixPattern(maker);
    }
    // The two date conditions are always present, so a built filter is never empty; an empty text
    // therefore only signals a cancel.
    f.text = QStringLiteral("Where ") + conds.join(QStringLiteral(" And "));
    return f;
}

BillQueryDialog::BillQueryDialog(const BillQuerySpec &listDef, bool returnMode, QWidget *parent)
    : TFrmb(parent), m_spec(listDef)
{
    setObjectName(QStringLiteral("BillQueryDialog"));
    // Return captions and labels are used only when the spec defines a return caption; otherwise
    // return mode falls back to the normal texts.
    const bool ret = returnMode && !listDef.returnCaption.isEmpty();
    setWindowTitle(ret ? listDef.returnCaption : listDef.caption);
    // No border icons: only the two buttons end the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *box = new QGroupBox(this);
    auto *grid = new QGridLayout(box);
    int row = 0;
    // Each label gets its field as buddy, so the label's mnemonic focuses the field. The field
    // spans columns 1–3, leaving the four columns for the date row below.
    auto addRow = [&](const QString &label, QWidget *w) {
        auto *l = new QLabel(label, box);
        l->setBuddy(w);
        grid->addWidget(l, row, 0);
        grid->addWidget(w, row, 1, 1, 3);
        ++row;
    };

    m_number = new QLineEdit(box);
    m_number->setObjectName(QStringLiteral("BillNumber"));
    addRow(ret && !listDef.returnNumberLabel.isEmpty() ? listDef.returnNumberLabel : listDef.numberLabel, m_number);
    if (!listDef.partyLabel.isEmpty()) {
        m_party = new QLineEdit(box);
        m_party->setObjectName(QStringLiteral("PartyCode"));
        addRow(listDef.partyLabel, m_party);
    }
    m_ware = new QComboBox(box);
    m_ware->setObjectName(QStringLiteral("WareName"));
    m_ware->setEditable(true);
    // The combo is still created when hidden, because fillChoices and values() read m_ware
    // unconditionally.
    if (listDef.warehouseColumn.isEmpty()) m_ware->hide();
    else addRow(ret && !listDef.returnWarehouseLabel.isEmpty() ? listDef.returnWarehouseLabel : listDef.warehouseLabel,
                m_ware);
    m_maker = new QComboBox(box);
    m_maker->setObjectName(QStringLiteral("Operater"));
    m_maker->setEditable(true);
    addRow(listDef.makerLabel, m_maker);

    const QDate today = Clock::today();
    // The default range runs from the first of the current month to today.
    m_from = new QDateEdit(QDate(today.year(), today.month(), 1), box);
    m_from->setObjectName(QStringLiteral("DateFrom"));
    m_from->setCalendarPopup(true);
    m_to = new QDateEdit(today, box);
    m_to->setObjectName(QStringLiteral("DateTo"));
    m_to->setCalendarPopup(true);
    grid->addWidget(new QLabel(QStringLiteral("制单日期"), box), row, 0);
    grid->addWidget(m_from, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("至"), box), row, 2);
    grid->addWidget(m_to, row, 3);

    auto *ok = new QPushButton(OkText, this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(CancelText, this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(ok, &QPushButton::clicked, this, &BillQueryDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_result = {};
        reject();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);

    fillChoices();
}

void BillQueryDialog::fillChoices()
{
    // The leading blank item is selected first, so by default no warehouse or maker condition is
    // added.
    m_ware->addItem(QString());
    m_maker->addItem(QString());
    const QSqlDatabase db = dm().Cnn();
    // Without an open connection, or after a database error (logged below), the combos keep only
    // what was already added.
    if (!db.isOpen()) return;
    try {
        if (!m_spec.warehouseChoices.isEmpty()) {
            m_ware->addItems(m_spec.warehouseChoices);
        } else {
            QSqlQuery q = runSql(db, QStringLiteral("SELECT WareName FROM WareHouse ORDER BY WareName"));
            while (q.next()) m_ware->addItem(q.value(0).toString().trimmed());
        }
        if (m_spec.makerFromEmployees) {
            QSqlQuery q = runSql(db, QStringLiteral("SELECT EmplName FROM Employees ORDER BY EmplName"));
            while (q.next()) m_maker->addItem(q.value(0).toString().trimmed());
        }
    } catch (const DbError &e) {
        qWarning("BillQueryDialog: %s", qPrintable(e.message()));
    }
}

BillQueryValues BillQueryDialog::values() const
{
    BillQueryValues v;
    v.from = m_from->date();
    v.to = m_to->date();
    v.number = m_number->text().trimmed();
    v.partyCode = m_party ? m_party->text().trimmed() : QString();
    // Both combos are editable, so currentText gives typed text as well as listed choices.
    v.warehouse = m_ware->currentText().trimmed();
    v.maker = m_maker->currentText().trimmed();
    return v;
}

void BillQueryDialog::confirm()
{
    m_result = buildBillFilter(m_spec, values());
    accept();
}

BillFilter BillQueryDialog::ask(const BillQuerySpec &listDef, bool returnMode, QWidget *parent)
{
    auto *d = new BillQueryDialog(listDef, returnMode, parent);
    const int rc = prompter().exec(d);
    // The filter is read before the delete; the delete also destroys the dialog's child widgets.
    const BillFilter out = rc == QDialog::Accepted ? d->filter() : BillFilter{};
    delete d;
    return out;
}
