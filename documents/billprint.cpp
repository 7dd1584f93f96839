/*
 * Turns an open bill into printable HTML and shows it in a print preview. jobFor picks a layout
 * from the bill's master table and the sale print style: either a built-in template or a user
 * template file that is created from a default on first use. collect reads header values, line
 * values and sums from the document into a PrintedBill, and expand fills the template's {{name}}
 * variables, repeating the lines block once per line. preview hands the resulting job to a
 * replaceable previewer; the default one adds PDF and Excel export. registerPrintHandlers must run
 * before editors can route their print command here, and customizeTemplate edits a user template
 * with a live preview built from a fixed sample bill.
 */
#include "billprint.h"
#include "appsettings.h"
#include "billdescriptor.h"
#include "billeditor.h"
#include "db.h"
#include "linemodel.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include "utilty.h"
#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPageLayout>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace BillPrint {

namespace {

// Markers of the block that expand repeats once per bill line; blocks cannot nest, and every
// opening marker needs a closing one.
const QString kOpen = QStringLiteral("<!--lines-->");
const QString kClose = QStringLiteral("<!--/lines-->");

// Placeholders of the bill, and aliases of the user templates.
const QStringList &billNames()
{
    // Names accepted in {{...}} anywhere in a template. collect does not fill outWarehouse,
    // inWarehouse, ioType, person, batch, kit or kitQuantity, so for a bill it builds these expand
    // to an empty string.
    static const QStringList n = {
        QStringLiteral("title"),       QStringLiteral("company"),     QStringLiteral("number"),
        QStringLiteral("date"),        QStringLiteral("party"),       QStringLiteral("warehouse"),
        QStringLiteral("remark"),      QStringLiteral("discount"),    QStringLiteral("capitals"),
        QStringLiteral("total"),       QStringLiteral("operater"),    QStringLiteral("deliveryDate"),
        QStringLiteral("sumQuantity"), QStringLiteral("sumAmt"),      QStringLiteral("sumDiscAmt"),
        QStringLiteral("sumTaxAmt"),   QStringLiteral("outWarehouse"), QStringLiteral("inWarehouse"),
        QStringLiteral("ioType"),      QStringLiteral("person"),      QStringLiteral("batch"),
        QStringLiteral("kit"),         QStringLiteral("kitQuantity")};
    return n;
}

const QHash<QString, QString> &aliases()
{
    // Each alias is looked up under the name it maps to, so {{mclient}} prints the same value as
    // {{party}}.
    static const QHash<QString, QString> a = {{QStringLiteral("mclient"), QStringLiteral("party")},
                                              {QStringLiteral("mStore"), QStringLiteral("warehouse")},
                                              {QStringLiteral("mDaxie"), QStringLiteral("capitals")}};
    return a;
}

const QStringList &lineNames()
{
    // Built once: the lineFields keys plus Direction and Cs. collect stores these two per line,
    // but they are not among the exported columns.
    static const QStringList n = [] {
        QStringList l;
        for (const auto &f : lineFields()) l << f.first;
        l << QStringLiteral("Direction") << QStringLiteral("Cs");
        return l;
    }();
    return n;
}

int lineAt(const QString &text, qsizetype offset)
{
    return int(QStringView(text).left(offset).count(u'\n')) + 1;
}

QString escaped(const QVariant &v)
{
    // Values are escaped so that text holding < or & shows as written and cannot change the
    // template's markup.
    return v.toString().toHtmlEscaped();
}

// Puts the return title into the element with id "Memo34".
QString withReturnTitle(const QString &html)
{
    // Group 1 is the opening tag, group 2 its tag name (used to match the closing tag) and group 3
    // the content. The match is lazy, so it ends at the first closing tag with the same name.
    static const QRegularExpression re(
        QStringLiteral("(<([A-Za-z][A-Za-z0-9]*)\\b[^>]*\\bid\\s*=\\s*[\"']?Memo34[\"']?[^>]*>)(.*?)(</\\2\\s*>)"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    QString text = ReturnTitle.toHtmlEscaped();
    // Spaces become &nbsp; so that the HTML layout keeps them rather than collapsing them.
    text.replace(u' ', QStringLiteral("&nbsp;"));
    QString out = html;
    const QRegularExpressionMatch m = re.match(out);
    // Only the first matching element is changed; HTML with no such element is returned unchanged.
    if (m.hasMatch()) out.replace(m.capturedStart(3), m.capturedLength(3), text);
    return out;
}

Previewer &previewer();

} // namespace

const QList<std::pair<QString, QString>> &lineFields()
{
    // The order here is the column order of the Excel export, and the second elements form its
    // header row.
    static const QList<std::pair<QString, QString>> f = {
        {QStringLiteral("EditProdId"), QStringLiteral("货品编号")},
        {QStringLiteral("ProdBarCode"), QStringLiteral("商品条码")},
        {QStringLiteral("ProdName"), QStringLiteral("商品名称")},
        {QStringLiteral("Unit"), QStringLiteral("单位")},
        {QStringLiteral("Quantity"), QStringLiteral("数量")},
        {QStringLiteral("UnitPric"), QStringLiteral("单价")},
        {QStringLiteral("Amt"), QStringLiteral("金额")},
        {QStringLiteral("DiscAmt"), QStringLiteral("折后金额")},
        {QStringLiteral("Price"), QStringLiteral("税后价")},
        {QStringLiteral("TaxAmt"), QStringLiteral("税后金额")},
    };
    return f;
}

// Scans from pos for the nearest "{{", opening marker or closing marker, and emits the literal
// text before it. Outside a block, pieces go straight to out. Inside a block they are collected
// and replayed for each line when the closing marker is reached. The first problem stops the scan,
// returning nullopt with a message naming the file and line.
std::optional<QString> expand(const QString &tpl, const PrintedBill &bill, const QString &fileName, QString *error)
{
    const auto fail = [&](qsizetype at, const QString &what) -> std::optional<QString> {
        if (error)
            *error = QStringLiteral("打印模板 %1 第 %2 行有错误：%3").arg(QDir::toNativeSeparators(fileName))
                         .arg(lineAt(tpl, at)).arg(what);
        return std::nullopt;
    };
    QString out;
    qsizetype pos = 0;
    // -1 means no block is open; put tests this to decide whether to write a piece or defer it.
    qsizetype blockStart = -1;    // offset in tpl of the open block's body
    qsizetype blockOffset = -1;
    struct Piece { bool var; QString text; };
    QList<Piece> pieces;          // the open block as pieces
    // Pieces inside a block are deferred because their values differ from line to line.
    const auto put = [&](const Piece &p) {
        if (blockStart >= 0) pieces.append(p);
        else if (!p.var) out += p.text;
        else {
            const QString key = aliases().value(p.text, p.text);
            out += escaped(bill.values.value(key));
        }
    };
    while (pos < tpl.size()) {
        const qsizetype var = tpl.indexOf(QStringLiteral("{{"), pos);
        const qsizetype open = tpl.indexOf(kOpen, pos);
        const qsizetype close = tpl.indexOf(kClose, pos);
        qsizetype next = tpl.size();
        // next is the smallest offset found. No two markers can start at the same offset, because
        // "{{", <!--lines--> and <!--/lines--> differ within their first characters.
        for (qsizetype c : {var, open, close})
            if (c >= 0 && c < next) next = c;
        put({false, tpl.mid(pos, next - pos)});
        // When no marker is left, the text just emitted was the whole rest of the template.
        if (next == tpl.size()) break;
        if (next == open) {
            if (blockStart >= 0) return fail(open, QStringLiteral("明细块不能嵌套"));
            blockStart = open + kOpen.size();
            blockOffset = open;
            pieces.clear();
            pos = blockStart;
        } else if (next == close) {
            if (blockStart < 0) return fail(close, QStringLiteral("明细块结束标记前没有开始标记"));
            // Each line replays the pieces. A variable takes the line's value when the line has
            // that key or the name is a line name (empty when missing); otherwise it takes the
            // bill value through the alias. For example, {{ProdName}} gives each line's name, and
            // {{party}} repeats the bill's party on every line. With no lines the block produces
            // nothing.
            for (const QVariantMap &line : bill.lines)
                for (const Piece &p : pieces) {
                    if (!p.var) out += p.text;
                    else if (line.contains(p.text) || lineNames().contains(p.text)) out += escaped(line.value(p.text));
                    else out += escaped(bill.values.value(aliases().value(p.text, p.text)));
                }
            blockStart = -1;
            pos = close + kClose.size();
        } else {
            // A variable must close on its own line: "{{party" followed by a newline and then "}}"
            // fails, because the newline comes before the "}}".
            const qsizetype end = tpl.indexOf(QStringLiteral("}}"), var + 2);
            const qsizetype nl = tpl.indexOf(u'\n', var + 2);
            if (end < 0 || (nl >= 0 && nl < end)) return fail(var, QStringLiteral("变量缺少结束的 }}"));
            // Trimmed, so "{{ party }}" is accepted.
            const QString name = tpl.mid(var + 2, end - var - 2).trimmed();
            // Line names are known only inside a block, so {{Quantity}} outside one is reported as
            // unknown.
            const bool known = billNames().contains(name) || aliases().contains(name)
                               || (blockStart >= 0 && lineNames().contains(name));
            if (!known) return fail(var, QStringLiteral("未知的变量“%1”").arg(name));
            put({true, name});
            pos = end + 2;
        }
    }
    // An unclosed block is reported at the line of its opening marker.
    if (blockStart >= 0) return fail(blockOffset, QStringLiteral("明细块缺少结束标记 <!--/lines-->"));
    // The return title goes into the fully expanded result; in this file only the user-template
    // path sets isReturn.
    return bill.isReturn ? withReturnTitle(out) : out;
}

// Lines with an empty product code are skipped and also left out of the sums. Each line field
// takes the document rules' calculated value when it is valid, and otherwise the stored or derived
// value. capitalsOf picks which sum becomes total and capitals: "sumAmt" and "sumDiscAmt" pick
// those sums, and any other text picks the tax sum.
PrintedBill collect(const BillDocument &doc, const QString &capitalsOf)
{
    const BillDescriptor &d = doc.descriptor();
    PrintedBill b;
    QVariantMap &v = b.values;
    v.insert(QStringLiteral("company"), PrintCompanyName(false));
    v.insert(QStringLiteral("number"), doc.text(d.numberColumn).trimmed());
    const QDateTime made = dateTimeOf(doc.value(QStringLiteral("MakeDate")));
    v.insert(QStringLiteral("date"), made.isValid() ? made.date().toString(QStringLiteral("yyyy-MM-dd")) : QString());
    // Both dates are tried in order, so a valid ShipDate overwrites a valid SaleDate.
    for (const char *c : {"SaleDate", "ShipDate"}) {
        const QDateTime t = dateTimeOf(doc.value(QString::fromLatin1(c)));
        if (t.isValid()) v.insert(QStringLiteral("deliveryDate"), t.date().toString(QStringLiteral("yyyy-MM-dd")));
    }
    QString party;
    // A bill kind with no party column, or a bill whose party id is blank, prints an empty party.
    const QString partyId = d.partyColumn.isEmpty() ? QString() : doc.text(d.partyColumn).trimmed();
    if (!partyId.isEmpty()) {
        // Only a SuppId party column is looked up in Suppliers; every other party column is looked
        // up in Customers.
        const bool supplier = d.partyColumn.compare(QStringLiteral("SuppId"), Qt::CaseInsensitive) == 0;
        party = scalarSql(dm().Cnn(),
                          supplier ? QStringLiteral("SELECT SuppName FROM Suppliers WHERE SuppId = ?")
                                   : QStringLiteral("SELECT CustName FROM Customers WHERE CustId = ?"),
                          {partyId})
                    .toString()
                    .trimmed();
    }
    v.insert(QStringLiteral("party"), party);
    v.insert(QStringLiteral("warehouse"), doc.text(QStringLiteral("WareName")).trimmed());
    v.insert(QStringLiteral("remark"), doc.text(QStringLiteral("Remark")).trimmed());
    v.insert(QStringLiteral("operater"), doc.text(QStringLiteral("Operater")).trimmed());
    const QVariant disc = doc.value(QStringLiteral("DisCount"));
    // An absent or null discount leaves the key unset, so {{discount}} prints empty. A discount of
    // 95 prints as "95%".
    if (disc.isValid() && !disc.isNull()) v.insert(QStringLiteral("discount"), QString::number(disc.toInt()) + u'%');

    Quantity sumQty;
    Money sumAmt, sumDisc, sumTax;
    const QSqlDatabase db = dm().Cnn();
    for (int i = 0; i < doc.lineCount(); ++i) {
        const QString code = doc.lineValue(i, QStringLiteral("EditProdId")).toString().trimmed();
        if (code.isEmpty()) continue;
        QVariantMap line;
        // An invalid result from the rules counts as "no calculated value" for every field below.
        const auto calc = [&](const QString &field) { return doc.rules().calculated(doc, i, field); };
        const Quantity qty = Quantity::fromVariant(doc.lineValue(i, QStringLiteral("Quantity")));
        const QVariant shownPrice = calc(QStringLiteral("UnitPric"));
        const Money price = Money::fromVariant(shownPrice.isValid() ? shownPrice
                                                                    : doc.lineValue(i, QStringLiteral("UnitPric")));
        line.insert(QStringLiteral("EditProdId"), code);
        line.insert(QStringLiteral("Quantity"), qty.format(2));
        line.insert(QStringLiteral("UnitPric"), price.format(2));
        line.insert(QStringLiteral("Cs"), doc.lineValue(i, QStringLiteral("Cs")));
        const QString tag = doc.lineValue(i, QStringLiteral("ChTag")).toString().trimmed();
        if (!tag.isEmpty())
            line.insert(QStringLiteral("Direction"),
                        tag == QLatin1String("2001") ? QStringLiteral("换入") : QStringLiteral("换出"));
        // The product is read from the database at most once per line, and only when one of the
        // three fields has no calculated value.
        std::optional<ProductInfo> product;
        for (const QString &f : {QStringLiteral("ProdBarCode"), QStringLiteral("ProdName"), QStringLiteral("Unit")}) {
            QVariant x = calc(f);
            if (!x.isValid()) {
                if (!product) product = BillLines::productByCode(db, code);
                if (product)
                    x = f == QLatin1String("ProdBarCode") ? product->barcode
                        : f == QLatin1String("ProdName")  ? product->name
                                                          : product->unit;
            }
            line.insert(f, x.toString());
        }
        const QVariant amtV = calc(QStringLiteral("Amt"));
        // Fallbacks: price 10.00 times quantity 3 gives an Amt of 30.00. DiscAmt and TaxAmt fall
        // back to Amt, and Price falls back to the unit price.
        const Money amt = amtV.isValid() ? Money::fromVariant(amtV) : price * qty;
        const QVariant discV = calc(QStringLiteral("DiscAmt"));
        const Money discAmt = discV.isValid() ? Money::fromVariant(discV) : amt;
        const QVariant taxV = calc(QStringLiteral("TaxAmt"));
        const Money taxAmt = taxV.isValid() ? Money::fromVariant(taxV) : amt;
        const QVariant priceV = calc(QStringLiteral("Price"));
        line.insert(QStringLiteral("Amt"), amt.format(2));
        line.insert(QStringLiteral("DiscAmt"), discAmt.format(2));
        line.insert(QStringLiteral("TaxAmt"), taxAmt.format(2));
        line.insert(QStringLiteral("Price"), priceV.isValid() ? Money::fromVariant(priceV).format(2) : price.format(2));
        sumQty += qty;
        sumAmt += amt;
        sumDisc += discAmt;
        sumTax += taxAmt;
        b.lines.append(line);
    }
    v.insert(QStringLiteral("sumQuantity"), sumQty.format(2));
    v.insert(QStringLiteral("sumAmt"), sumAmt.format(2));
    v.insert(QStringLiteral("sumDiscAmt"), sumDisc.format(2));
    v.insert(QStringLiteral("sumTaxAmt"), sumTax.format(2));
    // For example, a sale passes "sumTaxAmt", so the tax-inclusive sum is printed as the total and
    // in capitals.
    const Money capital = capitalsOf == QLatin1String("sumAmt")       ? sumAmt
                          : capitalsOf == QLatin1String("sumDiscAmt") ? sumDisc
                                                                      : sumTax;
    v.insert(QStringLiteral("total"), capital.format(2));
    v.insert(QStringLiteral("capitals"), AmountInCapitals(capital));
    return b;
}

// ---- user templates ----

QString userTemplatePath(UserTemplate t)
{
    // Sale uses RpSale.html in the data directory; any other template kind uses RpOrderSale.html.
    return QDir(dataDir()).filePath(t == UserTemplate::Sale ? QStringLiteral("RpSale.html")
                                                            : QStringLiteral("RpOrderSale.html"));
}

// Creates the file from the default template when it is missing, then reads it as UTF-8. On
// failure it returns nullopt and, when error is given, a message naming the path.
std::optional<QString> loadUserTemplate(UserTemplate t, QString *error)
{
    const QString path = userTemplatePath(t);
    const auto fail = [&](const QString &why) -> std::optional<QString> {
        if (error) *error = QStringLiteral("打印模板 %1 无法使用：%2").arg(QDir::toNativeSeparators(path), why);
        return std::nullopt;
    };
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // NewOnly: a file that appeared meanwhile is the user's and stays as it is.
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const QByteArray bytes = defaultUserTemplate(t).toUtf8();
            // After a short write the partial file is removed, so the next call writes the default
            // again.
            if (f.write(bytes) != bytes.size()) {
                f.close();
                f.remove();
                return fail(f.errorString());
            }
            f.close();
        } else if (!QFileInfo::exists(path)) {
            return fail(f.errorString());
        }
    }
    QFile f(path);
    // isFile also rejects a directory that stands at the template's path.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("文件不存在或不能读取"));
    return QString::fromUtf8(f.readAll());
}

