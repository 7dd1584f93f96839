/*
 * Builds the purchase receipt and purchase return editor on top of BillEditor. The constructor
 * shares one StockBill::Rules object with the base editor, lays out header widgets bound to the
 * bill document through HeaderFields, and sets the line grid to purchase pricing. Header edits
 * come back through headerChanged, which keeps the default tax rate in step with the invoice type;
 * newBillDefaults and showHeader set that rate when a bill is started or shown. chooseSource and
 * drawSource pull a purchase order, or in a return a purchase bill, into the header and lines.
 */
#include "tfrmstockedit.h"
#include "billfields.h"
#include "billwindowparts.h"
#include "commandtable.h"
#include "db.h"
#include "openbilleditor.h"
#include "partydetail.h"
#include "prompter.h"
#include "salebill.h"
#include "scannerpanel.h"
#include "session.h"
#include "tfrmfind.h"
#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using billfields::kInvoType;
using billfields::kSuppId;
using billfields::kTax;
using billfields::kWareName;

namespace {
} // namespace

// A fresh rules object is made here so the private constructor can hand the same shared pointer to
// both the base editor and m_rules.
TFrmStockEdit::TFrmStockEdit(QWidget *parent) : TFrmStockEdit(std::make_shared<StockBill::Rules>(), parent) {}

// The base class is initialised before the members, so the base receives its copy of rules before
// m_rules moves from it; m_fields can use document() because the base already exists.
TFrmStockEdit::TFrmStockEdit(std::shared_ptr<StockBill::Rules> rules, QWidget *parent)
    : BillEditor(StockBill::descriptor(), rules, parent), m_rules(std::move(rules)), m_fields(document())
{
    setObjectName(QStringLiteral("TFrmStockEdit"));
    const bool ret = IsReturnBill();
    setWindowTitle(ret ? QStringLiteral("采购退货单编辑") : QStringLiteral("采购单编辑"));
    titleLabel()->setText(ret ? QStringLiteral("采购退货单") : QStringLiteral("采购收货单"));
    buildHeader();

    QToolBar *t = toolStrip();
    // m_scanner must be set here because newBillDefaults dereferences it to clear the package
    // size.
    m_scanner = addEntryTools(this, t, bottomArea());
    // The lambda reads the supplier id when the action fires, so it always opens the detail of the
    // supplier shown at that moment.
    m_detail = t->addAction(QStringLiteral("明细帐目"), this, [this] {
        openPartyDetail(WindowIds::SupplierPurchaseDetail, document().text(kSuppId));
    });
    m_detail->setObjectName(QStringLiteral("actSupplierDetail"));
    // The action stays disabled when the supplier purchase detail window is not available.
    m_detail->setEnabled(partyDetailAvailable(WindowIds::SupplierPurchaseDetail));

    linesModel()->setPriceSide(BillLines::PriceSide::Purchase);
    // The price depends only on the product; the line number and entry path are ignored.
    linesModel()->setPricer([](int, const ProductInfo &p, BillLines::EntryPath) -> std::optional<Money> {
        return StockBill::priceFor(p);
    });
    grid()->setLastEntryField(StockBill::Amt);
    grid()->setCollectorFormat(LineImport::CollectorFormat::B);
    grid()->popupMenu()->setObjectName(QStringLiteral("linePopup"));
    grid()->exportAction()->setText(QStringLiteral("导出数据Excel"));
    grid()->importAction()->setText(QStringLiteral("导入数据Excel"));
}

