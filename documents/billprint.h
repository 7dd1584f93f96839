#pragma once
// Printed bills: the values a bill hands to its layout, HTML templates with a few placeholders and a
// repeated block for the lines, rendering into a QPrinter (A4 portrait, 10 mm margins) and the preview.
//
// Template language (built-in layouts and the user files "RpSale.html" / "RpOrderSale.html"):
//   {{name}}                      a bill value, HTML-escaped: title, number, date, party (alias mclient),
//                                 warehouse (alias mStore), remark, discount, capitals (alias mDaxie), total,
//                                 operater, deliveryDate, sumQuantity, sumAmt, sumDiscAmt, sumTaxAmt;
//                                 warehouse bills also outWarehouse, inWarehouse, ioType, person, batch, kit,
//                                 kitQuantity
//   <!--lines--> ... <!--/lines-->  repeated once per line; inside it the line values EditProdId,
//                                 ProdBarCode, ProdName, Unit, Quantity, UnitPric, Amt, DiscAmt, Price,
//                                 TaxAmt, Direction ("换入" / "换出") and Cs
//   an element with id="Memo34"   its text is replaced by the return title ("    退货单   ") on a return
// Rows inside <thead> are repeated at the top of every page.
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class BillDocument;
class BillEditor;
class QAction;
class QMenu;
class QPrinter;
class QWidget;

namespace BillPrint {

inline const QString ReturnTitle = QStringLiteral("    退货单   ");
inline const QString SalePrintKey = QStringLiteral("SalePrint");
inline const QString OkText = QStringLiteral("OK");

// The values of one printed bill.
struct PrintedBill {
    QVariantMap values;         // bill values by placeholder name
    QList<QVariantMap> lines;   // line values by placeholder name
    bool isReturn = false;      // puts ReturnTitle into Memo34
};

// Line fields and their captions, in the order of a spreadsheet export.
const QList<std::pair<QString, QString>> &lineFields();

// Reads the values from a cached bill: number, date, party name, warehouse, remark, discount "95%",
// the lines with names, units and amounts, and the sums. Capitals are of the given sum (e.g. "sumTaxAmt").
// A unit price the rules calculate (a price shown but not stored) is printed in place of the stored one.
PrintedBill collect(const BillDocument &doc, const QString &capitalsOf);

// Expands a template. On error returns nullopt and sets *error to a message naming file and line.
std::optional<QString> expand(const QString &templateText, const PrintedBill &bill, const QString &fileName,
                              QString *error);

// The layouts of the program.
enum class Layout { SaleBill, PurchaseBill, PartsSale, Exchange, SaleOrderForm, PurchaseOrderForm };
QString builtInTemplate(Layout layout);
// The form of a warehouse bill: the title, the header texts in one row (placeholders allowed), the columns
// 货品编号, 品名型号规格, 单位, 数量, 成本价, 金额, the total row "合        计", "<小写>" with the amount total
// and "<大写>" (followed by the amount in capitals only when `capitals`), and the signature line ending in
// "开单人：" with the operater.
QString warehouseForm(const QString &name, const QStringList &headerTexts, bool capitals);

// User templates in the data folder.
enum class UserTemplate { Sale, OrderSale };
QString userTemplatePath(UserTemplate t);
QString defaultUserTemplate(UserTemplate t);
// Writes the default when the file is not there (never overwrites). The template text, or nullopt with
// *error naming the file when it cannot be written or read.
std::optional<QString> loadUserTemplate(UserTemplate t, QString *error);

// "SalePrint": 1 for "print1", else 2; and the choice of the "打印选项" menu (shows "OK").
int salePrintStyle();
void chooseSalePrintStyle(int style);

// A4 portrait, 10 mm margins.
void setupPrinter(QPrinter &printer);
// Lays the HTML out on the printer's pages and prints it.
void render(const QString &html, QPrinter *printer);
bool writePdf(const QString &html, const QString &path);
// Lines as .xlsx (the preview's "导出Excel").
bool writeXlsx(const PrintedBill &bill, const QString &path, QString *error = nullptr);

// What a print command produced; shown by the previewer.
struct PrintJob {
    QString title;
    QString html;
    PrintedBill bill;
};
// Shows the preview (zoom, page set-up, print, export to PDF and .xlsx). Replaceable in tests.
using Previewer = std::function<void(const PrintJob &job, QWidget *parent)>;
void setPreviewer(Previewer p);
void preview(const PrintJob &job, QWidget *parent);

// The print job of an editor's bill, by its master table; nullopt (message shown) when the template fails.
std::optional<PrintJob> jobFor(const BillEditor &editor);
// The job of a template over collected values; nullopt (message naming `fileName` shown) when it fails.
std::optional<PrintJob> jobFromTemplate(const QString &templateText, const QString &fileName, const PrintedBill &bill,
                                        const QString &title);
// A print handler for BillEditor::setPrintHandler: previews the job `make` returns; failures are shown.
std::function<void(BillEditor &)> previewHandler(std::function<std::optional<PrintJob>(BillEditor &)> make);
// Registers the print handlers of every printable bill kind (not the receipt and payment bill).
void registerPrintHandlers();

// "自定义" / "自定义单据": the template editor with preview on the user file (written first if missing).
void customizeTemplate(UserTemplate t, QWidget *parent);
// The sales bill grid's pop-up: a separator and "打印选项" with "样板1", "样板2" and "自定义".
QMenu *addPrintOptions(QMenu *popup, QWidget *parent);
// The sales order grid's pop-up item "自定义单据".
QAction *addOrderTemplateItem(QMenu *popup, QWidget *parent);

} // namespace BillPrint