// ---- print style ----

int salePrintStyle()
{
    // Style 1 only when the setting reads exactly "print1" after trimming; any other value,
    // including none, gives style 2.
    return ProgramSetting(SalePrintKey, {}, false).trimmed() == QLatin1String("print1") ? 1 : 2;
}

void chooseSalePrintStyle(int style)
{
    // Stores the style, then shows a confirmation box.
    ProgramSetting(SalePrintKey, style == 1 ? QStringLiteral("print1") : QStringLiteral("print2"), true);
    prompter().inform(OkText, session().BoxCaption, Prompter::Icon::Information);
}

// ---- rendering ----

void setupPrinter(QPrinter &printer)
{
    // A4 portrait with 10 mm margins; the preview and the PDF export both use this layout.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                      QPageLayout::Millimeter));
}

void render(const QString &html, QPrinter *printer)
{
    QTextDocument doc;
    // The paint device is set before setHtml so that the text is laid out for the printer's
    // resolution.
    doc.documentLayout()->setPaintDevice(printer);
    doc.setHtml(html);
    // Laid out on the page within the printer's margins; print() then keeps the pages as they are.
    QTextFrameFormat root = doc.rootFrame()->frameFormat();
    // The root frame's margin is set to zero because the printer margins already inset the page;
    // the frame's own margin would add a second inset.
    root.setMargin(0);
    doc.rootFrame()->setFrameFormat(root);
    doc.setPageSize(printer->pageRect(QPrinter::DevicePixel).size());
    doc.print(printer);
}

