/*
 * Builds the look-up reports' query dialog: a group box of two date rows, to which callers add
 * partner, product and warehouse rows one below another. A look-up button writes the chosen
 * record's name into its box and keeps the record's key. It raises m_filling while doing so, so
 * that the textChanged handler, which sets the key back to "*ALL" on any hand edit, leaves that
 * key alone. accept then looks up by exact name any typed name that still has no key, and refuses
 * names it cannot match, so the keys are settled only once accept lets the dialog close.
 */
#include "reportquerydialog.h"
#include "dialogbuttons.h"
#include "db.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Key of the record named name, "" when none.
QString keyByName(const QString &table, const QString &keyColumn, const QString &nameColumn, const QString &name)
{
    // Identifiers come from the fixed lists of the callers.
    return scalarSql(dm().Cnn(),
                     QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(keyColumn, table, Dialect::textEquals(nameColumn)),
                     {name})
        .toString()
        .trimmed();
}
} // namespace

// The two date rows take grid rows 0 and 1 and span columns 1–2, so the boxes added later line up
// under them with their look-up button in column 2.
ReportQueryDialog::ReportQueryDialog(const QString &objectName, const QString &beginLabel, const QString &endLabel,
                                     QWidget *parent)
    : TFrmb(parent)
{
    setObjectName(objectName);
    setWindowTitle(Caption);
    auto *group = new QGroupBox(QStringLiteral("查询条件"), this);
    m_grid = new QGridLayout(group);
    m_begin = new QDateEdit(group);
    m_begin->setObjectName(QStringLiteral("BeginDate"));
    m_end = new QDateEdit(group);
    m_end->setObjectName(QStringLiteral("EndDate"));
    int row = 0;
    for (auto [label, edit] : {std::pair{beginLabel, m_begin}, std::pair{endLabel, m_end}}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        m_grid->addWidget(new QLabel(label, group), row, 0);
        // row is raised after it is used, so the begin date sits on row 0 and the end date on row
        // 1.
        m_grid->addWidget(edit, row++, 1, 1, 2);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(okCancelRow(this));
}

void ReportQueryDialog::setPeriod(const QDate &begin, const QDate &end)
{
    m_begin->setDate(begin);
    m_end->setDate(end);
}

QDate ReportQueryDialog::beginDate() const { return m_begin->date(); }
QDate ReportQueryDialog::endDate() const { return m_end->date(); }

// Appends at the grid's current rowCount: the label goes in column 0, the edit in column 1 and a
// "..." button in column 2. The button calls lookUp on this dialog, and its object name is name
// followed by "LookUp".
QLineEdit *ReportQueryDialog::addBox(const QString &label, const QString &name, void (ReportQueryDialog::*lookUp)())
{
    QWidget *group = m_grid->parentWidget();
    auto *edit = new QLineEdit(group);
    edit->setObjectName(name);
    auto *button = new QToolButton(group);
    button->setObjectName(name + QStringLiteral("LookUp"));
    button->setText(QStringLiteral("..."));
    connect(button, &QToolButton::clicked, this, lookUp);
    const int row = m_grid->rowCount();
    m_grid->addWidget(new QLabel(label, group), row, 0);
    m_grid->addWidget(edit, row, 1);
    m_grid->addWidget(button, row, 2);
    return edit;
}

void ReportQueryDialog::addParty(TFrmFiltCust::Kind kind, const QString &label)
{
    // The kind is stored first, because lookUpParty and accept both read it to choose between
    // customer and supplier records.
    m_partyKind = kind;
    m_party = addBox(label, QStringLiteral("PartyEdit"), &ReportQueryDialog::lookUpParty);
    m_party->setMaxLength(20);
    // A hand-made change forgets the looked-up key; an emptied box means every partner.
    connect(m_party, &QLineEdit::textChanged, this, [this] { if (!m_filling) m_partyKey = ReportChoice::All; });
}

void ReportQueryDialog::addProduct(const QString &label)
{
    m_product = addBox(label, QStringLiteral("ProductEdit"), &ReportQueryDialog::lookUpProduct);
    m_product->setMaxLength(30);
    // Same rule as the partner box: any hand edit drops a looked-up product key back to "*ALL".
    connect(m_product, &QLineEdit::textChanged, this, [this] { if (!m_filling) m_productKey = ReportChoice::All; });
}

QComboBox *ReportQueryDialog::newWarehouseBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("WareName"));
    box->setEditable(true);
    box->lineEdit()->setMaxLength(20);
    // The empty first item is the current one at start, so an untouched box reads as "*ALL"
    // through wareName.
    box->addItem(QString());
    try {
        QSqlQuery q = runSql(dm().Cnn(), QStringLiteral("SELECT WareName FROM WareHouse ORDER BY WareName"));
        while (q.next()) box->addItem(q.value(0).toString().trimmed());
    } catch (const DbError &) {
        // The list only helps typing.
    }
    return box;
}

