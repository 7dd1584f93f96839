/*
 * Edits sale bills on SaleSideEditor. Its toolbar adds customer detail, export and collector
 * import, and a scanner feeds the grid. A read-only order field draws a sales order picked in
 * TFrmFind into the header and lines. Captions follow the document's return and cash flags, or the
 * editor's own defaults when the bill has none. Products are entered through enterProduct, which
 * shows database errors. Export writes the visible rows to an xlsx file in the temp folder and
 * opens it through a replaceable opener.
 */
#include "tfrmsaleedit.h"
#include "billfields.h"
#include "billwindowparts.h"
#include "billprint.h"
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

using billfields::kCustId;
using billfields::kTax;
using billfields::kWareName;

namespace {
// One function-local opener serves every sale window, so setFileOpener changes it for all of them.
TFrmSaleEdit::FileOpener &fileOpener()
{
    static TFrmSaleEdit::FileOpener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}

} // namespace

void TFrmSaleEdit::setFileOpener(FileOpener opener)
{
    // An empty opener restores the QDesktopServices default.
    fileOpener() = opener ? std::move(opener) : [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

// The rules are built with the promotion read for today's date.
TFrmSaleEdit::TFrmSaleEdit(QWidget *parent)
    : TFrmSaleEdit(std::make_shared<SaleBill::Rules>(SaleBill::readPromotion(Clock::today())), parent)
{
}

TFrmSaleEdit::TFrmSaleEdit(std::shared_ptr<SaleBill::Rules> rules, QWidget *parent)
    : SaleSideEditor(SaleBill::descriptor(), std::move(rules),
                     {.numberLabel = QStringLiteral("销售单号"), .discount = true, .addressToRemark = true,
                      .orderField = true},
                     parent)
{
    setObjectName(QStringLiteral("TFrmSaleEdit"));
    QToolBar *t = toolStrip();
    QAction *detail = t->addAction(QStringLiteral("明细帐目"), this, [this] { openCustomerDetail(); });
    detail->setObjectName(QStringLiteral("actCustomerDetail"));
    // Enabled once the customer detail report is there to open.
    detail->setEnabled(hasWindowFactory(WindowIds::CustomerSalesDetail));
    t->addAction(QStringLiteral("导出数据"), this, [this] { exportData(); })->setObjectName(QStringLiteral("actExportData"));
    QAction *collector = t->addAction(QStringLiteral("采集器导入"), this, [this] { grid()->importFromCollector(); });
    collector->setObjectName(QStringLiteral("actCollector"));
    collector->setProperty(EditsLinesProperty, true);
    addScanner(grid(), this, nullptr);
    // Enter on 折后金额 appends a line.
    grid()->setLastEntryField(SaleBill::DiscAmt);
    BillPrint::addPrintOptions(grid()->popupMenu(), this);
    // The order field's ellipsis draws a sales order into the bill.
    if (m_order) {
        m_order->setReadOnly(true);
        QAction *draw = m_order->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                           QLineEdit::TrailingPosition);
        draw->setObjectName(QStringLiteral("actDrawOrder"));
        connect(draw, &QAction::triggered, this, [this] { chooseOrder(); });
    }
    setCaptions();
}

void TFrmSaleEdit::setCaptions()
{
    const BillDocument &d = document();
    // A flag stored in the bill wins over the editor's default. A stored RetuTag of false with
    // IsReturnBill true still gives the normal captions, and return takes precedence over cash.
    const bool ret = d.value(QStringLiteral("RetuTag")).isValid() ? d.flag(QStringLiteral("RetuTag")) : IsReturnBill();
    const bool cash = d.value(QStringLiteral("CashTag")).isValid() ? d.flag(QStringLiteral("CashTag")) : IsCashSale();
    if (ret) {
        setWindowTitle(QStringLiteral("销售退货单编辑"));
        titleLabel()->setText(QStringLiteral("销售退货"));
        numberLabel()->setText(QStringLiteral("退货单号"));
    } else if (cash) {
        setWindowTitle(QStringLiteral("现款销售单编辑"));
        titleLabel()->setText(QStringLiteral("现款销售单"));
        numberLabel()->setText(QStringLiteral("销售单号"));
    } else {
        setWindowTitle(QStringLiteral("销售单编辑"));
        titleLabel()->setText(QStringLiteral("销售出货单"));
        numberLabel()->setText(QStringLiteral("销售单号"));
    }
}

void TFrmSaleEdit::showHeader()
{
    SaleSideEditor::showHeader();
    // Captions are redone after the base fills the header, since a loaded or drawn bill may carry
    // other flags.
    setCaptions();
}

bool TFrmSaleEdit::enterProduct(int line, const QString &code, SaleBill::EntryPath path, std::optional<Money> price,
                                std::optional<Quantity> tax)
{
    std::optional<ProductInfo> p;
    try {
        // On a database error p stays empty: the message is shown and false is returned. The tax
        // is written only when a product was entered and a tax was passed.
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
    // Lists every sales order with no filter. A cancelled look-up returns "", and nothing is
    // drawn.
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
        // A database error shows a message. An unknown id gives no source and returns false
        // without one.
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
    d.setValue(QStringLiteral("InvoType"), src->invoType);
    // Refreshes the header widgets and captions from the values just set before the lines are
    // drawn.
    showHeader();
    // Lines are drawn from the current line on. Each one goes through enterProduct with the
    // order's unit price.
    OrderBill::drawLines(*linesModel(), currentLine(), *src, [this](int line, const BillSource::Line &l) {
        return enterProduct(line, l.code, SaleBill::EntryPath::SalesOrder, l.unitPrice);
    });
    return true;
}

void TFrmSaleEdit::productChosen(int line, const QString &code)
{
    // Blank codes are ignored.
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
    // Rows follow the grid's visible order, each mapped to its document line. Every barcode cell
    // gets an "X" prefix, which alone is "X" when the product is unknown.
    for (int row = 0; row < grid()->rowCount(); ++row) {
        const int i = grid()->sourceRow(row);
        const auto p = saleRules().productOf(d.lineValue(i, QStringLiteral("EditProdId")).toString());
        const SaleBill::Amounts a = saleRules().amounts(d, i);
        rows.append({QStringLiteral("X") + (p ? p->barcode : QString()), p ? p->name : QString(),
                     p ? p->unit : QString(), Quantity::fromVariant(d.lineValue(i, QStringLiteral("Quantity"))).format(2),
                     a.price.format(2), p ? p->tPrice.format(2) : QString(), p ? p->cPrice.format(2) : QString()});
    }
    // Bill id plus a millisecond timestamp keeps repeated exports from overwriting each other.
    const QString path = QDir(QDir::tempPath())
                             .filePath(QStringLiteral("stockdesk-%1-%2.xlsx")
                                           .arg(d.billId(), Clock::now().toString(QStringLiteral("yyyyMMddHHmmsszzz"))));
    QString error;
    if (!ExportRowsToXlsx(path, titles, rows, &error)) {
        qWarning("export: %s", qPrintable(error));
        prompter().inform(QStringLiteral("导入数据出错！请检查文件的格式是否正确！"), info, Prompter::Icon::Error);
        return false;
    }
    // The path is reported as soon as the file is written, even when opening it then fails.
    if (writtenPath) *writtenPath = path;
    // A false from the opener returns false even though the file exists.
    if (!fileOpener()(QUrl::fromLocalFile(path))) {
        prompter().inform(QStringLiteral("Excel没有安装！"), info, Prompter::Icon::Warning);
        return false;
    }
    prompter().inform(QStringLiteral("数据导出成功!"), QStringLiteral("警告"), Prompter::Icon::Information);
    return true;
}

void TFrmSaleEdit::openCustomerDetail()
{
    // Opens the sales detail for the customer in the header.
    openPartyDetail(WindowIds::CustomerSalesDetail, document().text(kCustId));
}

void registerSaleEditWindows()
{
    registerWindowFactory(WindowIds::SaleEdit, [](const WindowRequest &) -> QWidget * { return new TFrmSaleEdit; });
    auto create = []() -> BillEditor * { return new TFrmSaleEdit; };
    // All three kinds build the same window. Its captions come from the bill's flags as
    // setCaptions reads them.
    registerBillEditorKind(QStringLiteral("往来销售"), {QStringLiteral("0302"), false, false, false, create});
    registerBillEditorKind(QStringLiteral("销售退货"), {QStringLiteral("0304"), true, false, false, create});
    registerBillEditorKind(QStringLiteral("现款销售"), {QStringLiteral("0302"), false, true, false, create});
}