bool writePdf(const QString &html, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    setupPrinter(printer);
    render(html, &printer);
    // render reports no errors itself, so success is judged by a non-empty file at the path.
    return QFileInfo(path).size() > 0;
}

bool writeXlsx(const PrintedBill &bill, const QString &path, QString *error)
{
    // Only the lineFields columns are exported, with their captions as the header row and one row
    // per line; header values such as party or total are not exported.
    QStringList titles;
    for (const auto &f : lineFields()) titles << f.second;
    QList<QVariantList> rows;
    for (const QVariantMap &line : bill.lines) {
        QVariantList row;
        for (const auto &f : lineFields()) row << line.value(f.first);
        rows << row;
    }
    return ExportRowsToXlsx(path, titles, rows, error);
}

namespace {

void defaultPreview(const PrintJob &job, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    setupPrinter(printer);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setObjectName(QStringLiteral("BillPrintPreview"));
    dlg.setWindowTitle(job.title);
    // The lambdas capture job by reference; they can only run while the modal dialog is in exec,
    // inside this call.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [&job](QPrinter *p) { render(job.html, p); });
    // The export actions go onto the first QToolBar found in the dialog; if it has none, the
    // preview offers no export.
    if (auto *bar = dlg.findChild<QToolBar *>()) {
        bar->addSeparator();
        bar->addAction(QStringLiteral("导出PDF"), &dlg, [&job] {
            const QString path = prompter().saveFileName(QStringLiteral("导出PDF"), QString(),
                                                         QStringLiteral("PDF (*.pdf)"));
            // An empty path means the save dialog was cancelled, and nothing is written.
            if (!path.isEmpty() && !writePdf(job.html, path))
                prompter().inform(QStringLiteral("导出失败：") + path, session().BoxCaption, Prompter::Icon::Error);
        });
        bar->addAction(QStringLiteral("导出Excel"), &dlg, [&job] {
            const QString path = prompter().saveFileName(QStringLiteral("导出Excel"), QString(),
                                                         QStringLiteral("Excel (*.xlsx)"));
            QString error;
            if (!path.isEmpty() && !writeXlsx(job.bill, path, &error))
                prompter().inform(QStringLiteral("导出失败：") + error, session().BoxCaption, Prompter::Icon::Error);
        });
    }
    prompter().exec(&dlg);
}

Previewer &previewer()
{
    // A function-local static, so it is set up on first use. setPreviewer replaces it for every
    // later preview.
    static Previewer p = defaultPreview;
    return p;
}

// A template that cannot be loaded is reported as a warning, and no job is made.
std::optional<PrintJob> fromUserTemplate(UserTemplate t, const PrintedBill &bill, const QString &title)
{
    QString error;
    const auto text = loadUserTemplate(t, &error);
    if (!text) {
        prompter().inform(error, session().BoxCaption, Prompter::Icon::Warning);
        return std::nullopt;
    }
    return jobFromTemplate(*text, userTemplatePath(t), bill, title);
}

} // namespace

