/*
 * Builds the sale and purchase order editors on BillEditor. One shared OrderBill::Rules, chosen by
 * side, drives the descriptor, the captions, the price side and the header layout. HeaderFields
 * binds the header widgets to document columns and reports each edit to headerChanged, which keeps
 * the default tax in step with the invoice type. showHeader refills the widgets and recomputes
 * that default from the stored invoice type. registerOrderEditWindows makes both subclasses
 * reachable by window id and by bill kind name.
 */
#include "tfrmorderedit.h"
#include "billfields.h"
#include "billprint.h"
#include "billwindowparts.h"
#include "commandtable.h"
#include "db.h"
#include "openbilleditor.h"
#include "salebill.h"
#include "scannerpanel.h"
#include "stockbill.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using billfields::kInvoType;
using billfields::kTax;

namespace {
} // namespace

// Creates the rules for the side so the private constructor can hand one shared object to both
// BillEditor and m_rules.
TFrmOrderEdit::TFrmOrderEdit(OrderBill::Side side, QWidget *parent)
    : TFrmOrderEdit(std::make_shared<OrderBill::Rules>(side), parent)
{
}

// BillEditor is built first and copies `rules` before m_rules moves it. m_fields needs document(),
// so it must stay declared after m_rules and be built after the base.
TFrmOrderEdit::TFrmOrderEdit(std::shared_ptr<OrderBill::Rules> rules, QWidget *parent)
    : BillEditor(OrderBill::descriptor(rules->side()), rules, parent), m_rules(std::move(rules)), m_fields(document())
{
    const bool sale = m_rules->side() == OrderBill::Side::Sale;
    setWindowTitle(sale ? QStringLiteral("销售订单编辑") : QStringLiteral("采购订单编辑"));
    titleLabel()->setText(sale ? QStringLiteral("销售订单") : QStringLiteral("采购订单"));
    buildHeader();

    m_scanner = addEntryTools(this, toolStrip(), bottomArea());

    linesModel()->setPriceSide(sale ? BillLines::PriceSide::Sale : BillLines::PriceSide::Purchase);
    // The purchase side prices every entered product with StockBill::priceFor, whatever the line
    // and entry path. The sale side keeps the model's own pricing for PriceSide::Sale.
    if (!sale)
        linesModel()->setPricer([](int, const ProductInfo &p, BillLines::EntryPath) -> std::optional<Money> {
            return StockBill::priceFor(p);
        });
    // The amount is the last field of a line, as 折后金额 is in the sale window.
    grid()->setLastEntryField(OrderBill::Amt);
}

void TFrmOrderEdit::buildHeader()
{
    const BillDescriptor &desc = document().descriptor();
    const bool sale = m_rules->side() == OrderBill::Side::Sale;
    QGridLayout *h = headerLayout();
    auto label = [this](const QString &text) { return new QLabel(text, this); };
    m_party = m_fields.combo(this, desc.partyColumn, true);
    QDateTimeEdit *makeDate = m_fields.dateTime(this, QStringLiteral("MakeDate"));
    QComboBox *saleName = m_fields.combo(this, QStringLiteral("SaleName"));
    QComboBox *operater = m_fields.combo(this, QStringLiteral("Operater"));
    m_number = m_fields.line(this, desc.numberColumn);
    watchNumberField(m_number);
    QComboBox *invoice = m_fields.combo(this, kInvoType);
    QLineEdit *remark = m_fields.line(this, QStringLiteral("Remark"));

    h->addWidget(label(sale ? QStringLiteral("客户") : QStringLiteral("供应商")), 0, 0);
    h->addWidget(m_party, 0, 1);
    h->addWidget(label(QStringLiteral("制单日期")), 0, 2);
    h->addWidget(makeDate, 0, 3);
    h->addWidget(label(sale ? QStringLiteral("销售单号") : QStringLiteral("采购单号")), 0, 4);
    h->addWidget(m_number, 0, 5);
    h->addWidget(label(sale ? QStringLiteral("业务员") : QStringLiteral("采购人")), 1, 0);
    h->addWidget(saleName, 1, 1);
    h->addWidget(label(QStringLiteral("制单人")), 1, 2);
    h->addWidget(operater, 1, 3);
    h->addWidget(label(QStringLiteral("发票类型")), 1, 4);
    h->addWidget(invoice, 1, 5);
    // Delivery date and deposit exist only on sale orders. A purchase order leaves row 2 empty,
    // and the remark stays on row 3 either way.
    if (sale) {
        h->addWidget(label(QStringLiteral("交货时间")), 2, 0);
        h->addWidget(m_fields.dateTime(this, QStringLiteral("SaleDate")), 2, 1);
        h->addWidget(label(QStringLiteral("订金")), 2, 2);
        h->addWidget(m_fields.line(this, QStringLiteral("OrderMoney")), 2, 3);
    }
    h->addWidget(label(QStringLiteral("备注")), 3, 0);
    // The remark spans columns 1 to 5, the full width beside its label.
    h->addWidget(remark, 3, 1, 1, 5);

    // Parties and employees come from the database. A failure is only logged and leaves those
    // combos without items. Invoice types are set outside the try, so they are filled even then.
    try {
        HeaderFields::setItems(m_party, sale ? SaleBill::customers() : StockBill::suppliers());
        const QStringList people = SaleBill::employees();
        HeaderFields::setItems(saleName, people);
        HeaderFields::setItems(operater, people);
    } catch (const DbError &e) {
        qWarning("order choices: %s", qPrintable(e.message()));
    }
    HeaderFields::setItems(invoice, SaleBill::invoiceTypes());
    // Registered last, once every header widget exists and has its items.
    m_fields.onChanged([this](const QString &column) { headerChanged(column); });
}

