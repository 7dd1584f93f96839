/*
 * Implements the sales bill rules. Free functions price a line by how its product was entered,
 * compute a line's four amounts from unit price, quantity, tax and the bill's discount, parse the
 * typed discount, and read the promotion, customers and drop-down lists from the database. Rules
 * applies these to one BillDocument. It caches product look-ups by normalised code, fills master
 * and line defaults, and checks lines before a save. Posting queues rows into the document's
 * SideRows instead of writing them: a PayMentDetail row, a PayBalance row on returns, and a
 * receipt with its detail on cash sales. calculated() serves the display-only line fields from the
 * cached product and the recomputed amounts.
 */
#include "salebill.h"
#include "billfields.h"
#include "productcatalogue.h"
#include "billledger.h"
#include "clock.h"
#include "db.h"
#include "tdm.h"
#include "utilty.h"
#include <QLocale>
#include <QSqlRecord>

namespace SaleBill {

using billfields::kDisCount;
using billfields::kEditProdId;
using billfields::kPayBalance;
using billfields::kProdId;
using billfields::kQuantity;
using billfields::kTax;
using billfields::kUnitPric;

namespace {
const QString kPayMentDetail = QStringLiteral("PayMentDetail");
const QString kPayMent = QStringLiteral("PayMent");
const QString kCostPric = QStringLiteral("CostPric");

// A null DisCount counts as 100, so on a bill with no rate set each line's discAmt equals its amt.
int discountOf(const BillDocument &doc)
{
    const QVariant v = doc.value(kDisCount);
    return v.isNull() ? 100 : v.toInt();
}
} // namespace

const QStringList &invoiceTypes()
{
    static const QStringList types = {QStringLiteral("收据"), QStringLiteral("普通发票"),
                                      QStringLiteral("增值税发票")};
    return types;
}

// Compares the trimmed text with entries 1 and 2 of invoiceTypes(), so reordering that list
// changes which type gets which rate. Entry 0 and any unknown text fall through to a
// default-constructed Quantity.
Quantity taxForInvoice(const QString &invoiceType)
{
    const QString t = invoiceType.trimmed();
    if (t == invoiceTypes()[1]) return Quantity(6);
    if (t == invoiceTypes()[2]) return Quantity(17);
    return Quantity();
}

// Refuses anything but ASCII digits, because QChar::isDigit also accepts digits of other scripts.
// It also refuses more than three characters and values outside 1..100. For example, " 085 " trims
// to "085" and gives 85, while "0", "101" and "1000" give nullopt.
std::optional<int> parseDiscount(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    for (QChar c : t)
        if (!c.isDigit() || c.unicode() > 127) return std::nullopt;
    if (t.size() > 3) return std::nullopt;
    const int n = t.toInt();
    if (n < 1 || n > 100) return std::nullopt;
    return n;
}

// Worked case: unit price 10, quantity 3, tax 17, discount 90. Then price = 10×117/100 = 11.70,
// amt = 30, discAmt = 30×90/100 = 27 and taxAmt = 11.70×3 = 35.10. The discount never touches the
// taxed figures and the tax never touches discAmt. A division that yields nothing leaves that
// amount at a default Money.
Amounts lineAmounts(Money unitPrice, Quantity quantity, Quantity tax, int discount)
{
    static const Money hundred(100);
    Amounts a;
    a.price = divide(unitPrice * toMoney(Quantity(100) + tax), hundred).value_or(Money());
    a.amt = unitPrice * quantity;
    a.discAmt = divide(a.amt * Money(discount), hundred).value_or(Money());
    a.taxAmt = a.price * quantity;
    return a;
}

// Key form shared by the product cache and the look-up results, so " AB12 " and "ab12" both become
// "ab12".
QString normalisedCode(const QString &code) { return code.trimmed().toLower(); }

QHash<QString, ProductInfo> lookupProducts(const QStringList &codes)
{
    return BillLines::productsByCodes(dm().Cnn(), codes);
}

// Goes through the batch query with a one-element list, then finds the result under its normalised
// key, because the returned hash is keyed that way.
std::optional<ProductInfo> lookupProduct(const QString &code)
{
    const auto all = lookupProducts({code});
    const auto it = all.find(normalisedCode(code));
    if (it == all.end()) return std::nullopt;
    return *it;
}

// Each enumerator maps one-to-one, with Other paired to SalesOrder, so entryPathOf and linePathOf
// undo each other. The trailing return is reached only for a value outside the enumerators.
EntryPath entryPathOf(BillLines::EntryPath path)
{
    switch (path) {
    case BillLines::EntryPath::Typed: return EntryPath::Typed;
    case BillLines::EntryPath::LookUp: return EntryPath::Lookup;
    case BillLines::EntryPath::UnitBarcode: return EntryPath::ScanUnit;
    case BillLines::EntryPath::PackageBarcode: return EntryPath::ScanPackage;
    case BillLines::EntryPath::Spreadsheet: return EntryPath::ExcelImport;
    case BillLines::EntryPath::Collector: return EntryPath::Collector;
    case BillLines::EntryPath::Other: return EntryPath::SalesOrder;
    }
    return EntryPath::Typed;
}

BillLines::EntryPath linePathOf(EntryPath path)
{
    switch (path) {
    case EntryPath::Typed: return BillLines::EntryPath::Typed;
    case EntryPath::Lookup: return BillLines::EntryPath::LookUp;
    case EntryPath::ScanUnit: return BillLines::EntryPath::UnitBarcode;
    case EntryPath::ScanPackage: return BillLines::EntryPath::PackageBarcode;
    case EntryPath::ExcelImport: return BillLines::EntryPath::Spreadsheet;
    case EntryPath::Collector: return BillLines::EntryPath::Collector;
    case EntryPath::SalesOrder: return BillLines::EntryPath::Other;
    }
    return BillLines::EntryPath::Typed;
}

// The promotion flag matters only for typed entry, which then takes cPrice. Lookup also asks for
// the cost from elsewhere. ScanPackage turns the package price into a per-unit price and sets the
// quantity to one package: pricSale1 24 with a package size of 12 gives unit price 2 and quantity
// 12. When that division yields nothing, the package price itself is kept. `given` is read only by
// ExcelImport and SalesOrder, and both fall back to pricSale without it.
LinePrice priceFor(EntryPath path, const ProductInfo &p, bool promotion, std::optional<Money> given)
{
    LinePrice r;
    switch (path) {
    case EntryPath::Typed:
        r.unitPrice = promotion ? p.cPrice : p.pricSale;
        break;
    case EntryPath::Lookup:
        r.unitPrice = p.pricSale;
        r.lookUpCost = true;
        break;
    case EntryPath::ScanUnit:
        r.unitPrice = p.pricSale;
        r.quantity = Quantity(1);
        break;
    case EntryPath::ScanPackage:
        r.unitPrice = divide(p.pricSale1, p.packageSize()).value_or(p.pricSale1);
        r.quantity = p.packageSize();
        break;
    case EntryPath::ExcelImport:
        r.unitPrice = given.value_or(p.pricSale);
        break;
    case EntryPath::Collector:
        r.unitPrice = p.pricStoc;
        r.quantity = Quantity(1);
        break;
    case EntryPath::SalesOrder:
        r.unitPrice = given.value_or(p.pricSale);
        break;
    }
    return r;
}

QString Promotion::banner() const
{
    const QLocale l = QLocale::system();
    return QStringLiteral("正在促销...   促销期由(") + l.toString(begin, QLocale::ShortFormat) + QStringLiteral(")至(")
           + l.toString(end, QLocale::ShortFormat) + QStringLiteral(")止!");
}

// Reads only the first row of CX_Set. When there is no row, or OpenSql yields nothing, the result
// is a Promotion that is not in force. Only the end date is compared with today, and an invalid
// end keeps the promotion off.
Promotion readPromotion(const QDate &today)
{
    Promotion p;
    auto q = OpenSql(QStringLiteral("SELECT IsCX, bCX, eCX FROM CX_Set"));
    if (!q || !q->next()) return p;
    p.begin = dateOf(q->value(1));
    p.end = dateOf(q->value(2));
    p.inForce = flagOf(q->value(0)) && p.end.isValid() && today <= p.end;
    return p;
}

// Both parts of each pair are trimmed, and the list stays empty when OpenSql yields nothing.
QList<QPair<QString, QString>> customers()
{
    QList<QPair<QString, QString>> list;
    if (auto q = OpenSql(QStringLiteral("SELECT CustId, CustName FROM Customers ORDER BY CustId")))
        while (q->next()) list.append({q->value(0).toString().trimmed(), q->value(1).toString().trimmed()});
    return list;
}

// Collects the first column of every row, trimmed, in the order the SQL gives.
static QStringList names(const QString &sql)
{
    QStringList list;
    if (auto q = OpenSql(sql))
        while (q->next()) list << q->value(0).toString().trimmed();
    return list;
}

QStringList employees() { return names(QStringLiteral("SELECT EmplName FROM Employees ORDER BY EmplId")); }
QStringList warehouses() { return names(QStringLiteral("SELECT WareName FROM WareHouse ORDER BY WareId")); }

// A null Discount leaves `discount` unset, so the caller keeps the bill's current rate. An unknown
// customer gives empty terms.
CustomerTerms customerTerms(const QString &custId)
{
    CustomerTerms t;
    auto q = OpenSql(QStringLiteral("SELECT Discount, Address FROM Customers WHERE CustId = ?"), {custId.trimmed()});
    if (q && q->next()) {
        if (!q->value(0).isNull()) t.discount = q->value(0).toInt();
        t.address = q->value(1).toString().trimmed();
    }
    return t;
}

// Table, key and message settings read by the generic bill machinery. In lineColumns, the entries
// marked true in the third position are exactly the fields that Rules::calculated computes, so
// they are not stored per line.
BillDescriptor descriptor()
{
    BillDescriptor d;
    d.masterTable = QStringLiteral("SaleMaster");
    d.detailTable = QStringLiteral("SaleDetail");
    d.keyColumn = QStringLiteral("SaleId");
    d.numberColumn = QStringLiteral("EditSaleId");
    d.normalKind = QStringLiteral("I");
    d.returnKind = QStringLiteral("Q");
    d.functionId = QStringLiteral("0302");
    d.returnFunctionId = QStringLiteral("0304");
    d.partyColumn = QStringLiteral("CustId");
    d.partyMessage = QStringLiteral("客户不能为空！");
    d.warehouseColumn = QStringLiteral("WareName");
    d.warehouseMessage = QStringLiteral("仓库不能为空！");
    d.detailMessage = QStringLiteral("销售资料不能为空!!");
    d.lineNumberColumn = QStringLiteral("Cs");
    d.headerFields = {QStringLiteral("CustId"), QStringLiteral("MakeDate"), QStringLiteral("SaleMan"),
                      QStringLiteral("Operater"), QStringLiteral("EditSaleId"), QStringLiteral("SaleOrdeId"),
                      QStringLiteral("WareName"), QStringLiteral("InvoType"), QStringLiteral("Remark"), kDisCount};
    d.lineColumns = {
        {QStringLiteral("货品编号"), kEditProdId},
        {QStringLiteral("商品条码"), ProdBarCode, true},
        {QStringLiteral("商品名称"), ProdName, true},
        {QStringLiteral("数量"), kQuantity, false, true},
        {QStringLiteral("单价"), kUnitPric, false, false, QStringLiteral("0.00")},
        {QStringLiteral("金额"), Amt, true, true, QStringLiteral("0.00")},
        {QStringLiteral("折后金额"), DiscAmt, true, true, QStringLiteral("0.00")},
        {QStringLiteral("税后价"), Price, true, false, QStringLiteral("0.00")},
        {QStringLiteral("税后金额"), TaxAmt, true, true, QStringLiteral("0.00")},
    };
    return d;
}

// ---- Rules ----

std::optional<ProductInfo> Rules::productOf(const QString &code) const
{
    // An empty code returns without touching the cache.
    const QString k = normalisedCode(code);
    if (k.isEmpty()) return std::nullopt;
    auto it = m_products.find(k);
    if (it != m_products.end()) return *it;
    // A miss is cached as nullopt too, so an unknown code reaches the database once until
    // forgetProducts clears the cache. A DbError is logged and that code is also cached as
    // unknown.
    std::optional<ProductInfo> p;
    try {
        p = lookupProduct(k);
    } catch (const DbError &e) {
        qWarning("product look-up: %s", qPrintable(e.message()));
    }
    m_products.insert(k, p);
    return p;
}

// Uses the line's stored UnitPric, Quantity and Tax together with the bill-wide rate from
// discountOf.
Amounts Rules::amounts(const BillDocument &doc, int line) const
{
    return lineAmounts(Money::fromVariant(doc.lineValue(line, kUnitPric)),
                       Quantity::fromVariant(doc.lineValue(line, kQuantity)),
                       Quantity::fromVariant(doc.lineValue(line, kTax)), discountOf(doc));
}

// Recomputes every line on each call instead of reading values already shown, so the totals follow
// the current discount and prices.
Money Rules::sumAmt(const BillDocument &doc) const
{
    Money s;
    for (int i = 0; i < doc.lineCount(); ++i) s += amounts(doc, i).amt;
    return s;
}

Money Rules::sumDiscAmt(const BillDocument &doc) const
{
    Money s;
    for (int i = 0; i < doc.lineCount(); ++i) s += amounts(doc, i).discAmt;
    return s;
}

// Resets m_defaultTax for each new master, so a rate chosen on the previous bill in the same
// window does not reach initLine on this one.
void Rules::initMaster(BillDocument &doc)
{
    doc.setValue(QStringLiteral("CashTag"), doc.isCashSale());
    doc.setValue(kDisCount, 100);
    doc.setValue(QStringLiteral("InvoType"), invoiceTypes().first());
    m_defaultTax = Quantity();
}

// Each new line starts at the current default, which the editor changes through setDefaultTax when
// the invoice type changes.
void Rules::initLine(BillDocument &, QVariantMap &line)
{
    line.insert(kTax, m_defaultTax.toString());
}

// Stops at the first failing line with *line set to its index, and sets *line to -1 when all lines
// pass or there are none. Hits from the batch are merged into the cache, but absent codes are not
// cached here.
QString Rules::checkLines(const BillDocument &doc, int *line)
{
    QStringList codes;
    for (int i = 0; i < doc.lineCount(); ++i) codes << doc.lineValue(i, kEditProdId).toString();
    // One query for every code of the bill, however many lines it has.
    const QHash<QString, ProductInfo> known = lookupProducts(codes);
    for (auto it = known.begin(); it != known.end(); ++it) m_products.insert(it.key(), *it);
    for (int i = 0; i < doc.lineCount(); ++i) {
        *line = i;
        const QString code = doc.lineValue(i, kEditProdId).toString().trimmed();
        if (doc.lineValue(i, kProdId).toString().trimmed().isEmpty() || code.isEmpty())
            return QStringLiteral("商品不能为空!!");
        if (!known.contains(normalisedCode(code))) return QStringLiteral("查无商品:") + code + QStringLiteral("!!!");
        // Quantities that round half to even to the whole number 0: |q| <= 0.5.
        const Quantity q = Quantity::fromVariant(doc.lineValue(i, kQuantity));
        // Negative quantities are judged by magnitude, so -2 passes and -0.4 is refused.
        if (q.abs().units() <= Quantity::factor / 2) return QStringLiteral("数量不能为0!!");
    }
    *line = -1;
    return {};
}

// On a return, the detail's TotAmt is negated and flagged Retutag, and a PayBalance row tagged TX
// carries the undiscounted sumAmt. A cash sale adds a confirmed PayMent plus a second
// PayMentDetail that links it, both for the discounted total. Example: lines totalling 100 at rate
// 90 give a TotAmt of 90 on a sale and -90 on a return.
void Rules::addPostingRows(BillDocument &doc)
{
    const QString id = doc.billId();
    const QString custId = doc.text(QStringLiteral("CustId")).trimmed();
    const QVariant makeDate = doc.value(QStringLiteral("MakeDate"));
    const Money disc = sumDiscAmt(doc);
    SideRows &side = doc.sideRows();

    QVariantMap own{{QStringLiteral("BillId"), id},
                    {QStringLiteral("PayDate"), makeDate},
                    {QStringLiteral("RelaId"), custId},
                    {QStringLiteral("TotAmt"), (doc.isReturnBill() ? -disc : disc).toString()}};
    if (doc.isReturnBill()) own.insert(QStringLiteral("Retutag"), true);
    side.inserts.append({kPayMentDetail, own});

    if (doc.isReturnBill()) {
        side.inserts.append({kPayBalance,
                             {{QStringLiteral("BillId"), id},
                              {QStringLiteral("Amt"), sumAmt(doc).toString()},
                              {QStringLiteral("Tag"), QStringLiteral("TX")},
                              {QStringLiteral("RelaId"), custId}}});
    }

    if (doc.isCashSale()) {
        // The receipt's id is drawn when the bill is saved.
        const QString payId = side.drawId(kPayMent, QStringLiteral("I"));
        side.inserts.append({kPayMent,
                             {{QStringLiteral("PayId"), payId},
                              {QStringLiteral("EditPayId"), payId},
                              {QStringLiteral("ReLaId"), custId},
                              {QStringLiteral("MakeDate"), makeDate},
                              {QStringLiteral("ConfDate"), doc.value(QStringLiteral("ConfDate"))},
                              {QStringLiteral("Operater"), doc.value(QStringLiteral("Operater"))},
                              {QStringLiteral("ConfTag"), true},
                              {QStringLiteral("Amount"), disc.toString()},
                              {QStringLiteral("PayType"), QStringLiteral("应收收款")},
                              {QStringLiteral("PayTag"), QStringLiteral("11")},
                              {QStringLiteral("Account"), QStringLiteral("现金帐目")},
                              {QStringLiteral("IOTag"), true}}});
        side.inserts.append({kPayMentDetail,
                             {{QStringLiteral("PayId"), payId},
                              {QStringLiteral("BillId"), id},
                              {QStringLiteral("PayDate"), makeDate},
                              {QStringLiteral("RelaId"), custId},
                              {QStringLiteral("TotAmt"), disc.toString()},
                              {QStringLiteral("PayAmt"), disc.toString()}}});
    }
}

QString Rules::removePostingRows(BillDocument &doc)
{
    SideRows &side = doc.sideRows();
    // Read before BillLedger::removeOwnRows runs, so the decision reflects the rows that were
    // pending when the reversal began.
    const bool postedHere = side.pendingInserts(kPayMentDetail) > 0;
    const QString refusal = BillLedger::removeOwnRows(doc, QStringLiteral("TX"));
    if (refusal.isEmpty() && postedHere) {
        // A cash sale posted in this window takes its automatic receipt back too.
        side.dropInserts(kPayMent);
        side.dropFreshIds(kPayMent);
    }
    return refusal;
}

QString Rules::settlementState(const BillDocument &doc) const
{
    // Receipts that refer to the bill.
    return BillLedger::settlement(doc);
}

// An unresolved code yields a null value for every field, so the amount columns stay blank until
// the product is known. Product fields are answered before any amounts are computed, and an
// unrecognised field name also yields a null QVariant.
QVariant Rules::calculated(const BillDocument &doc, int line, const QString &field) const
{
    const std::optional<ProductInfo> p = productOf(doc.lineValue(line, kEditProdId).toString());
    if (!p) return {};
    if (field == ProdBarCode) return p->barcode;
    if (field == ProdName) return p->name;
    if (field == Unit) return p->unit;
    if (field == Model) return p->model;
    if (field == ProdSpec) return p->prodSpec;
    if (field == Cprice) return p->cPrice.toString();
    if (field == TPrice) return p->tPrice.toString();
    const Amounts a = amounts(doc, line);
    if (field == Price) return a.price.toString();
    if (field == Amt) return a.amt.toString();
    if (field == DiscAmt) return a.discAmt.toString();
    if (field == TaxAmt) return a.taxAmt.toString();
    return {};
}

} // namespace SaleBill
