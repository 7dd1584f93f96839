#include "tfrmsaleedit.h"
#include "billwindowparts.h"
#include "clock.h"
#include "commandtable.h"
#include "datagrid.h"
#include "openbilleditor.h"
#include "orderbill.h"
#include "partydetail.h"
#include "tfrmfind.h"
#include "db.h"
#include "prompter.h"
#include "scannerpanel.h"
#include "session.h"
#include "utilty.h"
#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
TFrmSaleEdit::FileOpener &fileOpener()
{
    static TFrmSaleEdit::FileOpener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}

const QString kCustId = QStringLiteral("CustId");
const QString kDisCount = QStringLiteral("DisCount");
const QString kInvoType = QStringLiteral("InvoType");
const QString kWareName = QStringLiteral("WareName");
const QString kRemark = QStringLiteral("Remark");
const QString kTax = QStringLiteral("Tax");
const QString kBadNumber = QStringLiteral("非法数值!!请重输!");

void selectText(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(box->findText(text.trimmed()));
}
} // namespace

void TFrmSaleEdit::setFileOpener(FileOpener opener)
{
    fileOpener() = opener ? std::move(opener) : [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

TFrmSaleEdit::TFrmSaleEdit(QWidget *parent)
    : TFrmSaleEdit(std::make_shared<SaleBill::Rules>(SaleBill::readPromotion(Clock::today())), parent)
{
}

TFrmSaleEdit::TFrmSaleEdit(std::shared_ptr<SaleBill::Rules> rules, QWidget *parent)
    : BillEditor(SaleBill::descriptor(), rules, parent), m_rules(std::move(rules))
{
    setObjectName(QStringLiteral("TFrmSaleEdit"));
    QGridLayout *h = headerLayout();
    auto label = [this](const QString &text) { return new QLabel(text, this); };
    auto named = [](QWidget *w, const QString &name) { w->setObjectName(name); return w; };

    m_cust = new QComboBox(this);
    named(m_cust, kCustId);
    m_makeDate = new QDateTimeEdit(this);
    named(m_makeDate, QStringLiteral("MakeDate"));
    m_makeDate->setCalendarPopup(true);
    m_makeDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    m_saleMan = new QComboBox(this);
    named(m_saleMan, QStringLiteral("SaleMan"));
    m_operater = new QComboBox(this);
    named(m_operater, QStringLiteral("Operater"));
    m_numberLabel = label(QStringLiteral("销售单号"));
    m_numberLabel->setObjectName(QStringLiteral("numberLabel"));
    m_number = new QLineEdit(this);
    named(m_number, QStringLiteral("EditSaleId"));
    m_number->setMaxLength(20);
    watchNumberField(m_number);
    m_order = new QLineEdit(this);
    named(m_order, QStringLiteral("SaleOrdeId"));
    m_order->setReadOnly(true);
    QAction *draw = m_order->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                       QLineEdit::TrailingPosition);
    draw->setObjectName(QStringLiteral("actDrawOrder"));
    connect(draw, &QAction::triggered, this, [this] { chooseOrder(); });
    m_ware = new QComboBox(this);
    named(m_ware, kWareName);
    m_invoice = new QComboBox(this);
    named(m_invoice, kInvoType);
    m_invoice->addItems(SaleBill::invoiceTypes());
    m_remark = new QLineEdit(this);
    named(m_remark, kRemark);
    m_remark->setMaxLength(30);
    m_discount = new QLineEdit(this);
    named(m_discount, kDisCount);

    h->addWidget(label(QStringLiteral("客户")), 0, 0);
    h->addWidget(m_cust, 0, 1);
    h->addWidget(label(QStringLiteral("制单日期")), 0, 2);
    h->addWidget(m_makeDate, 0, 3);
    h->addWidget(m_numberLabel, 0, 4);
    h->addWidget(m_number, 0, 5);
    h->addWidget(label(QStringLiteral("业务员")), 1, 0);
    h->addWidget(m_saleMan, 1, 1);
    h->addWidget(label(QStringLiteral("制单人")), 1, 2);
    h->addWidget(m_operater, 1, 3);
    h->addWidget(label(QStringLiteral("销售订单")), 1, 4);
    h->addWidget(m_order, 1, 5);
    h->addWidget(label(QStringLiteral("存放仓库")), 2, 0);
    h->addWidget(m_ware, 2, 1);
    h->addWidget(label(QStringLiteral("票据类型")), 2, 2);
    h->addWidget(m_invoice, 2, 3);
    h->addWidget(label(QStringLiteral("备注")), 3, 0);
    h->addWidget(m_remark, 3, 1, 1, 3);
    auto *disc = new QHBoxLayout;
    disc->addWidget(label(QStringLiteral("折扣率:")));
    disc->addWidget(m_discount);
    disc->addWidget(label(QStringLiteral("%")));
    h->addLayout(disc, 3, 4, 1, 2);

    QToolBar *t = toolStrip();
    t->addAction(QStringLiteral("明细帐目"), this, [this] { openCustomerDetail(); })
        ->setObjectName(QStringLiteral("actCustomerDetail"));
    t->addAction(QStringLiteral("导出数据"), this, [this] { exportData(); })->setObjectName(QStringLiteral("actExportData"));

    auto *scan = new QToolButton(this);
    scan->setObjectName(QStringLiteral("btnScanner"));
    t->addAction(QStringLiteral("采集器导入"), this, [this] { grid()->importFromCollector(); })
        ->setObjectName(QStringLiteral("actCollector"));
    t->addWidget(scan);
    m_scanner = new ScannerPanel(grid(), this);
    bottomArea()->addWidget(m_scanner);
    m_scanner->attachToggle(scan);

    // Lines: the sales price of each entry path, Enter on 折后金额 appends, no grid without a customer.
    linesModel()->setPricer([this](int, const ProductInfo &p, BillLines::EntryPath path) -> std::optional<Money> {
        return SaleBill::priceFor(SaleBill::entryPathOf(path), p,
                                  m_rules->promotion().inForce)
            .unitPrice;
    });
    grid()->setLastEntryField(SaleBill::DiscAmt);
    grid()->setEnterGuard([this] {
        if (!m_cust->currentData().toString().isEmpty()) return true;
        markField(m_cust);
        m_cust->setFocus();
        return false;
    });

    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("promotionBanner"));
    m_banner->setStyleSheet(QStringLiteral("color: red;"));
    bottomArea()->addWidget(m_banner);
    m_banner->setVisible(m_rules->promotion().inForce);
    if (m_rules->promotion().inForce) m_banner->setText(m_rules->promotion().banner());

    fillChoices();

    connect(m_cust, &QComboBox::currentIndexChanged, this, [this] { if (!m_filling) customerChanged(); });
    connect(m_invoice, &QComboBox::currentIndexChanged, this, [this] { if (!m_filling) invoiceChanged(); });
    connect(m_ware, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling) return;
        clearMark(m_ware);
        document().setValue(kWareName, m_ware->currentText());
    });
    connect(m_saleMan, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) document().setValue(QStringLiteral("SaleMan"), m_saleMan->currentText());
    });
    connect(m_operater, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) document().setValue(QStringLiteral("Operater"), m_operater->currentText());
    });
    connect(m_makeDate, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &dt) {
        if (!m_filling) document().setValue(QStringLiteral("MakeDate"), dt);
    });
    connect(m_number, &QLineEdit::textChanged, this, [this](const QString &s) {
        if (!m_filling) document().setValue(QStringLiteral("EditSaleId"), s);
    });
    connect(m_order, &QLineEdit::textChanged, this, [this](const QString &s) {
        if (!m_filling) document().setValue(QStringLiteral("SaleOrdeId"), s);
    });
    connect(m_remark, &QLineEdit::textChanged, this, [this](const QString &s) {
        if (!m_filling) document().setValue(kRemark, s);
    });
    connect(m_discount, &QLineEdit::editingFinished, this, [this] { if (!m_filling) checkDiscount(); });
    // Enter in the remark and in the discount goes to the grid.
    for (QLineEdit *e : {m_remark, m_discount}) {
        e->setProperty(enterwalk::KeepEnterProperty, true);
        connect(e, &QLineEdit::returnPressed, this, [this, e] {
            // The discount is checked by editingFinished, which follows.
            if (e == m_discount && !SaleBill::parseDiscount(e->text())) return;
            grid()->view()->setFocus();
        });
    }

    setCaptions();
}

