#include "tfrmsaleedit.h"
#include "billprint.h"
#include "clock.h"
#include "commandtable.h"
#include "datagrid.h"
#include "openbilleditor.h"
#include "db.h"
#include "prompter.h"
#include "scannerpanel.h"
#include "session.h"
#include "tmainfrm.h"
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
#include <QMdiArea>
#include <QMdiSubWindow>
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
const QString kWareName = QStringLiteral("WareName");
const QString kTax = QStringLiteral("Tax");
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
    : SaleSideEditor(SaleBill::descriptor(), std::move(rules),
                     {.numberLabel = QStringLiteral("销售单号"), .discount = true, .addressToRemark = true,
                      .orderField = true},
                     parent)
{
    setObjectName(QStringLiteral("TFrmSaleEdit"));
    QToolBar *t = toolStrip();
    t->addAction(QStringLiteral("明细帐目"), this, [this] { openCustomerDetail(); })
        ->setObjectName(QStringLiteral("actCustomerDetail"));
    t->addAction(QStringLiteral("导出数据"), this, [this] { exportData(); })->setObjectName(QStringLiteral("actExportData"));
    QAction *collector = t->addAction(QStringLiteral("采集器导入"), this, [this] { grid()->importFromCollector(); });
    collector->setObjectName(QStringLiteral("actCollector"));
    collector->setProperty(EditsLines, true);
    addScanner(grid(), this, nullptr);
    // Enter on 折后金额 appends a line.
    grid()->setLastEntryField(SaleBill::DiscAmt);
    BillPrint::addPrintOptions(grid()->popupMenu(), this);
    setCaptions();
}

void TFrmSaleEdit::setCaptions()
{
    const BillDocument &d = document();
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
    setCaptions();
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
        const auto p = saleRules().productOf(d.lineValue(i, QStringLiteral("EditProdId")).toString());
        const SaleBill::Amounts a = saleRules().amounts(d, i);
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
    const QString id = WindowIds::CustomerSalesDetail;
    if (!hasWindowFactory(id)) return;
    for (const Commands::Command &c : Commands::table()) {
        if (c.window != id) continue;
        if (!c.code.isEmpty() && !CheckPower(c.column(), c.code)) return;
        break;
    }
    session().RepRelaId = document().text(kCustId).trimmed();
    TMainFrm *main = TMainFrm::instance();
    QMdiArea *area = main ? main->mdiArea() : nullptr;
    QWidget *w = createWindow(id, {QString(), main, area});
    if (!w) return;
    if (area && !qobject_cast<QMdiSubWindow *>(w->parentWidget())) area->addSubWindow(w)->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
}

void registerSaleEditWindows()
{
    registerWindowFactory(WindowIds::SaleEdit, [](const WindowRequest &) -> QWidget * { return new TFrmSaleEdit; });
    auto create = []() -> BillEditor * { return new TFrmSaleEdit; };
    registerBillEditorKind(QStringLiteral("往来销售"), {QStringLiteral("0302"), false, false, false, create});
    registerBillEditorKind(QStringLiteral("销售退货"), {QStringLiteral("0304"), true, false, false, create});
    registerBillEditorKind(QStringLiteral("现款销售"), {QStringLiteral("0302"), false, true, false, create});
}