void TFrmOrderEdit::headerChanged(const QString &column)
{
    if (column == document().descriptor().partyColumn) clearMark(m_party);
    if (column == QStringLiteral("OrderMoney")) {
        // The deposit is money: an entry that is not a number is kept out of the row.
        const QString t = document().text(column).trimmed();
        // A deposit of "abc" is cleared to an empty value, while "" and "12.5" stay as typed.
        if (!t.isEmpty() && !Money::parse(t)) document().setValue(column, QVariant());
    }
    // Only an invoice type change goes on: it resets the rules' default tax and applies it to the
    // current line.
    if (column != kInvoType) return;
    m_rules->setDefaultTax(SaleBill::taxForInvoice(document().text(kInvoType)));
    setCurrentLineTax(*this, m_rules->defaultTax());
}

void TFrmOrderEdit::newBillDefaults()
{
    BillDocument &d = document();
    // A new bill gives its first line, when there is one, the default tax. It also clears the
    // scanner's package size from the previous entry.
    if (d.lineCount() > 0) d.setLineValue(0, kTax, m_rules->defaultTax().toString());
    m_scanner->entry().clearPackageSize();
}

void TFrmOrderEdit::showHeader()
{
    m_fields.fill();
    // Recomputes the default tax from a loaded bill's invoice type. Unlike headerChanged, it
    // leaves the lines' tax as stored.
    m_rules->setDefaultTax(SaleBill::taxForInvoice(document().text(kInvoType)));
}

// Gives BillEditor the number and party widgets. Every other field has no widget here.
QWidget *TFrmOrderEdit::fieldWidget(BillDocument::Field field) const
{
    switch (field) {
    case BillDocument::Field::Number: return m_number;
    case BillDocument::Field::Party: return m_party;
    default: return nullptr;
    }
}

TFrmSaleOrdeEdit::TFrmSaleOrdeEdit(QWidget *parent) : TFrmOrderEdit(OrderBill::Side::Sale, parent)
{
    setObjectName(QStringLiteral("TFrmSaleOrdeEdit"));
    // Only the sale order gets the order template item in the grid's popup menu.
    BillPrint::addOrderTemplateItem(grid()->popupMenu(), this)->setObjectName(QStringLiteral("actOrderTemplate"));
}

TFrmStocOrdeEdit::TFrmStocOrdeEdit(QWidget *parent) : TFrmOrderEdit(OrderBill::Side::Purchase, parent)
{
    setObjectName(QStringLiteral("TFrmStocOrdeEdit"));
}

void registerOrderEditWindows()
{
    // Each window is registered both by window id and under its bill kind name.
    registerWindowFactory(WindowIds::SaleOrderEdit, [](const WindowRequest &) -> QWidget * { return new TFrmSaleOrdeEdit; });
    registerWindowFactory(WindowIds::PurchaseOrderEdit,
                          [](const WindowRequest &) -> QWidget * { return new TFrmStocOrdeEdit; });
    registerBillEditorKind(QStringLiteral("销售订单"),
                           {QStringLiteral("0301"), false, false, false, []() -> BillEditor * { return new TFrmSaleOrdeEdit; }});
    registerBillEditorKind(QStringLiteral("采购订单"),
                           {QStringLiteral("0201"), false, false, false, []() -> BillEditor * { return new TFrmStocOrdeEdit; }});
}