void TFrmSaleEdit::fillChoices()
{
    m_filling = true;
    m_cust->clear();
    for (const auto &c : SaleBill::customers()) m_cust->addItem(c.second, c.first);
    m_cust->setCurrentIndex(-1);
    const QStringList people = SaleBill::employees();
    m_saleMan->clear();
    m_saleMan->addItems(people);
    m_saleMan->setCurrentIndex(-1);
    m_operater->clear();
    m_operater->addItems(people);
    m_operater->setCurrentIndex(-1);
    m_ware->clear();
    m_ware->addItems(SaleBill::warehouses());
    m_ware->setCurrentIndex(-1);
    m_filling = false;
}

void TFrmSaleEdit::setCaptions()
{
    const BillDocument &d = document();
    const bool ret = d.value(QStringLiteral("RetuTag")).isValid() ? d.flag(QStringLiteral("RetuTag")) : IsReturnBill();
    const bool cash = d.value(QStringLiteral("CashTag")).isValid() ? d.flag(QStringLiteral("CashTag")) : IsCashSale();
    if (ret) {
        setWindowTitle(QStringLiteral("销售退货单编辑"));
        titleLabel()->setText(QStringLiteral("销售退货"));
        m_numberLabel->setText(QStringLiteral("退货单号"));
    } else if (cash) {
        setWindowTitle(QStringLiteral("现款销售单编辑"));
        titleLabel()->setText(QStringLiteral("现款销售单"));
        m_numberLabel->setText(QStringLiteral("销售单号"));
    } else {
        setWindowTitle(QStringLiteral("销售单编辑"));
        titleLabel()->setText(QStringLiteral("销售出货单"));
        m_numberLabel->setText(QStringLiteral("销售单号"));
    }
}