void TFrmStockEdit::buildHeader()
{
    const bool ret = IsReturnBill();
    QGridLayout *h = headerLayout();
    auto label = [this](const QString &text) { return new QLabel(text, this); };
    m_supp = m_fields.combo(this, kSuppId, true);
    QDateTimeEdit *makeDate = m_fields.dateTime(this, QStringLiteral("MakeDate"));
    m_saleMan = m_fields.combo(this, QStringLiteral("SaleMan"));
    m_operater = m_fields.combo(this, QStringLiteral("Operater"));
    m_number = m_fields.line(this, QStringLiteral("EditStocId"));
    watchNumberField(m_number);
    m_order = m_fields.line(this, QStringLiteral("StocOrdeId"));
    // The order number cannot be typed; it is filled only through the trailing action, which runs
    // chooseSource.
    m_order->setReadOnly(true);
    m_order->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition)
        ->setObjectName(QStringLiteral("actDrawSource"));
    // addAction appends, so constLast() is the action added just above.
    connect(m_order->actions().constLast(), &QAction::triggered, this, [this] { chooseSource(); });
    m_ware = m_fields.combo(this, kWareName);
    m_invoice = m_fields.combo(this, kInvoType);
    m_remark = m_fields.line(this, QStringLiteral("Remark"));
    // Enter in the remark is kept by the field and then moves focus into the line grid, carrying
    // the entry walk from the header into the lines.
    m_remark->setProperty(enterwalk::KeepEnterProperty, true);
    connect(m_remark, &QLineEdit::returnPressed, this, [this] { grid()->view()->setFocus(); });

    h->addWidget(label(QStringLiteral("供应商")), 0, 0);
    h->addWidget(m_supp, 0, 1);
    h->addWidget(label(QStringLiteral("制单日期")), 0, 2);
    h->addWidget(makeDate, 0, 3);
    h->addWidget(label(ret ? QStringLiteral("退货单号") : QStringLiteral("单号")), 0, 4);
    h->addWidget(m_number, 0, 5);
    h->addWidget(label(QStringLiteral("采购人")), 1, 0);
    h->addWidget(m_saleMan, 1, 1);
    h->addWidget(label(QStringLiteral("制单人")), 1, 2);
    h->addWidget(m_operater, 1, 3);
    h->addWidget(label(ret ? QStringLiteral("采购单") : QStringLiteral("订单号")), 1, 4);
    h->addWidget(m_order, 1, 5);
    h->addWidget(label(ret ? QStringLiteral("退货仓库") : QStringLiteral("仓库")), 2, 0);
    h->addWidget(m_ware, 2, 1);
    h->addWidget(label(QStringLiteral("发票类型")), 2, 2);
    h->addWidget(m_invoice, 2, 3);
    h->addWidget(label(QStringLiteral("备注")), 3, 0);
    // The remark spans the five columns after its label on row 3.
    h->addWidget(m_remark, 3, 1, 1, 5);

    fillChoices();
    m_fields.onChanged([this](const QString &column) { headerChanged(column); });
}

void TFrmStockEdit::fillChoices()
{
    // One DbError ends the block, so a failing supplier query also leaves the people and warehouse
    // lists unfilled; the failure is only logged.
    try {
        HeaderFields::setItems(m_supp, StockBill::suppliers());
        const QStringList people = SaleBill::employees();
        HeaderFields::setItems(m_saleMan, people);
        HeaderFields::setItems(m_operater, people);
        HeaderFields::setItems(m_ware, SaleBill::warehouses());
    } catch (const DbError &e) {
        qWarning("purchase bill choices: %s", qPrintable(e.message()));
    }
    // Invoice types are set outside the try block, so they are filled even when a query fails.
    HeaderFields::setItems(m_invoice, SaleBill::invoiceTypes());
}

void TFrmStockEdit::headerChanged(const QString &column)
{
    // A change to the supplier or warehouse clears the mark on that widget; other columns, apart
    // from the invoice type, need nothing here.
    if (column == kSuppId) clearMark(m_supp);
    if (column == kWareName) clearMark(m_ware);
    if (column != kInvoType) return;
    // Only the current line takes the invoice type's rate; later lines get it as their default.
    m_rules->setDefaultTax(SaleBill::taxForInvoice(document().text(kInvoType)));
    setCurrentLineTax(*this, m_rules->defaultTax());
}

void TFrmStockEdit::newBillDefaults()
{
    BillDocument &d = document();
    // The warehouse defaults to the first choice only when the list is not empty.
    if (m_ware->count() > 0) d.setValue(kWareName, m_ware->itemText(0));
    d.setValue(kInvoType, SaleBill::invoiceTypes().first());
    m_rules->setDefaultTax(SaleBill::taxForInvoice(d.text(kInvoType)));
    // Only the first line, when there is one, gets the rate written; later lines take it from the
    // rules as their default.
    if (d.lineCount() > 0) d.setLineValue(0, kTax, m_rules->defaultTax().toString());
    m_scanner->entry().clearPackageSize();
}

