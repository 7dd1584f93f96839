// Built-in bill layouts and the defaults of the user templates.
#include "billprint.h"
#include <QStringList>

namespace BillPrint {

namespace {

// One table column: the header caption and the line placeholder printed in its cells. `number`
// right-aligns both the cell and its total. `sum` names the bill value shown in the totals row, or
// is nullptr for a blank total cell.
struct Col {
    const char16_t *caption;
    const char16_t *field;
    bool number = false;
    const char16_t *sum = nullptr;   // placeholder of the column's total
};

// %1 is the title, %2 the header rows, %3 the column heads, %4 the line cells, %5 the totals row
// and %6 what follows the table. The line cells sit between the lines markers, so expansion
// repeats them once per line. The header rows and column heads sit in <thead>, so they repeat on
// every page.
const QString kPage = QStringLiteral(
    "<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
    "<body style=\"font-size:10pt\">\n"
    "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse:collapse\">\n"
    "<thead>\n%2"
    "<tr>%3</tr>\n"
    "</thead>\n"
    "<!--lines--><tr>%4</tr>\n<!--/lines-->"
    "<tr>%5</tr>\n"
    "</table>\n%6"
    "</body></html>\n");

// One page: the header rows (inside <thead>, repeated on every page), the columns and what follows the table.
QString page(const QString &name, const QString &headerRows, const QList<Col> &cols, const QString &after,
             const QString &firstTotal = QStringLiteral("合计："))
{
    QString heads, cells, totals;
    for (int i = 0; i < cols.size(); ++i) {
        const Col &c = cols[i];
        const QString align = c.number ? QStringLiteral(" align=\"right\"") : QString();
        heads += QStringLiteral("<th>%1</th>").arg(QString::fromUtf16(c.caption));
        cells += QStringLiteral("<td%1>{{%2}}</td>").arg(align, QString::fromUtf16(c.field));
        // The first totals cell always holds the caption, even if that column names a sum.
        if (i == 0) totals += QStringLiteral("<td>%1</td>").arg(firstTotal);
        else if (c.sum) totals += QStringLiteral("<td%1>{{%2}}</td>").arg(align, QString::fromUtf16(c.sum));
        else totals += QStringLiteral("<td></td>");
    }
    const QString span = QString::number(cols.size());
    QString rows = headerRows;
    // Header rows are built with a $SPAN marker that is resolved here to the column count. With
    // the eight sale columns it becomes colspan="8", so title and info rows span the whole table.
    rows.replace(QStringLiteral("$SPAN"), span);
    // The multi-argument arg() substitutes all six markers in one pass, so text inside the pieces
    // (such as "100%") is not reprocessed as a marker.
    return kPage.arg(name, rows, heads, cells, totals, after);
}

QString titleRow(const QString &title)
{
    // The $SPAN marker is left for page() to resolve.
    return QStringLiteral("<tr><td colspan=\"$SPAN\" align=\"center\" style=\"font-size:16pt; font-weight:bold\">%1"
                          "</td></tr>\n")
        .arg(title);
}

QString infoRow(const QString &text)
{
    return QStringLiteral("<tr><td colspan=\"$SPAN\">%1</td></tr>\n").arg(text);
}

const QString kCapitals = QStringLiteral("<p>金额大写：{{capitals}}</p>\n");

QList<Col> saleColumns()
{
    // These columns are shared by the SaleBill and PartsSale layouts.
    return {{u"货品编号", u"EditProdId"},
            {u"商品条码", u"ProdBarCode"},
            {u"商品名称", u"ProdName"},
            {u"单位", u"Unit"},
            {u"数量", u"Quantity", true, u"sumQuantity"},
            {u"单价", u"UnitPric", true},
            {u"金额", u"Amt", true, u"sumAmt"},
            {u"税后金额", u"TaxAmt", true, u"sumTaxAmt"}};
}

// "合        计" with its blanks kept.
QString spacedTotal()
{
    // HTML collapses runs of blanks, so each blank becomes &nbsp; to keep the eight-space gap
    // between the two characters.
    return QStringLiteral("合        计").replace(u' ', QStringLiteral("&nbsp;"));
}

QString orderForm(const QString &name)
{
    const QString header =
        titleRow(QStringLiteral("{{title}}"))
        + infoRow(QStringLiteral("NO:{{number}}　　开单日期:{{date}}　　供应商:{{party}}　　交货日期:{{deliveryDate}}"));
    // The capitals and the total go in a separate one-row table under the lines, followed by the
    // signature line.
    const QString summary = QStringLiteral(
        "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse:collapse\">\n"
        "<tr><td>价税合计</td><td>&lt;大写&gt;{{capitals}}</td><td>&lt;小写&gt;{{total}}</td></tr>\n"
        "</table>\n"
        "<p>销货单位(章)：　　　　　　收款人：　　　　　　业务员：　　　　　　开单人：{{operater}}</p>\n");
    return page(name, header,
                {{u"商品条码", u"ProdBarCode"},
                 {u"商品名称", u"ProdName"},
                 {u"单位", u"Unit"},
                 {u"数量", u"Quantity", true, u"sumQuantity"},
                 {u"单价", u"UnitPric", true},
                 {u"货款", u"Amt", true, u"sumAmt"}},
                summary, spacedTotal());
}

} // namespace

QString builtInTemplate(Layout layout)
{
    switch (layout) {
    // The sale bill and the parts sale share one layout and the page name "RpSaleEdit".
    case Layout::SaleBill:
    case Layout::PartsSale:
        return page(QStringLiteral("RpSaleEdit"),
                    titleRow(QStringLiteral("{{title}}"))
                        + infoRow(QStringLiteral("单号：{{number}}　　日期：{{date}}　　客户：{{party}}　　备注：{{remark}}")),
                    saleColumns(), kCapitals);
    case Layout::PurchaseBill:
        return page(QStringLiteral("RpStockEdit"),
                    titleRow(QStringLiteral("{{title}}"))
                        + infoRow(QStringLiteral("单号：{{number}}　　日期：{{date}}　　供应商：{{party}}　　仓库：{{warehouse}}")),
                    {{u"货品编号", u"EditProdId"},
                     {u"商品条码", u"ProdBarCode"},
                     {u"商品名称", u"ProdName"},
                     {u"单位", u"Unit"},
                     {u"数量", u"Quantity", true, u"sumQuantity"},
                     {u"单价", u"UnitPric", true},
                     {u"金额", u"Amt", true, u"sumAmt"}},
                    kCapitals);
    // No Exchange column names a sum, so its totals row shows only "合计：" and blank cells, and
    // nothing follows the table.
    case Layout::Exchange:
        return page(QStringLiteral("RpQualCh_D"),
                    titleRow(QStringLiteral("{{title}}"))
                        + infoRow(QStringLiteral("单号：{{number}}　　日期：{{date}}　　客户：{{party}}　　备注：{{remark}}"
                                                 "　　折扣率：{{discount}}")),
                    {{u"换入/换出", u"Direction"},
                     {u"货品编号", u"EditProdId"},
                     {u"商品条码", u"ProdBarCode"},
                     {u"商品名称", u"ProdName"},
                     {u"数量", u"Quantity", true},
                     {u"单价", u"UnitPric", true},
                     {u"金额", u"Amt", true},
                     {u"折后金额", u"DiscAmt", true}},
                    QString());
    case Layout::SaleOrderForm:
        return orderForm(QStringLiteral("TRpSaleOrdeEdit"));
    case Layout::PurchaseOrderForm:
        return orderForm(QStringLiteral("TRpStocOrdeEdit"));
    }
    // This is reached only for a value outside the enumerators; that value gets an empty template.
    return {};
}

QString warehouseForm(const QString &name, const QStringList &headerTexts, bool capitals)
{
    // The header texts are joined with full-width blanks into a single info row. Any placeholders
    // in them are expanded later along with the rest of the template.
    const QString header = titleRow(QStringLiteral("{{title}}")) + infoRow(headerTexts.join(QStringLiteral("　　")));
    const QString summary =
        QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                       "style=\"border-collapse:collapse\">\n<tr><td>&lt;小写&gt;{{sumAmt}}</td><td>&lt;大写&gt;")
        + (capitals ? QStringLiteral("{{capitals}}") : QString())
        + QStringLiteral("</td></tr>\n</table>\n"
                         "<p>操作员：　　　　　　仓管：　　　　　　开单人：{{operater}}</p>\n");
    return page(name, header,
                {{u"货品编号", u"EditProdId"},
                 {u"品名型号规格", u"ProdName"},
                 {u"单位", u"Unit"},
                 {u"数量", u"Quantity", true},
                 {u"成本价", u"UnitPric", true},
                 {u"金额", u"Amt", true, u"sumAmt"}},
                summary, spacedTotal());
}