void ReportQueryDialog::addWarehouse(const QString &label)
{
    QWidget *group = m_grid->parentWidget();
    m_ware = newWarehouseBox(group);
    const int row = m_grid->rowCount();
    m_grid->addWidget(new QLabel(label, group), row, 0);
    // There is no look-up button for warehouses, so the drop-down spans both columns 1 and 2.
    m_grid->addWidget(m_ware, row, 1, 1, 2);
}

// A dialog without the box gives an empty name, and its key stays "*ALL".
QString ReportQueryDialog::partyName() const { return m_party ? m_party->text().trimmed() : QString(); }
QString ReportQueryDialog::productName() const { return m_product ? m_product->text().trimmed() : QString(); }

QString ReportQueryDialog::wareName() const
{
    const QString w = m_ware ? m_ware->currentText().trimmed() : QString();
    // A blank entry counts as every warehouse: for example, "  " trims to "" and yields "*ALL".
    return w.isEmpty() ? ReportChoice::All : w;
}

namespace {
// The look-up window of the kind; key and name of the chosen record (both "" when none was chosen).
std::pair<QString, QString> lookUpRecord(QWidget *parent, TFrmFiltCust::Kind kind)
{
    const QString code = TFrmFiltCust::lookUpCode(parent, kind);
    // A cancelled look-up gives an empty code, and this returns two empty strings, which the
    // callers treat as no choice.
    return code.isEmpty() ? std::pair<QString, QString>() : TFrmFiltCust::recordForCode(kind, code);
}
} // namespace

void ReportQueryDialog::lookUpParty()
{
    const auto [key, name] = lookUpRecord(this, m_partyKind);
    // A cancelled look-up leaves both the box text and the key as they were.
    if (key.isEmpty()) return;
    m_filling = true;
    m_party->setText(name);
    m_filling = false;
    // The key is stored after setText. While m_filling is up the textChanged handler keeps its
    // hands off, so the box shows the name and the key belongs to the chosen record.
    m_partyKey = key;
}

void ReportQueryDialog::lookUpProduct()
{
    const auto [key, name] = lookUpRecord(this, TFrmFiltCust::Kind::Products);
    if (key.isEmpty()) return;
    m_filling = true;
    m_product->setText(name);
    m_filling = false;
    m_productKey = key;
}

void ReportQueryDialog::accept()
{
    try {
        // Only a name typed by hand still carries "*ALL" as its key, because a looked-up name
        // already has its key. Every partner kind other than Customers is searched in Suppliers.
        if (m_party && !partyName().isEmpty() && m_partyKey == ReportChoice::All) {
            const bool customers = m_partyKind == TFrmFiltCust::Kind::Customers;
            const QString key = keyByName(customers ? QStringLiteral("Customers") : QStringLiteral("Suppliers"),
                                          customers ? QStringLiteral("CustId") : QStringLiteral("SuppId"),
                                          customers ? QStringLiteral("CustName") : QStringLiteral("SuppName"), partyName());
            // An unknown name keeps the dialog open with focus on the box. The product check is
            // not reached, and the partner key stays "*ALL".
            if (key.isEmpty()) {
                prompter().inform(UnknownParty, session().BoxCaption, Prompter::Icon::Warning);
                m_party->setFocus();
                return;
            }
            m_partyKey = key;
        }
        if (m_product && !productName().isEmpty() && m_productKey == ReportChoice::All) {
            const QString key = keyByName(QStringLiteral("Products"), QStringLiteral("ProdId"), QStringLiteral("ProdName"),
                                          productName());
            if (key.isEmpty()) {
                prompter().inform(UnknownProduct, session().BoxCaption, Prompter::Icon::Warning);
                m_product->setFocus();
                return;
            }
            m_productKey = key;
        }
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
        return;
    }
    // This is reached only when every typed name has been matched to a key.
    TFrmb::accept();
}
