/*
 * Builds, for each warehouse bill kind, the descriptor that names its tables, key and number
 * columns, header fields and grid columns. It also implements the Rules callbacks that check the
 * header and compute the shown line values. Unit prices of kinds that store none are looked up by
 * product code and cached in the Rules object. Issuing lines are compared with stock on hand in
 * the bill's warehouse through shortageCheck. Stock check lines keep their difference as counted
 * minus book quantity, and staleBookQuantities reports book quantities that no longer match the
 * stock. Quantities shown in questions go through shortest.
 */
#include "warehousebills.h"
#include "billfields.h"
#include "db.h"
#include "linemodel.h"
#include "procedures/stock.h"
#include "tdm.h"

namespace WarehouseBills {

namespace {

const QString kEditProdId = QStringLiteral("EditProdId");
const QString kProdId = QStringLiteral("ProdId");
const QString kQuantity = QStringLiteral("Quantity");
const QString kUnitPric = QStringLiteral("UnitPric");
using billfields::kWareName;
const QString kInWareName = QStringLiteral("InWareName");
const QString kOutWareName = QStringLiteral("OutWareName");

// Builds a grid column with designated initializers; only caption and field are needed, while
// calculated, sum and format fill the calculated, footerSum and format members.
BillLineColumn col(const QString &caption, const QString &field, bool calculated = false, bool sum = false,
                   const QString &format = {})
{
    return {.caption = caption, .field = field, .calculated = calculated, .footerSum = sum, .format = format};
}

// The product columns every warehouse grid starts with.
QList<BillLineColumn> productColumns()
{
    // The first column is the product code the user types; spec, model and name are marked
    // calculated.
    return {col(QStringLiteral("货品编号"), kEditProdId), col(QStringLiteral("规格"), QStringLiteral("ProdSpec"), true),
            col(QStringLiteral("型号"), QStringLiteral("Model"), true),
            col(QStringLiteral("货品名称"), QStringLiteral("ProdName"), true)};
}

// Display pattern of every money column here: two decimals.
const QString kMoney = QStringLiteral("0.00");

} // namespace

// Values set before the switch stay for any kind that does not override them: the warehouse column
// is WareName with its empty-warehouse message, and the normal and return kinds are "I" and "O".
// Each case then names its tables, key and number columns, the header fields in order, and the
// grid columns appended after productColumns.
BillDescriptor descriptor(Kind kind)
{
    BillDescriptor d;
    // Shared columns: qty is editable with a footer total, while unit, amount and the shown price
    // are calculated, and the last two are formatted as money.
    const BillLineColumn unit = col(QStringLiteral("单位"), QStringLiteral("Unit"), true);
    const BillLineColumn qty = col(QStringLiteral("数量"), kQuantity, false, true);
    const BillLineColumn amt = col(QStringLiteral("金额"), Amt, true, false, kMoney);
    const BillLineColumn shownPrice = col(QStringLiteral("单价"), PricStoc, true, false, kMoney);
    d.warehouseColumn = kWareName;
    d.warehouseMessage = QStringLiteral("仓库不能为空！");
    d.normalKind = QStringLiteral("I");
    d.returnKind = QStringLiteral("O");
    switch (kind) {
    case Kind::Transfer:
        d.masterTable = QStringLiteral("StoreChangeMaster");
        d.detailTable = QStringLiteral("StoreChangeDetail");
        d.keyColumn = QStringLiteral("ChanId");
        d.numberColumn = QStringLiteral("EditChanId");
        // A transfer sets both the normal and the return kind to its key column name, so the two
        // are the same.
        d.normalKind = d.returnKind = QStringLiteral("ChanId");
        d.functionId = QStringLiteral("0401");
        // A transfer names its outgoing warehouse as the bill's warehouse; the incoming one is
        // checked in Rules::checkHeader.
        d.warehouseColumn = kOutWareName;
        d.warehouseMessage = QStringLiteral("调出仓库不能为空！");
        d.detailMessage = QStringLiteral("调拔单明细不能为空!!");
        d.headerFields = {d.numberColumn, QStringLiteral("MakeDate"), QStringLiteral("Operater"), kOutWareName,
                          kInWareName, QStringLiteral("Remark")};
        d.lineColumns = productColumns();
        // Transfers store their own unit price (see storesPrice), so this price column is editable
        // and not calculated; the amount is derived from it.
        d.lineColumns << col(QStringLiteral("单价"), kUnitPric, false, false, kMoney) << unit << qty << amt;
        break;
    case Kind::OtherStock:
        d.masterTable = QStringLiteral("OrtherStockInMaster");
        d.detailTable = QStringLiteral("OrtherStockInDetail");
        d.keyColumn = QStringLiteral("OrthId");
        d.numberColumn = QStringLiteral("EditOrthId");
        d.functionId = QStringLiteral("0402");
        // The return variant has its own function id, next to 0402 for the normal variant.
        d.returnFunctionId = QStringLiteral("0405");
        d.detailMessage = QStringLiteral("其他出入库明细不能为空!!");
        // Cleared here and for stock checks, while product-into-warehouse bills take it from
        // MakeMan.
        d.confManFrom.clear();
        d.headerFields = {d.numberColumn, QStringLiteral("MakeDate"), QStringLiteral("MakeMan"), kWareName,
                          QStringLiteral("IOType"), QStringLiteral("Remark")};
        d.lineColumns = productColumns();
        d.lineColumns << qty << unit << shownPrice << amt;
        break;
    case Kind::StockCheck:
        d.masterTable = QStringLiteral("StoreCheckMaster");
        d.detailTable = QStringLiteral("StoreCheckDetail");
        d.keyColumn = QStringLiteral("ChecId");
        d.numberColumn = QStringLiteral("EditChecId");
        d.functionId = QStringLiteral("0403");
        d.confManFrom.clear();   // ConfMan is the person who counted
        d.headerFields = {d.numberColumn, QStringLiteral("MakeDate"), QStringLiteral("Operater"),
                          QStringLiteral("ConfMan"), kWareName, QStringLiteral("Remark")};
        d.lineColumns = productColumns();
        // ComputerStore is the book quantity and read-only; NowStrore is the counted quantity the
        // user edits; Quantity holds the difference, calculated and totalled in the footer; the
        // price is stored but shown read-only.
        d.lineColumns << unit << col(QStringLiteral("原库存"), ComputerStore, true)
                      << col(QStringLiteral("新库存"), NowStrore)
                      << col(QStringLiteral("盈亏数"), kQuantity, true, true)
                      << col(QStringLiteral("价格"), kUnitPric, true, false, kMoney) << amt;
        break;
    // No functionId is set for this kind, so it keeps the descriptor's default.
    case Kind::TakeOut:
        d.masterTable = QStringLiteral("TakeOutMaster");
        d.detailTable = QStringLiteral("TakeOutDetail");
        d.keyColumn = QStringLiteral("TakeId");
        d.numberColumn = QStringLiteral("EditTakeId");
        d.detailMessage = QStringLiteral("领料明细不能为空!!");
        d.headerFields = {d.numberColumn, QStringLiteral("MakeDate"), QStringLiteral("Operater"),
                          QStringLiteral("TakeMan"), kWareName, QStringLiteral("Remark")};
        d.lineColumns = productColumns();
        d.lineColumns << qty << unit << shownPrice << amt;
        break;
    case Kind::StockIn:
        d.masterTable = QStringLiteral("StockInMaster");
        d.detailTable = QStringLiteral("StockInDetail");
        d.keyColumn = QStringLiteral("StockInId");
        d.numberColumn = QStringLiteral("EditStockInId");
        d.functionId = QStringLiteral("0303");
        d.detailMessage = QStringLiteral("产品进仓资料不能为空!!");
        d.confManFrom = QStringLiteral("MakeMan");
        d.headerFields = {d.numberColumn, QStringLiteral("MakeDate"), QStringLiteral("MakeMan"), kWareName,
                          QStringLiteral("PoNo"), QStringLiteral("Remark")};
        d.lineColumns = productColumns();
        d.lineColumns << qty << unit << shownPrice << amt;
        break;
    case Kind::Assembly:
    // Assembly and disassembly share one case and differ in tables, key and number columns and
    // messages. Their header adds the kit and its quantity, which are the master's ProdId and
    // Quantity columns. Only assembly lines carry a price and an amount, and that amount gets a
    // footer total.
    case Kind::Disassembly: {
        const bool assembly = kind == Kind::Assembly;
        d.masterTable = assembly ? QStringLiteral("AssemblageMaster") : QStringLiteral("DisassemblyMaster");
        d.detailTable = assembly ? QStringLiteral("AssemblageDetail") : QStringLiteral("DisassemblyDetail");
        d.keyColumn = assembly ? QStringLiteral("AsseId") : QStringLiteral("DisAId");
        d.numberColumn = assembly ? QStringLiteral("EditAsseId") : QStringLiteral("EditDisAId");
        d.functionId = QStringLiteral("0306");
        d.warehouseColumn = kOutWareName;
        d.warehouseMessage = QStringLiteral("领料仓库不能为空！");
        d.detailMessage = assembly ? QStringLiteral("组装单明细不能为空!!") : QStringLiteral("拆卸单明细不能为空!!");
        d.headerFields = {d.numberColumn, QStringLiteral("MakeDate"), QStringLiteral("Operater"), kOutWareName,
                          kInWareName, KitColumn, KitQuantity, QStringLiteral("Remark")};
        d.lineColumns = productColumns();
        d.lineColumns << unit << qty;
        if (assembly)
            d.lineColumns << col(QStringLiteral("单价"), kUnitPric, false, false, kMoney)
                          << col(QStringLiteral("金额"), Amt, true, true, kMoney);
        break;
    }
    }
    return d;
}

// Lines of these three kinds keep UnitPric in the detail row; every other kind shows the product's
// PricStoc instead.
bool storesPrice(Kind kind)
{
    return kind == Kind::Transfer || kind == Kind::Assembly || kind == Kind::StockCheck;
}

// Other stock bills keep their variant in IOTag, the other kinds in RetuTag; when the document
// holds no value for that flag, the mode the bill was opened in decides.
bool isReturnVariant(const BillDocument &doc, Kind kind)
{
    const QString flag = kind == Kind::OtherStock ? QStringLiteral("IOTag") : QStringLiteral("RetuTag");
    return doc.value(flag).isValid() ? doc.flag(flag) : doc.isReturnBill();
}

// Only a requisition that is not a return and an other stock bill that is a return take goods out,
// so only these two cases draw the shortage check.
bool issuesGoods(Kind kind, bool isReturnBill)
{
    return (kind == Kind::TakeOut && !isReturnBill) || (kind == Kind::OtherStock && isReturnBill);
}

// Formats to two decimals, then trims trailing zeros and a dangling point: 12.50 gives "12.5" and
// 3.00 gives "3". The '.' test keeps the zeros of a whole number such as "100". A value that
// formats as "-0.00" trims to "-0" and is shown as "0".
QString shortest(Quantity q)
{
    QString s = q.format(2);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// ---- Rules ----

void Rules::initMaster(BillDocument &doc)
{
    // The variant of an other stock bill is fixed when it is created.
    if (m_kind == Kind::OtherStock) doc.setValue(QStringLiteral("IOTag"), doc.isReturnBill());
}

// Returns an empty string when the header passes, else the message, and writes the failing column
// to *column when a pointer is given. Only transfers, assemblies and disassemblies have checks
// here; the other kinds pass.
QString Rules::checkHeader(const BillDocument &doc, QString *column)
{
    // Trims the text, so a header value of only spaces counts as blank.
    const auto blank = [&](const QString &c) { return doc.text(c).trimmed().isEmpty(); };
    const auto fail = [&](const QString &c, const QString &message) {
        if (column) *column = c;
        return message;
    };
    switch (m_kind) {
    case Kind::Transfer:
        if (blank(kInWareName)) return fail(kInWareName, QStringLiteral("调入仓库不能为空！"));
        return {};
    case Kind::Assembly:
    case Kind::Disassembly: {
        const bool assembly = m_kind == Kind::Assembly;
        if (blank(kInWareName)) return fail(kInWareName, QStringLiteral("存放仓库不能为空！"));
        if (blank(KitColumn))
            return fail(KitColumn, assembly ? QStringLiteral("组装货品不能为空！") : QStringLiteral("拆卸货品不能为空！"));
        // Only a zero kit quantity fails here; a negative one passes this check.
        if (Quantity::fromVariant(doc.value(KitQuantity)).isZero())
            return fail(KitQuantity,
                        assembly ? QStringLiteral("组装数量不能为零！") : QStringLiteral("货品数量不能为零！"));
        return {};
    }
    default:
        return {};
    }
}

// Returns the text of a calculated cell, or an invalid QVariant when the field is not one computed
// here, the product is unknown, the lookup fails or the arithmetic overflows.
QVariant Rules::calculated(const BillDocument &doc, int line, const QString &field) const
{
    const auto stored = [&](const QString &f) { return doc.lineValue(line, f); };
    const Quantity qty = Quantity::fromVariant(stored(kQuantity));
    // Read-only stored values of a stock check line.
    if (field == ComputerStore || (m_kind == Kind::StockCheck && field == kQuantity))
        return Quantity::fromVariant(stored(field)).toString();
    // Kinds that store a price show their stored UnitPric as money.
    if (field == kUnitPric && storesPrice(m_kind)) return Money::fromVariant(stored(kUnitPric)).toString();
    // The unit price of a kind that stores none is the product's PricStoc, shown and printed.
    if (field != Amt && field != PricStoc && field != kUnitPric) return {};
    try {
        Money price;
        if (storesPrice(m_kind)) {
            price = Money::fromVariant(stored(kUnitPric));
        } else {
            // The cache key is the trimmed, lower-case code, so "ab1 " and "AB1" share one entry.
            const QString code = stored(kEditProdId).toString().trimmed().toLower();
            // The cache is mutable because this method is const; an unknown product is not cached
            // and is looked up again on the next call.
            auto it = m_pricStoc.constFind(code);
            if (it == m_pricStoc.constEnd()) {
                const auto p = BillLines::productByCode(dm().Cnn(), code);
                if (!p) return {};
                it = m_pricStoc.insert(code, p->pricStoc);
            }
            price = *it;
        }
        // PricStoc and UnitPric get the price itself; only Amt multiplies, so a price of 12.50 and
        // a quantity of 4 give an amount of 50.
        if (field != Amt) return price.toString();
        return (price * qty).toString();   // 金额 = 单价 × 数量
    } catch (const FixedOverflow &) {
        return {};
    } catch (const DbError &) {
        return {};
    }
}

// ---- Shortage ----

QString Shortage::question() const
{
    // Stock and quantity appear in shortest form on CR-separated, indented lines, followed by the
    // question.
    return QStringLiteral("货品:") + name + QStringLiteral("库存量不足!\r      库存量:") + shortest(stock)
           + QStringLiteral("\r      出库数:") + shortest(quantity) + QStringLiteral("\r\r你确认要继续吗?");
}

std::optional<Shortage> shortageCheck(const QSqlDatabase &db, const QString &code, QString prodId, Quantity quantity,
                                      const QString &wareName)
{
    // The product is looked up only for a non-blank code; when it is not found, the prodId passed
    // in is kept.
    const auto product = code.trimmed().isEmpty() ? std::nullopt : BillLines::productByCode(db, code);
    if (product) prodId = product->prodId;
    // An empty or unknown product has no stock: any positive quantity draws the question.
    // No warehouse chosen: nothing is in stock there (not the total over every warehouse).
    const Quantity stock = wareName.trimmed().isEmpty() ? Quantity() : StockOnHand(db, prodId, wareName);
    // Equal passes: with 5 in stock, a quantity of 5 returns nullopt and a quantity of 6 returns a
    // Shortage with stock 5 and quantity 6.
    if (quantity <= stock) return std::nullopt;
    // The name stays empty when the product is unknown.
    return Shortage{prodId.trimmed(), product ? product->name : QString(), stock, quantity};
}

// ---- Stock check ----

Quantity difference(Quantity counted, Quantity book)
{
    // Counted 8 against a book quantity of 10 gives -2.
    return counted - book;
}

Quantity bookQuantity(const QSqlDatabase &db, const QString &prodId, const QString &wareName)
{
    // No warehouse chosen yet: no book quantity (not the total over every warehouse).
    if (wareName.trimmed().isEmpty()) return Quantity();
    return StockOnHand(db, prodId, wareName);
}

// Rewrites Quantity only when it is missing or differs from NowStrore minus ComputerStore, so
// lines that already match are not set again.
void recountDifferences(BillDocument &doc)
{
    for (int i = 0; i < doc.lineCount(); ++i) {
        const Quantity d = difference(Quantity::fromVariant(doc.lineValue(i, NowStrore)),
                                      Quantity::fromVariant(doc.lineValue(i, ComputerStore)));
        if (Quantity::fromVariant(doc.lineValue(i, kQuantity)) != d || !doc.lineValue(i, kQuantity).isValid())
            doc.setLineValue(i, kQuantity, d.toString());
    }
}

QList<StaleLine> staleBookQuantities(const QSqlDatabase &db, const BillDocument &doc)
{
    QList<StaleLine> out;
    const QString ware = doc.text(kWareName).trimmed();
    if (ware.isEmpty()) return out;
    // What this bill itself adds while it is stored posted (a reversal not yet saved): left out of "now".
    QHash<QString, Quantity> own;
    // For a bill that is already stored, its own posted effect is summed by product so that it is
    // not mistaken for a stock movement. For example, with 10 entered as the book quantity and a
    // stored posted difference of -2, the stock is now 8; own is -2, and now is 8 - (-2) = 10, so
    // the line is not stale.
    if (doc.openExisting()) {
        // Only rows whose master is posted and not cancelled count, with a null CancTag taken as
        // false through COALESCE. The flag literals come from Dialect for the database in use, and
        // the bill id and warehouse are bound parameters.
        QSqlQuery q = runSql(db,
                             QStringLiteral("SELECT d.ProdId, d.Quantity FROM StoreCheckDetail d JOIN StoreCheckMaster m "
                                            "ON m.ChecId = d.ChecId WHERE m.ChecId = ? AND m.ConfTag = %1 AND "
                                            "COALESCE(m.CancTag, %2) = %2 AND m.WareName = ?")
                                 .arg(Dialect::flagLiteral(db, true), Dialect::flagLiteral(db, false)),
                             {doc.billId(), ware});
        while (q.next()) own[q.value(0).toString().trimmed()] += qtyOf(q.value(1));
    }
    for (int i = 0; i < doc.lineCount(); ++i) {
        const QString prodId = doc.lineValue(i, kProdId).toString().trimmed();
        // Lines without a product id are skipped.
        if (prodId.isEmpty()) continue;
        const Quantity entered = Quantity::fromVariant(doc.lineValue(i, ComputerStore));
        const Quantity now = StockOnHand(db, prodId, ware) - own.value(prodId);
        // Each stale line keeps its index, its product code, the entered book quantity and the
        // current one.
        if (now != entered) out << StaleLine{i, doc.lineValue(i, kEditProdId).toString().trimmed(), entered, now};
    }
    return out;
}

QString staleQuestion(const QList<StaleLine> &lines)
{
    // One indented line per stale product, each with its code and both quantities in shortest
    // form, then the closing question.
    QString text = QStringLiteral("下列货品录入后库存已有变动:");
    for (const StaleLine &l : lines)
        text += QStringLiteral("\r      %1  原库存:%2  现库存:%3").arg(l.code, shortest(l.entered), shortest(l.now));
    return text + QStringLiteral("\r\r过帐将按原库存计算盈亏，您确认要过帐吗?");
}

}