// Expansion errors are shown as a warning and give nullopt, so no preview opens.
std::optional<PrintJob> jobFromTemplate(const QString &text, const QString &fileName, const PrintedBill &bill,
                                        const QString &title)
{
    QString error;
    const auto html = expand(text, bill, fileName, &error);
    if (!html) {
        prompter().inform(error, session().BoxCaption, Prompter::Icon::Warning);
        return std::nullopt;
    }
    return PrintJob{title, *html, bill};
}

void setPreviewer(Previewer p)
{
    // Passing an empty Previewer restores the default dialog.
    previewer() = p ? std::move(p) : defaultPreview;
}

void preview(const PrintJob &job, QWidget *parent)
{
    previewer()(job, parent);
}

// Dispatches on the lower-cased master table, so the check does not depend on the case of the
// descriptor's name; any other table gives nullopt. The sum printed in capitals differs by table:
// tax sum for sales, sales orders in style 2 and parts sales; plain sum for purchases, purchase
// orders and sales orders in style 1; discounted sum for exchanges.
std::optional<PrintJob> jobFor(const BillEditor &editor)
{
    const BillDocument &doc = editor.document();
    const QString table = doc.descriptor().masterTable.toLower();
    const QString company = PrintCompanyName(false);
    // b is taken by value so the title can be added. The "(内置)" label stands in place of a file
    // name, so it only appears in expansion error messages.
    const auto builtIn = [](PrintedBill b, Layout layout, const QString &title) {
        b.values.insert(QStringLiteral("title"), title);
        return jobFromTemplate(builtInTemplate(layout), QStringLiteral("(内置) ") + title, b, title);
    };
    if (table == QLatin1String("salemaster")) {
        const bool ret = doc.flag(QStringLiteral("RetuTag"));
        PrintedBill b = collect(doc, QStringLiteral("sumTaxAmt"));
        // In style 1 a cash sale gets the cash title even when it is a return.
        if (salePrintStyle() == 1) {
            QString title = company + (ret ? QStringLiteral("销售退货单") : QStringLiteral("销售出货单"));
            if (doc.flag(QStringLiteral("CashTag"))) title = company + QStringLiteral("现款销售单");
            return builtIn(b, Layout::SaleBill, title);
        }
        // isReturn is set only for the user-template path, so only there does the return title
        // replace the Memo34 element.
        b.isReturn = ret;
        return fromUserTemplate(UserTemplate::Sale, b, QStringLiteral("RpSale"));
    }
    if (table == QLatin1String("stockmaster")) {
        const bool ret = doc.flag(QStringLiteral("RetuTag"));
        return builtIn(collect(doc, QStringLiteral("sumAmt")), Layout::PurchaseBill,
                       company + (ret ? QStringLiteral("采购退货单") : QStringLiteral("采购收货单")));
    }
    if (table == QLatin1String("adjunct_m"))
        return builtIn(collect(doc, QStringLiteral("sumTaxAmt")), Layout::PartsSale, company + QStringLiteral("配件销售单"));
    if (table == QLatin1String("qualch_m"))
        return builtIn(collect(doc, QStringLiteral("sumDiscAmt")), Layout::Exchange, QStringLiteral("销售换货单"));
    if (table == QLatin1String("saleordermaster")) {
        // Style 1 prints the plain amount sum; style 2 fills the user template with the tax sum.
        if (salePrintStyle() == 1)
            return builtIn(collect(doc, QStringLiteral("sumAmt")), Layout::SaleOrderForm, QStringLiteral("销售订货单"));
        return fromUserTemplate(UserTemplate::OrderSale, collect(doc, QStringLiteral("sumTaxAmt")),
                                QStringLiteral("RpOrderSale"));
    }
    if (table == QLatin1String("stockordermaster"))
        return builtIn(collect(doc, QStringLiteral("sumAmt")), Layout::PurchaseOrderForm, QStringLiteral("采购订货单"));
    return std::nullopt;
}