QString defaultUserTemplate(UserTemplate t)
{
    // The help is a comment and names no marker, so that it never takes part in the expansion.
    const QString help = QStringLiteral(
        "<!-- 变量写在双花括号中: mclient 客户, mStore 仓库, mDaxie 金额大写, company 公司名称, number 单号,\n"
        "     date 日期, remark 备注, total 合计, sumQuantity sumAmt sumTaxAmt 列合计.\n"
        "     lines 与 /lines 两个注释标记之间的内容按每一行明细重复, 其中可用 EditProdId ProdBarCode\n"
        "     ProdName Unit Quantity UnitPric Amt Price TaxAmt.\n"
        "     id 为 Memo34 的元素在退货单上显示为 退货单. thead 中的行在每页重复. -->\n");
    // The sale default puts "销售单" inside the Memo34 span, so a return bill prints the return title
    // there instead.
    if (t == UserTemplate::Sale) {
        const QString header =
            titleRow(QStringLiteral("{{company}}<span id=\"Memo34\">销售单</span>"))
            + infoRow(QStringLiteral("单号：{{number}}　　日期：{{date}}　　客户：{{mclient}}　　仓库：{{mStore}}"));
        return help
               + page(QStringLiteral("RpSale"), header,
                      {{u"货品编号", u"EditProdId"},
                       {u"商品条码", u"ProdBarCode"},
                       {u"商品名称", u"ProdName"},
                       {u"单位", u"Unit"},
                       {u"数量", u"Quantity", true, u"sumQuantity"},
                       {u"单价", u"UnitPric", true},
                       {u"税后价", u"Price", true},
                       {u"税后金额", u"TaxAmt", true, u"sumTaxAmt"}},
                      QStringLiteral("<p>金额大写：{{mDaxie}}</p>\n"));
    }
    // The order default has no Memo34 element, so the return title has nothing to replace. Its
    // seven columns carry totals for quantity, amount and after-tax amount.
    const QString header = titleRow(QStringLiteral("{{company}}销售订单"))
                           + infoRow(QStringLiteral("单号：{{number}}　　日期：{{date}}　　客户：{{mclient}}"));
    return help
           + page(QStringLiteral("RpOrderSale"), header,
                  {{u"商品条码", u"ProdBarCode"},
                   {u"货品名称", u"ProdName"},
                   {u"数量", u"Quantity", true, u"sumQuantity"},
                   {u"单价", u"UnitPric", true},
                   {u"金额", u"Amt", true, u"sumAmt"},
                   {u"税后价", u"Price", true},
                   {u"税后金额", u"TaxAmt", true, u"sumTaxAmt"}},
                  QStringLiteral("<p>金额大写：{{mDaxie}}</p>\n"));
}

} // namespace BillPrint