void TFrmSaleEdit::newBillDefaults()
{
    BillDocument &d = document();
    if (m_ware->count() > 0) d.setValue(kWareName, m_ware->itemText(0));
    // 票据类型 "收据", with its change handling: default tax 0 on the first line.
    d.setValue(kInvoType, SaleBill::invoiceTypes().first());
    m_rules->setDefaultTax(SaleBill::taxForInvoice(d.text(kInvoType)));
    if (d.lineCount() > 0) d.setLineValue(0, kTax, m_rules->defaultTax().toString());
    m_scanner->entry().clearPackageSize();
}

void TFrmSaleEdit::showHeader()
{
    const BillDocument &d = document();
    m_filling = true;
    m_cust->setCurrentIndex(m_cust->findData(d.text(kCustId).trimmed()));
    m_makeDate->setDateTime(dateTimeOf(d.value(QStringLiteral("MakeDate"))));
    selectText(m_saleMan, d.text(QStringLiteral("SaleMan")));
    selectText(m_operater, d.text(QStringLiteral("Operater")));
    m_number->setText(d.text(QStringLiteral("EditSaleId")));
    m_order->setText(d.text(QStringLiteral("SaleOrdeId")));
    selectText(m_ware, d.text(kWareName));
    selectText(m_invoice, d.text(kInvoType));
    m_remark->setText(d.text(kRemark));
    m_discount->setText(d.value(kDisCount).isNull() ? QString() : QString::number(d.value(kDisCount).toInt()));
    m_filling = false;
    setCaptions();
}

QWidget *TFrmSaleEdit::fieldWidget(BillDocument::Field field) const
{
    switch (field) {
    case BillDocument::Field::Number: return m_number;
    case BillDocument::Field::Party: return m_cust;
    case BillDocument::Field::Warehouse: return m_ware;
    default: return nullptr;
    }
}

void TFrmSaleEdit::customerChanged()
{
    clearMark(m_cust);
    BillDocument &d = document();
    const QString custId = m_cust->currentData().toString();
    d.setValue(kCustId, custId);
    if (custId.isEmpty()) return;
    SaleBill::CustomerTerms terms;
    try {
        terms = SaleBill::customerTerms(custId);
    } catch (const DbError &) {
        return;
    }
    if (terms.discount) d.setValue(kDisCount, *terms.discount);
    if (!OpenExisting()) d.setValue(kRemark, terms.address);
    showHeader();
    linesModel()->refreshCalculated();
}

void TFrmSaleEdit::invoiceChanged()
{
    BillDocument &d = document();
    d.setValue(kInvoType, m_invoice->currentText());
    m_rules->setDefaultTax(SaleBill::taxForInvoice(m_invoice->currentText()));
    // Only the current line takes the new rate; later lines get it as their default.
    setCurrentLineTax(*this, m_rules->defaultTax());
}

bool TFrmSaleEdit::checkDiscount()
{
    const auto n = SaleBill::parseDiscount(m_discount->text());
    if (!n) {
        prompter().inform(kBadNumber, session().BoxCaption, Prompter::Icon::Warning);
        m_discount->setFocus();
        m_discount->selectAll();
        return false;
    }
    document().setValue(kDisCount, *n);
    linesModel()->refreshCalculated();
    return true;
}

bool TFrmSaleEdit::enterProduct(int line, const QString &code, SaleBill::EntryPath path, std::optional<Money> price,
                                std::optional<Quantity> tax)
{
    std::optional<ProductInfo> p;
    try {
        p = linesModel()->enterProduct(line, code, SaleBill::linePathOf(path), price);
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
    }
    if (p && tax) linesModel()->setLineValue(line, kTax, tax->toString());
    return p.has_value();
}

void TFrmSaleEdit::productEntered(int line, const QString &code, BillLines::EntryPath path)
{
    // A product picked in the look-up window carries its average purchase cost in the header's warehouse.
    if (path != BillLines::EntryPath::LookUp) return;
    try {
        linesModel()->setLineValue(line, QStringLiteral("CostPric"),
                                   AveragePurchaseCost(code, document().text(kWareName)).toString());
    } catch (const DbError &e) {
        qWarning("average cost: %s", qPrintable(e.message()));
    }
}