std::function<void(BillEditor &)> previewHandler(std::function<std::optional<PrintJob>(BillEditor &)> make)
{
    // Any std::exception thrown while building or showing the job is reported as a print failure
    // instead of escaping the editor; what() is decoded as local 8-bit text.
    return [make = std::move(make)](BillEditor &e) {
        try {
            if (auto job = make(e)) preview(*job, &e);
        } catch (const std::exception &x) {
            prompter().inform(QStringLiteral("打印失败：") + QString::fromLocal8Bit(x.what()), session().BoxCaption,
                              Prompter::Icon::Error);
        }
    };
}

void registerPrintHandlers()
{
    // The same handler is registered for all six master tables; jobFor's lower-case comparison
    // matches each of these names.
    const auto handler = previewHandler([](BillEditor &e) { return jobFor(e); });
    for (const char *t : {"SaleMaster", "StockMaster", "Adjunct_M", "QualCh_M", "SaleOrderMaster", "StockOrderMaster"})
        BillEditor::setPrintHandler(QString::fromLatin1(t), handler);
}

// ---- template editor ----

namespace {

// A fixed bill used only by the template editor's preview. It has one line and only some fields,
// so other variables expand to an empty string there.
PrintedBill sampleBill()
{
    PrintedBill b;
    b.values = {{QStringLiteral("company"), PrintCompanyName(false)},
                {QStringLiteral("title"), QStringLiteral("示例单据")},
                {QStringLiteral("number"), QStringLiteral("XS240305001")},
                {QStringLiteral("date"), QStringLiteral("2024-03-05")},
                {QStringLiteral("party"), QStringLiteral("示例客户")},
                {QStringLiteral("warehouse"), QStringLiteral("主仓库")},
                {QStringLiteral("sumQuantity"), QStringLiteral("3.00")},
                {QStringLiteral("sumTaxAmt"), QStringLiteral("35.10")},
                {QStringLiteral("capitals"), AmountInCapitals(Money::parse(QStringLiteral("35.1")).value_or(Money()))}};
    b.lines = {{{QStringLiteral("EditProdId"), QStringLiteral("P001")},
                {QStringLiteral("ProdName"), QStringLiteral("示例商品")},
                {QStringLiteral("Quantity"), QStringLiteral("3.00")},
                {QStringLiteral("UnitPric"), QStringLiteral("10.00")},
                {QStringLiteral("TaxAmt"), QStringLiteral("35.10")}}};
    return b;
}

} // namespace