void TFrmStockEdit::showHeader()
{
    m_fields.fill();
    // Unlike headerChanged this touches no line; it only makes lines entered afterwards use the
    // loaded bill's invoice rate.
    m_rules->setDefaultTax(SaleBill::taxForInvoice(document().text(kInvoType)));
}

QWidget *TFrmStockEdit::fieldWidget(BillDocument::Field field) const
{
    // Fields with no widget in this header give nullptr.
    switch (field) {
    case BillDocument::Field::Number: return m_number;
    case BillDocument::Field::Party: return m_supp;
    case BillDocument::Field::Warehouse: return m_ware;
    default: return nullptr;
    }
}

void TFrmStockEdit::chooseSource()
{
    // Column captions for drawing a purchase order; a return uses its own captions and reads
    // purchase bills from StockMaster instead.
    static const QStringList captions = {QStringLiteral("订单编号"), QStringLiteral("供应商编号"),
                                         QStringLiteral("采购员"), QStringLiteral("制单日期"),
                                         QStringLiteral("送货日期")};
    QString number;
    if (IsReturnBill())
        number = TFrmFind::lookUp(this,
                                  {QStringLiteral("采购单号"), QStringLiteral("供应商编号"), QStringLiteral("采购员"),
                                   QStringLiteral("制单日期"), QStringLiteral("送货日期")},
                                  {QStringLiteral("EditStocId"), QStringLiteral("SuppId"), QStringLiteral("SaleMan"),
                                   QStringLiteral("MakeDate"), QStringLiteral("ConfDate")},
                                  QStringLiteral("SELECT EditStocId, SuppId, SaleMan, MakeDate, ConfDate FROM StockMaster"));
    else
        number = TFrmFind::lookUp(this, captions,
                                  {QStringLiteral("EditStocOrdeId"), QStringLiteral("SuppId"), QStringLiteral("SaleName"),
                                   QStringLiteral("MakeDate"), QStringLiteral("ShipDate")},
                                  QStringLiteral("SELECT EditStocOrdeId, SuppId, SaleName, MakeDate, ShipDate "
                                                 "FROM StockOrderMaster"));
    // An empty number means the look-up was left without a choice, so nothing is drawn.
    if (!number.isEmpty()) drawSource(number);
}

bool TFrmStockEdit::drawSource(const QString &number)
{
    std::optional<BillSource> src;
    // A return copies a purchase bill and a receipt draws a purchase order; a database error is
    // shown to the user and nothing is changed.
    try {
        src = IsReturnBill() ? StockBill::purchaseBillByNumber(number) : OrderBill::purchaseOrderByNumber(number);
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
        return false;
    }
    // No bill with that number: false, with no message.
    if (!src) return false;
    BillDocument &d = document();
    // The source id goes into the read-only order field.
    d.setValue(QStringLiteral("StocOrdeId"), src->id);
    d.setValue(kSuppId, src->party);
    d.setValue(QStringLiteral("SaleMan"), src->saleMan);
    d.setValue(kInvoType, src->invoType);
    // Refreshes the widgets from the values just set and resets the default tax from the drawn
    // invoice type before any line is entered.
    showHeader();
    // Lines are entered from the current line on, each with its source unit price; the callback
    // reports whether the product could be entered. The method returns true even when some lines
    // are refused.
    OrderBill::drawLines(*linesModel(), currentLine(), *src, [this](int line, const BillSource::Line &l) {
        return linesModel()->enterProduct(line, l.code, BillLines::EntryPath::Other, l.unitPrice).has_value();
    });
    return true;
}

void registerStockEditWindows()
{
    // The factory ignores the request and always opens an empty editor.
    registerWindowFactory(WindowIds::PurchaseEdit, [](const WindowRequest &) -> QWidget * { return new TFrmStockEdit; });
    auto create = []() -> BillEditor * { return new TFrmStockEdit; };
    // The two kinds share one factory and differ only in their code and the first flag.
    registerBillEditorKind(QStringLiteral("采购入库"), {QStringLiteral("0202"), false, false, false, create});
    registerBillEditorKind(QStringLiteral("采购退货"), {QStringLiteral("0203"), true, false, false, create});
}