void TFrmSaleEdit::chooseOrder()
{
    const QString id = TFrmFind::lookUp(
        this,
        {QStringLiteral("订单编号"), QStringLiteral("客户编号"), QStringLiteral("业务员"), QStringLiteral("制单日期"),
         QStringLiteral("送货日期")},
        {QStringLiteral("SaleOrdeId"), QStringLiteral("CustId"), QStringLiteral("SaleName"), QStringLiteral("MakeDate"),
         QStringLiteral("SaleDate")},
        QStringLiteral("SELECT SaleOrdeId, CustId, SaleName, MakeDate, SaleDate FROM SaleOrderMaster"));
    if (!id.isEmpty()) drawOrder(id);
}

bool TFrmSaleEdit::drawOrder(const QString &saleOrdeId)
{
    std::optional<BillSource> src;
    try {
        src = OrderBill::saleOrderById(saleOrdeId);
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
        return false;
    }
    if (!src) return false;
    BillDocument &d = document();
    d.setValue(QStringLiteral("SaleOrdeId"), src->id);
    d.setValue(kCustId, src->party);
    d.setValue(QStringLiteral("SaleMan"), src->saleMan);
    d.setValue(kInvoType, src->invoType);
    showHeader();
    OrderBill::drawLines(*linesModel(), currentLine(), *src, [this](int line, const BillSource::Line &l) {
        return enterProduct(line, l.code, SaleBill::EntryPath::SalesOrder, l.unitPrice);
    });
    return true;
}

void TFrmSaleEdit::productChosen(int line, const QString &code)
{
    if (code.trimmed().isEmpty()) return;
    enterProduct(line, code, SaleBill::EntryPath::Lookup);
}

bool TFrmSaleEdit::exportData(QString *writtenPath)
{
    static const QString info = QStringLiteral("提示信息");
    const BillDocument &d = document();
    const QStringList titles = {QStringLiteral("商品条码"), QStringLiteral("商品名称"), QStringLiteral("单位"),
                                QStringLiteral("数量"),     QStringLiteral("售价"),     QStringLiteral("特价"),
                                QStringLiteral("促价")};
    QList<QVariantList> rows;
    for (int row = 0; row < grid()->rowCount(); ++row) {
        const int i = grid()->sourceRow(row);
        const auto p = m_rules->productOf(d.lineValue(i, QStringLiteral("EditProdId")).toString());
        const SaleBill::Amounts a = m_rules->amounts(d, i);
        rows.append({QStringLiteral("X") + (p ? p->barcode : QString()), p ? p->name : QString(),
                     p ? p->unit : QString(), Quantity::fromVariant(d.lineValue(i, QStringLiteral("Quantity"))).format(2),
                     a.price.format(2), p ? p->tPrice.format(2) : QString(), p ? p->cPrice.format(2) : QString()});
    }
    const QString path = QDir(QDir::tempPath())
                             .filePath(QStringLiteral("stockdesk-%1-%2.xlsx")
                                           .arg(d.billId(), Clock::now().toString(QStringLiteral("yyyyMMddHHmmsszzz"))));
    QString error;
    if (!ExportRowsToXlsx(path, titles, rows, &error)) {
        qWarning("export: %s", qPrintable(error));
        prompter().inform(QStringLiteral("导入数据出错！请检查文件的格式是否正确！"), info, Prompter::Icon::Error);
        return false;
    }
    if (writtenPath) *writtenPath = path;
    if (!fileOpener()(QUrl::fromLocalFile(path))) {
        prompter().inform(QStringLiteral("Excel没有安装！"), info, Prompter::Icon::Warning);
        return false;
    }
    prompter().inform(QStringLiteral("数据导出成功!"), QStringLiteral("警告"), Prompter::Icon::Information);
    return true;
}

void TFrmSaleEdit::openCustomerDetail()
{
    openPartyDetail(WindowIds::CustomerSalesDetail, document().text(kCustId));
}

void registerSaleEditWindows()
{
    registerWindowFactory(WindowIds::SaleEdit, [](const WindowRequest &) -> QWidget * { return new TFrmSaleEdit; });
    auto create = []() -> BillEditor * { return new TFrmSaleEdit; };
    registerBillEditorKind(QStringLiteral("往来销售"), {QStringLiteral("0302"), false, false, false, create});
    registerBillEditorKind(QStringLiteral("销售退货"), {QStringLiteral("0304"), true, false, false, create});
    registerBillEditorKind(QStringLiteral("现款销售"), {QStringLiteral("0302"), false, true, false, create});
}