// Loads the template (creating it when missing) and shows its text on the left with a rendered
// preview on the right. The preview is re-expanded on every edit; when the text has an error, the
// red label shows it and the preview keeps the last HTML that expanded.
void customizeTemplate(UserTemplate t, QWidget *parent)
{
    QString error;
    const auto text = loadUserTemplate(t, &error);
    if (!text) {
        prompter().inform(error, session().BoxCaption, Prompter::Icon::Warning);
        return;
    }
    const QString path = userTemplatePath(t);
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("TemplateEditor"));
    dlg.setWindowTitle(QFileInfo(path).fileName());
    dlg.resize(1000, 700);
    auto *layout = new QVBoxLayout(&dlg);
    auto *split = new QSplitter(&dlg);
    auto *edit = new QPlainTextEdit(split);
    edit->setObjectName(QStringLiteral("templateText"));
    edit->setPlainText(*text);
    auto *view = new QTextBrowser(split);
    view->setObjectName(QStringLiteral("templatePreview"));
    layout->addWidget(split, 1);
    auto *problem = new QLabel(&dlg);
    problem->setObjectName(QStringLiteral("templateProblem"));
    problem->setStyleSheet(QStringLiteral("color: red;"));
    layout->addWidget(problem);
    const PrintedBill sample = sampleBill();
    // Captures by value: the widget pointers and a copy of the sample bill. The widgets are
    // children of dlg, which is also the connection's context.
    const auto refresh = [=] {
        QString e;
        if (const auto html = expand(edit->toPlainText(), sample, path, &e)) {
            view->setHtml(*html);
            problem->clear();
        } else {
            problem->setText(e);
        }
    };
    QObject::connect(edit, &QPlainTextEdit::textChanged, &dlg, refresh);
    refresh();
    auto *buttons = new QDialogButtonBox(&dlg);
    QPushButton *save = buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("btnSaveTemplate"));
    QPushButton *external = buttons->addButton(QStringLiteral("用外部程序打开"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(save, &QPushButton::clicked, &dlg, [&dlg, edit, path] {
        QSaveFile f(path);
        // QSaveFile writes to a temporary file and replaces the template only on commit, so a
        // failed save leaves the old file as it was. The text is saved even while the preview
        // shows an error.
        if (!f.open(QIODevice::WriteOnly) || f.write(edit->toPlainText().toUtf8()) < 0 || !f.commit()) {
            prompter().inform(QStringLiteral("打印模板 %1 保存失败：%2").arg(QDir::toNativeSeparators(path), f.errorString()),
                              session().BoxCaption, Prompter::Icon::Error);
            return;
        }
        dlg.accept();
    });
    QObject::connect(external, &QPushButton::clicked, &dlg, [&dlg, path] {
        // The dialog closes only when an external program opened the file, and any edits made in
        // the dialog are then dropped.
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) dlg.reject();
        else prompter().inform(QStringLiteral("没有找到编辑 HTML 文件的程序。"), session().BoxCaption, Prompter::Icon::Warning);
    });
    prompter().exec(&dlg);
}

// parent is the context object of each action, so the handlers stop being called once parent is
// destroyed; the style choices apply to the sale print style only.
QMenu *addPrintOptions(QMenu *popup, QWidget *parent)
{
    popup->addSeparator();
    QMenu *options = popup->addMenu(QStringLiteral("打印选项"));
    options->setObjectName(QStringLiteral("menuPrintOptions"));
    options->addAction(QStringLiteral("样板1"), parent, [] { chooseSalePrintStyle(1); });
    options->addAction(QStringLiteral("样板2"), parent, [] { chooseSalePrintStyle(2); });
    options->addAction(QStringLiteral("自定义"), parent, [parent] { customizeTemplate(UserTemplate::Sale, parent); });
    return options;
}

QAction *addOrderTemplateItem(QMenu *popup, QWidget *parent)
{
    // Edits the order-sale template, as the "自定义" item does for the sale template.
    return popup->addAction(QStringLiteral("自定义单据"), parent,
                            [parent] { customizeTemplate(UserTemplate::OrderSale, parent); });
}

} // namespace BillPrint
