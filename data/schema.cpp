/*
 * Describes every table of an account set and of the master database as Table and Column values,
 * builds them once on first use, and turns them into CREATE TABLE and index statements for SQLite
 * or PostgreSQL. The same descriptions check values before they are written (text width, numeric
 * range) and drive the schema upgrade. steps() lists the upgrade steps in order, and SchemaVersion
 * stores how many of them have run. upgrade runs each remaining step in its own transaction and
 * records the new version before it commits. createAccountSet instead creates a whole new set at
 * the current version in one pass, with its seed rows and the stock balance triggers.
 */
#include "schema.h"
#include "clock.h"
#include "passwords.h"
#include "procedures/stock.h"

namespace Schema {

namespace {

// Short builders of Column values. The positions follow the aggregate as these lines fill it:
// name, kind, width, decimals, required flag, default text.
Column txt(const QString &n, int w, bool req = false) { return {n, Kind::Text, w, 0, req}; }
Column money(const QString &n, bool req = false) { return {n, Kind::Money, 0, 0, req}; }
Column qty(const QString &n) { return {n, Kind::Qty}; }
Column flag(const QString &n) { return {n, Kind::Flag}; }
Column dt(const QString &n, bool req = false) { return {n, Kind::DateTime, 0, 0, req}; }
Column byte(const QString &n) { return {n, Kind::Byte}; }
Column small(const QString &n, const QString &def = {}) { return {n, Kind::Small, 0, 0, false, def}; }
Column integer(const QString &n, bool req = false, const QString &def = {}) { return {n, Kind::Int, 0, 0, req, def}; }
Column counter(const QString &n) { return {n, Kind::Counter, 0, 0, true}; }
Column picture(const QString &n) { return {n, Kind::Picture}; }
// The total digit count goes into the width slot. decimal(x, 18, 2) becomes numeric(18,2), and
// maxMagnitude gives its largest value as sixteen nines, a point and two nines.
Column decimal(const QString &n, int digits, int decimals) { return {n, Kind::Decimal, digits, decimals}; }

// Key and number columns of a document master, e.g. SaleId / EditSaleId.
QList<Column> docKeys(const QString &key, const QString &number)
{
    // Both key columns are required and 20 wide. The id becomes the primary key and the number a
    // unique constraint in docMaster.
    return {txt(key, 20, true), txt(number, 20, true)};
}

// Columns shared by every document master.
QList<Column> docShared(int remarkWidth = 30)
{
    // Every master gets these after its own columns. Of the masters built below, only
    // StockInMaster passes a remark width other than 30, namely 20.
    return {dt(QStringLiteral("MakeDate")), dt(QStringLiteral("ConfDate")), flag(QStringLiteral("ConfTag")),
            flag(QStringLiteral("CancTag")), txt(QStringLiteral("Remark"), remarkWidth),
            txt(QStringLiteral("ConfMan"), 10)};
}

Table docMaster(const QString &name, const QString &key, const QString &number, const QList<Column> &own,
                int remarkWidth = 30, QList<QStringList> extraIndexes = {})
{
    Table t;
    t.name = name;
    // The column order here is the order of CREATE TABLE: keys, then the table's own columns, then
    // the shared ones.
    t.columns = docKeys(key, number) + own + docShared(remarkWidth);
    t.primaryKey = {key};
    // The edited bill number is unique per table, so a second bill with the same number is refused
    // by the constraint uq_<table>_<number>.
    t.uniques = {{number}};
    t.indexes = {{QStringLiteral("MakeDate")}, {QStringLiteral("ConfDate")},
                 {QStringLiteral("ConfTag"), QStringLiteral("CancTag")}};
    // Extra lookups, such as CustId on SaleMaster, are appended after the three shared indexes.
    t.indexes += extraIndexes;
    // The bill list's order, and the look-ups that check a new id or number is free.
    t.orderIndexes = {{QStringLiteral("MakeDate"), number, key}};
    // Each of these becomes its own index on LOWER(RTRIM(column)), e.g. ixl_salemaster_saleid.
    t.caselessIndexes = {key, number};
    return t;
}

// Detail rows: master key, product columns, then the table's own columns.
Table docDetail(const QString &name, const QString &key, const QList<Column> &own)
{
    Table t;
    t.name = name;
    // The master key is required, but ProdId is not, so a line without a product can be stored.
    t.columns = {txt(key, 20, true), txt(QStringLiteral("ProdId"), 20), txt(QStringLiteral("EditProdId"), 20)};
    t.columns += own;
    // For SaleDetail both of these single-column indexes are removed again in addStockIndexes,
    // because each one starts a longer covering index.
    t.indexes = {{key}, {QStringLiteral("ProdId")}};
    return t;
}

Table kindTree(const QString &name)
{
    // Fields in order: name, columns, no primary key, no uniques, then indexes on Parentid and
    // selfid. insertKindRoots gives each tree its root row.
    return {name,
            {txt(QStringLiteral("selfid"), 20), txt(QStringLiteral("Parentid"), 20),
             txt(QStringLiteral("Nameinfo"), 50)},
            {},
            {},
            {{QStringLiteral("Parentid")}, {QStringLiteral("selfid")}}};
}

// Window flags of the older rights scheme, one column each in Users.
const char *const kUserFlags[] = {
    "FrmSetSys", "Frmchangezhtao", "ZtglFrm", "FrmChangUser", "ModiPWFrm", "Frmcustedit", "FrmSuppedit",
    "FrmProdedit", "FrmCote", "FrmUnit", "FrmWare", "FrmRegions", "FrmStorIO", "FrmEmplEdit", "FrmStorInit",
    "FrmStocOrdeEdit", "FrmStockedit", "FrmPayEdit", "FrmSaleOrdeEdit", "FrmSaleedit", "FrmTakeOutEdit",
    "FrmStockInEdit", "FrmDisAsseedit", "FrmAsseedit", "FrmStorChanEdit", "FrmOrthStocEdit", "FrmStorChecM",
    "FrmGetStor", "FrmSaleSum", "FrmRepSaleDeta", "FrmSaleSumPrd", "FrmRepSalePrd", "FrmSaleSumYw",
    "FrmRepSaleYw", "FrmSaleSumYj", "FrmTotSale_ML", "FrmTotSale_MLB", "FrmCRAcc", "FrmCRAccD", "FrmStorWarn",
    "FrmStream", "FrmPoweSet", "FrmStocKeditRetu", "FrmPayEditIn", "FrmSaleEditRetu", "FrmStocSum",
    "FrmRepStocDeta", "FrmStocSumPrd", "FrmRepStocPrd", "FrmPrnBarCode", "FrmProdSxin", "FrmCGTotaDetail",
    "FrmXSTotaDetail", "FrmQualCh", "FrmAdjuEdit", "FrmSale_Total"};

// Share of a sales lines' page that new lines fill on PostgreSQL: the rest keeps an updated version of them.
constexpr int kSalesLineFillFactor = 50;

// A one-column index that a longer index of the table starts with.
bool prefixesCoveringIndex(const Table &t, const QStringList &cols)
{
    // Only a one-column index can be covered, and only by a longer index that starts with the same
    // column, compared regardless of case. For SaleDetail, {SaleId} is covered by {SaleId, ProdId,
    // Quantity}, while a one-column index never counts as covering another.
    if (cols.size() != 1) return false;
    for (const QStringList &other : t.indexes)
        if (other.size() > 1 && other.first().compare(cols.first(), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Indexes the stock rule reads through: a line's product with its bill key and quantity, and a master's key
// with the columns that decide whether and where it moves stock, so that both sides are read from indexes alone.
void addStockIndexes(QList<Table> &all)
{
    // Each pair names a table and one more index. A table listed twice, as StockDetail is, gets
    // both orders: product-first and bill-first.
    const auto S = [](const char *s) { return QString::fromUtf8(s); };
    const QList<QPair<QString, QStringList>> extra = {
        {S("StockMaster"), {S("StocId"), S("ConfTag"), S("CancTag"), S("RetuTag"), S("WareName")}},
        {S("SaleMaster"), {S("SaleId"), S("ConfTag"), S("CancTag"), S("RetuTag"), S("WareName")}},
        {S("OrtherStockInMaster"), {S("OrthId"), S("ConfTag"), S("CancTag"), S("IOTag"), S("WareName")}},
        {S("StoreCheckMaster"), {S("ChecId"), S("ConfTag"), S("CancTag"), S("WareName")}},
        {S("TakeOutMaster"), {S("TakeId"), S("ConfTag"), S("CancTag"), S("RetuTag"), S("WareName")}},
        {S("StockInMaster"), {S("StockInId"), S("ConfTag"), S("CancTag"), S("RetuTag"), S("WareName")}},
        {S("Adjunct_M"), {S("SaleId"), S("ConfTag"), S("CancTag"), S("RetuTag"), S("WareName")}},
        {S("QualCh_M"), {S("SaleId"), S("ConfTag"), S("CancTag"), S("WareName")}},
        {S("StockDetail"), {S("ProdId"), S("StocId"), S("Quantity")}},
        {S("SaleDetail"), {S("ProdId"), S("SaleId"), S("Quantity")}},
        {S("StoreChangeDetail"), {S("ProdId"), S("ChanId"), S("Quantity")}},
        {S("OrtherStockInDetail"), {S("ProdId"), S("OrthId"), S("Quantity")}},
        {S("StoreCheckDetail"), {S("ProdId"), S("ChecId"), S("Quantity")}},
        {S("TakeOutDetail"), {S("ProdId"), S("TakeId"), S("Quantity")}},
        {S("StockInDetail"), {S("ProdId"), S("StockInId"), S("Quantity")}},
        {S("AssemblageDetail"), {S("ProdId"), S("AsseId"), S("Quantity")}},
        {S("DisassemblyDetail"), {S("ProdId"), S("DisaId"), S("Quantity")}},
        {S("Adjunct_D"), {S("ProdId"), S("SaleId"), S("Quantity")}},
        {S("QualCh_D"), {S("ProdId"), S("SaleId"), S("ChTag"), S("Quantity")}},
        {S("StoreInit"), {S("ProdId"), S("WareName"), S("Quantity")}},
        // Every product at once: each bill's lines read from its bill key onwards.
        {S("StockDetail"), {S("StocId"), S("ProdId"), S("Quantity")}},
        {S("SaleDetail"), {S("SaleId"), S("ProdId"), S("Quantity")}},
        {S("StoreChangeDetail"), {S("ChanId"), S("ProdId"), S("Quantity")}},
        {S("OrtherStockInDetail"), {S("OrthId"), S("ProdId"), S("Quantity")}},
        {S("StoreCheckDetail"), {S("ChecId"), S("ProdId"), S("Quantity")}},
        {S("TakeOutDetail"), {S("TakeId"), S("ProdId"), S("Quantity")}},
        {S("StockInDetail"), {S("StockInId"), S("ProdId"), S("Quantity")}},
        {S("AssemblageDetail"), {S("AsseId"), S("ProdId"), S("Quantity")}},
        {S("DisassemblyDetail"), {S("DisaId"), S("ProdId"), S("Quantity")}},
        {S("Adjunct_D"), {S("SaleId"), S("ProdId"), S("Quantity")}},
        {S("QualCh_D"), {S("SaleId"), S("ProdId"), S("ChTag"), S("Quantity")}},
    };
    // Names are matched exactly. Each list is appended to the matching table, and tables not named
    // are left as they are.
    for (const auto &[table, cols] : extra)
        for (Table &t : all)
            if (t.name == table) t.indexes << cols;
    // The month-end sets the cost of every sales line of the month. The lines' covering indexes serve their bill
    // and product look-ups as well, so the single-column ones would only cost that update (and every other
    // write) their entries. On PostgreSQL the pages keep room for a second version of each line, so that the
    // new cost, in no index, is written beside the old one without new index entries.
    for (Table &t : all) {
        if (t.name != QLatin1String("SaleDetail")) continue;
        // The predicate reads the table's index list while removeIf shrinks it, so it is given an
        // untouched copy to test against.
        const Table before = t;
        // Of SaleDetail's indexes this removes {SaleId} and {ProdId} from docDetail. The
        // three-column ones stay, because only one-column indexes can match.
        t.indexes.removeIf([&](const QStringList &cols) { return prefixesCoveringIndex(before, cols); });
        // The fill factor is used only by createStatements on PostgreSQL; SQLite ignores it.
        t.fillFactor = kSalesLineFillFactor;
    }
}

// The order of this list is the order in which createAccountSet creates the tables and stepInitial
// checks them.
QList<Table> buildAccountSet()
{
    QList<Table> all;
    const auto S = [](const char *s) { return QString::fromUtf8(s); };

    // Master data.
    all << Table{S("Products"),
                 {txt(S("ProdId"), 20, true), txt(S("EditProdId"), 20, true), txt(S("ProdBarCode"), 50),
                  txt(S("MemoCode"), 10), txt(S("ProdName"), 30, true), txt(S("ProdSpec"), 20),
                  txt(S("Category"), 20), txt(S("Model"), 20), txt(S("ProdArea"), 20), txt(S("Unit"), 8, true),
                  money(S("PricStoc"), true), money(S("PricSale"), true), small(S("StorUppe")),
                  small(S("StorLowe")), txt(S("Remark1"), 30), flag(S("UseStat")), txt(S("CharAc"), 50),
                  money(S("TPrice")), money(S("CPrice")), flag(S("IsCj")), flag(S("IsTj")), picture(S("Pic")),
                  txt(S("ProdBarcode1"), 50), txt(S("Unit1"), 10), decimal(S("PricSale1"), 18, 2),
                  decimal(S("BagQty"), 18, 0)},
                 {S("ProdId")},
                 {{S("EditProdId")}},
                 {{S("ProdBarCode")}, {S("ProdName")}, {S("Category")}}};

    // Table fields are name, columns, primary key, uniques, indexes. Discount defaults to 100 when
    // a customer is inserted without it.
    all << Table{S("Customers"),
                 {txt(S("CustId"), 10, true), txt(S("EditCustId"), 10), txt(S("CustName"), 20),
                  txt(S("CustAllName"), 30), txt(S("MemoCode"), 10), txt(S("Bank"), 30), txt(S("Account"), 30),
                  txt(S("ArtiPers"), 10), txt(S("TaxNumb"), 30), txt(S("Address"), 40), small(S("SaleLeve")),
                  money(S("CredSum")), txt(S("ContName1"), 10), txt(S("Phone1"), 50), txt(S("ContName2"), 10),
                  txt(S("Phone2"), 20), txt(S("ContName3"), 10), txt(S("Phone3"), 20), txt(S("Fax"), 20),
                  txt(S("PostCode"), 10), txt(S("Email"), 20), txt(S("HomePage"), 20), txt(S("Remark"), 50),
                  txt(S("Region"), 20), small(S("Discount"), S("100"))},
                 {S("CustId")},
                 {{S("EditCustId")}},
                 {{S("CustName")}}};

    all << Table{S("Suppliers"),
                 {txt(S("SuppId"), 10, true), txt(S("EditSuppId"), 10), txt(S("SuppName"), 20),
                  txt(S("SuppAllName"), 30), txt(S("MemoCode"), 10), txt(S("Bank"), 30), txt(S("Account"), 30),
                  txt(S("TaxNumb"), 30), txt(S("ArtiPers"), 10), txt(S("ContName1"), 10), txt(S("Phone1"), 50),
                  txt(S("ContName2"), 10), txt(S("Phone2"), 20), txt(S("ContName3"), 10), txt(S("Phone3"), 20),
                  txt(S("Fax"), 20), txt(S("PostCode"), 10), txt(S("EMail"), 20), txt(S("HomePage"), 20),
                  txt(S("Address"), 40), txt(S("Remark"), 50), txt(S("Region"), 20)},
                 {S("SuppId")},
                 {{S("EditSuppId")}},
                 {{S("SuppName")}}};

    all << Table{S("WareHouse"),
                 {txt(S("WareId"), 10, true), txt(S("EditWareId"), 10), txt(S("WareName"), 20),
                  txt(S("Remark"), 30), txt(S("MemoCode"), 10)},
                 {S("WareId")},
                 {{S("EditWareId")}},
                 {{S("WareName")}}};

    all << Table{S("Employees"),
                 {txt(S("EmplId"), 10, true), txt(S("EditEmplId"), 10), txt(S("EmplName"), 10), txt(S("Sex"), 4),
                  dt(S("Birthday")), txt(S("IdNumb"), 18), txt(S("AnceRegi"), 20), txt(S("Knowledge"), 20),
                  txt(S("Duty"), 20), txt(S("ContPhon"), 50), txt(S("Postcode"), 10), txt(S("HomeAddr"), 40),
                  txt(S("Remark"), 20), txt(S("Workphon"), 50), txt(S("EMail"), 30), txt(S("MemoCode"), 10)},
                 {S("EmplId")},
                 {{S("EditEmplId")}},
                 {{S("EmplName")}}};

    // Units has a key but no uniques or indexes besides it.
    all << Table{S("Units"),
                 {txt(S("UnitId"), 10, true), txt(S("UnitName"), 10), txt(S("Remark"), 30)},
                 {S("UnitId")},
                 {},
                 {}};

    // A counter column declares its own primary key inline, so createStatements adds no separate
    // key constraint even though Id is listed as the key. FatherId defaults to 0.
    all << Table{S("Regions"),
                 {counter(S("Id")), txt(S("name"), 50), integer(S("FatherId"), false, S("0"))},
                 {S("Id")},
                 {},
                 {{S("FatherId")}}};

    all << Table{S("Cotegories"),
                 {counter(S("Id")), txt(S("name"), 50), integer(S("FatherId"), false, S("0"))},
                 {S("Id")},
                 {},
                 {{S("FatherId")}}};

    all << kindTree(S("ClientKind")) << kindTree(S("SuppKind")) << kindTree(S("Prokind"));

    // No primary key: rows are found through the CateId index only, and duplicates are not
    // refused.
    all << Table{S("ProdCate"),
                 {integer(S("CateId")), txt(S("CateName"), 30), txt(S("Property"), 20), txt(S("FieldName"), 10),
                  integer(S("Width"))},
                 {},
                 {},
                 {{S("CateId")}}};

    all << Table{S("ProdKind_D"),
                 {integer(S("CateId")), txt(S("FieldName"), 10), txt(S("Content"), 50)},
                 {},
                 {},
                 {{S("CateId"), S("FieldName")}}};

    all << Table{S("StorIOType"),
                 {txt(S("IOId"), 5, true), txt(S("IOName"), 20), txt(S("Remark"), 30), flag(S("IOTag"))},
                 {S("IOId")},
                 {},
                 {}};

    // One row of promotion settings, inserted by insertPromotionRow when the table is empty.
    all << Table{S("CX_Set"), {flag(S("IsCX")), dt(S("bCX")), dt(S("eCX"))}, {}, {}, {}};

    // bm is the counter key. Seeding the built-in methods on an empty table numbers them from 1 in
    // list order.
    all << Table{S("PayMentZL"),
                 {txt(S("mc"), 20, true), txt(S("bz"), 50), counter(S("bm")), small(S("bs_xt"), S("1")),
                  small(S("n_last"), S("1"))},
                 {S("bm")},
                 {},
                 {}};

    // Documents: masters.
    all << docMaster(S("SaleMaster"), S("SaleId"), S("EditSaleId"),
                     {txt(S("CustId"), 10), txt(S("SaleOrdeId"), 20), txt(S("WareName"), 20),
                      txt(S("SaleMan"), 10), txt(S("Operater"), 10), txt(S("MakeMan"), 10),
                      txt(S("InvoType"), 20), flag(S("RetuTag")), txt(S("Account"), 30), txt(S("CheckNo"), 30),
                      flag(S("CashTag")), {S("DisCount"), Kind::Byte, 0, 0, false, S("100")}},
                     30, {{S("CustId")}});
    // Fields: the bill's own columns, then remark width 30, then an extra index on SuppId.
    all << docMaster(S("StockMaster"), S("StocId"), S("EditStocId"),
                     {txt(S("SuppId"), 10), txt(S("StocOrdeId"), 20), txt(S("WareName"), 20),
                      txt(S("SaleMan"), 10), txt(S("Operater"), 10), txt(S("InvoType"), 20), flag(S("RetuTag"))},
                     30, {{S("SuppId")}});
    all << docMaster(S("SaleOrderMaster"), S("SaleOrdeId"), S("EditSaleOrdeId"),
                     {txt(S("CustId"), 10), txt(S("SaleName"), 10), txt(S("Operater"), 10), dt(S("SaleDate")),
                      txt(S("InvoType"), 20), txt(S("SaleAddr"), 30), money(S("OrderMoney"))},
                     30, {{S("CustId")}});
    all << docMaster(S("StockOrderMaster"), S("StocOrdeId"), S("EditStocOrdeId"),
                     {txt(S("SuppId"), 10), txt(S("SaleName"), 10), txt(S("Operater"), 10), dt(S("ShipDate")),
                      txt(S("InvoType"), 20), txt(S("ShipAddr"), 30)},
                     30, {{S("SuppId")}});
    // The column list shared by the parts-sale and exchange masters. DisCount is a Byte defaulting
    // to 100, so it must fit 0 to 255 in fitError.
    const QList<Column> partsSale = {txt(S("CustId"), 10), txt(S("SaleOrdeId"), 20), txt(S("WareName"), 20),
                                     txt(S("SaleMan"), 10), txt(S("Operater"), 10), txt(S("InvoType"), 20),
                                     flag(S("RetuTag")), flag(S("CashTag")),
                                     {S("DisCount"), Kind::Byte, 0, 0, false, S("100")}};
    // Adjunct_M and QualCh_M both key on SaleId with EditSaleId numbers. Their constraint and
    // index names include the table, so they do not collide.
    all << docMaster(S("Adjunct_M"), S("SaleId"), S("EditSaleId"), partsSale, 30, {{S("CustId")}});
    all << docMaster(S("QualCh_M"), S("SaleId"), S("EditSaleId"), partsSale, 30, {{S("CustId")}});
    // Payments carry no WareName and no RetuTag, and get an index on ReLaId.
    all << docMaster(S("PayMent"), S("PayId"), S("EditPayId"),
                     {txt(S("ReLaId"), 10), flag(S("IOTag")), money(S("Amount")), txt(S("CheckNO"), 30),
                      txt(S("Account"), 30), txt(S("Operater"), 10), txt(S("CRID"), 20), flag(S("BalaTag")),
                      money(S("NoBaAmt")), money(S("TotBaAmt")), money(S("SuBaAmt")), txt(S("PayType"), 8),
                      txt(S("PayTag"), 2)},
                     30, {{S("ReLaId")}});
    // Transfers name two warehouses instead of one WareName.
    all << docMaster(S("StoreChangeMaster"), S("ChanId"), S("EditChanId"),
                     {txt(S("OutWareName"), 20), txt(S("InWareName"), 20), txt(S("Operater"), 10)});
    all << docMaster(S("OrtherStockInMaster"), S("OrthId"), S("EditOrthId"),
                     {txt(S("WareName"), 20), txt(S("IOType"), 20), flag(S("IOTag")), txt(S("MakeMan"), 10)});
    all << docMaster(S("StoreCheckMaster"), S("ChecId"), S("EditChecId"),
                     {txt(S("WareName"), 20), flag(S("AvaiTag")), flag(S("UseTag")), txt(S("Operater"), 10)});
    all << docMaster(S("TakeOutMaster"), S("TakeId"), S("EditTakeId"),
                     {txt(S("WareName"), 20), flag(S("RetuTag")), txt(S("TakeMan"), 10), txt(S("MakeMan"), 10),
                      txt(S("Operater"), 10)});
    // The only master with a 20-character remark.
    all << docMaster(S("StockInMaster"), S("StockInId"), S("EditStockInId"),
                     {txt(S("WareName"), 20), flag(S("RetuTag")), txt(S("MakeMan"), 10), txt(S("PoNo"), 20)}, 20);
    // The assembled product and its quantity live on the master; its components are the
    // AssemblageDetail lines.
    all << docMaster(S("AssemblageMaster"), S("AsseId"), S("EditAsseId"),
                     {txt(S("ProdId"), 20), qty(S("Quantity")), txt(S("InWareName"), 20),
                      txt(S("OutWareName"), 20), txt(S("Operater"), 10)},
                     30, {{S("ProdId")}});
    all << docMaster(S("DisassemblyMaster"), S("DisAId"), S("EditDisAId"),
                     {txt(S("ProdId"), 20), qty(S("Quantity")), txt(S("InWareName"), 20),
                      txt(S("OutWareName"), 20), txt(S("Operater"), 10)},
                     30, {{S("ProdId")}});

    // Documents: details.
    all << docDetail(S("SaleDetail"), S("SaleId"),
                     {qty(S("Quantity")), qty(S("Tax")), money(S("UnitPric")), money(S("CostPric")),
                      txt(S("Remark"), 30), byte(S("Cs"))});
    // Purchase lines have no CostPric, unlike the sale, parts-sale and exchange lines.
    all << docDetail(S("StockDetail"), S("StocId"),
                     {qty(S("Quantity")), qty(S("Tax")), money(S("UnitPric")), txt(S("Remark"), 30),
                      byte(S("Cs"))});
    all << docDetail(S("SaleOrderDetail"), S("SaleOrdeId"),
                     {qty(S("Quantity")), qty(S("Tax")), money(S("UnitPric")), txt(S("Remark"), 30)});
    all << docDetail(S("StockOrderDetail"), S("StocOrdeId"),
                     {qty(S("Quantity")), qty(S("Tax")), money(S("UnitPric")), txt(S("Remark"), 30)});
    all << docDetail(S("Adjunct_D"), S("SaleId"),
                     {qty(S("Quantity")), qty(S("Tax")), money(S("UnitPric")), money(S("CostPric")),
                      txt(S("Remark"), 20), byte(S("Cs"))});
    // Exchange lines keep Cs as smallint rather than Byte, so fitError allows them up to 32767 and
    // negative values. ChTag is part of their covering stock indexes.
    all << docDetail(S("QualCh_D"), S("SaleId"),
                     {qty(S("Quantity")), qty(S("Tax")), money(S("UnitPric")), money(S("CostPric")),
                      txt(S("Remark"), 30), small(S("Cs")), txt(S("ChTag"), 4)});
    all << docDetail(S("StoreChangeDetail"), S("ChanId"), {qty(S("Quantity")), money(S("UnitPric"))});
    all << docDetail(S("OrtherStockInDetail"), S("OrthId"), {qty(S("Quantity"))});
    // Stock-check lines carry the computed and counted stock beside the Quantity the stock indexes
    // cover.
    all << docDetail(S("StoreCheckDetail"), S("ChecId"),
                     {qty(S("ComputerStore")), qty(S("NowStrore")), qty(S("Quantity")), money(S("UnitPric")),
                      qty(S("LoseQty"))});
    all << docDetail(S("TakeOutDetail"), S("TakeId"),
                     {qty(S("Quantity")), money(S("UnitPric")), qty(S("Tax")), money(S("CostPric")),
                      txt(S("Remark"), 30)});
    all << docDetail(S("StockInDetail"), S("StockInId"),
                     {qty(S("Quantity")), money(S("UnitPric")), qty(S("Tax")), money(S("CostPric")),
                      txt(S("Remark"), 30)});
    all << docDetail(S("AssemblageDetail"), S("AsseId"), {qty(S("Quantity")), money(S("UnitPric"))});
    all << docDetail(S("DisassemblyDetail"), S("DisaId"), {qty(S("Quantity"))});

    // Settlement.
    all << Table{S("PayMentDetail"),
                 {txt(S("PayId"), 20), txt(S("BillId"), 20), dt(S("PayDate")), txt(S("RelaId"), 10),
                  money(S("TotAmt")), money(S("PayAmt")), flag(S("ISPay")), flag(S("Retutag"))},
                 {},
                 {},
                 {{S("BillId")}, {S("RelaId")}, {S("PayId")}}};
    // Like PayMentDetail, it has no key; three indexes serve lookups by bill, party and payment.
    all << Table{S("PayBalance"),
                 {txt(S("PayId"), 20), txt(S("BillId"), 20), money(S("Amt")), txt(S("Tag"), 4),
                  txt(S("RelaId"), 10)},
                 {},
                 {},
                 {{S("BillId")}, {S("RelaId")}, {S("PayId")}}};

    // Stock and costing.
    all << Table{S("StoreInit"),
                 {txt(S("ProdId"), 20), txt(S("EditProdId"), 20), txt(S("WareName"), 20), qty(S("Quantity")),
                  money(S("UnitPric")), dt(S("ConfDate"))},
                 {},
                 {},
                 {{S("ProdId")}, {S("WareName")}}};
    // Stock on hand per product and warehouse, kept equal to the stock rule by triggers. Wider than a line's
    // quantity: a sum of lines can pass 9,999,999.99.
    all << Table{S("StockBalance"),
                 {txt(S("ProdId"), 20, true), txt(S("WareName"), 20, true), {S("Qty"), Kind::Decimal, 18, 2, true}},
                 {S("ProdId"), S("WareName")},
                 {},
                 {}};
    all << Table{S("StartDate"), {dt(S("mDate"))}, {}, {}, {}};
    // The Auid counter is the key; mDate is indexed for lookups by month.
    all << Table{S("MonthTotal"), {counter(S("Auid")), dt(S("mDate"))}, {S("Auid")}, {}, {{S("mDate")}}};
    // No key, indexed by barcode.
    all << Table{S("StockMonthPrice"),
                 {txt(S("barcode"), 20), qty(S("Qty")), money(S("Price"))},
                 {},
                 {},
                 {{S("barcode")}}};
    // The figures each closing run started from (StockMonthPrice and PricStoc before it), one row per product
    // under the closed month, plus one row without product marking the month as recorded; reopening restores them.
    all << Table{S("StockMonthOpen"),
                 {dt(S("mDate")), txt(S("barcode"), 20), qty(S("Qty")), money(S("Price")), money(S("PricStoc"))},
                 {},
                 {},
                 {{S("mDate"), S("barcode")}}};

    // Control.
    all << Table{S("BillId"),
                 {txt(S("BillName"), 20, true), txt(S("WorkID"), 2, true), integer(S("iID"), false, S("0"))},
                 {},
                 {{S("BillName"), S("WorkID")}},
                 {}};
    // Pw is 128 wide: createAccountSet stores HashPassword's result in it.
    Table users{S("Users"), {txt(S("Name"), 20, true), txt(S("Pw"), 128)}, {S("Name")}, {}, {}};
    // Each older-scheme window flag becomes a boolean column after Name and Pw, in kUserFlags
    // order.
    for (const char *f : kUserFlags) users.columns << flag(S(f));
    all << users;
    all << Table{S("User_Power"),
                 {txt(S("UserName"), 20), txt(S("FunID"), 4), flag(S("Pow_Add")), flag(S("Pow_Modi")),
                  flag(S("Pow_Dele")), flag(S("Pow_Find"))},
                 {},
                 {},
                 {{S("UserName"), S("FunID")}}};
    // FunId is four characters wide, matching the four-digit codes of systemFunctions.
    all << Table{S("SystemFun"), {txt(S("FunId"), 4, true), txt(S("FunName"), 50)}, {S("FunId")}, {}, {}};

    // One row holding how many upgrade steps have run. storedVersion reads its MAX, and setVersion
    // updates it in place.
    all << Table{S("SchemaVersion"), {integer(S("Version"), true)}, {}, {}, {}};
    // This must come after every table is in the list, because it finds the tables by name.
    addStockIndexes(all);
    // Products is not built by docMaster, so its case-insensitive indexes are set here, after all
    // tables: ixl_products_prodid and ixl_products_editprodid.
    for (Table &t : all)
        if (t.name == QLatin1String("Products")) t.caselessIndexes = {S("ProdId"), S("EditProdId")};
    return all;
}

// The master database holds the account sets' directory and the operation log: czrz_m sessions and
// their czrz_d entries.
QList<Table> buildMaster()
{
    const auto S = [](const char *s) { return QString::fromUtf8(s); };
    QList<Table> all;
    all << Table{S("Zt_Inf"),
                 {txt(S("Zt_code"), 20, true), txt(S("Zt_name"), 50, true), txt(S("phone"), 20),
                  txt(S("adress"), 50)},
                 {S("Zt_code")},
                 {},
                 {}};
    all << Table{S("czrz_m"),
                 {integer(S("sj_xh"), true), txt(S("sj_user"), 20, true), txt(S("ztmc"), 50, true),
                  dt(S("sj_time"), true), dt(S("xj_time"))},
                 {S("sj_xh")},
                 {},
                 {{S("sj_time")}}};
    // The sixth field is the foreign key list. Each czrz_d row refers to a czrz_m row by sj_xh and
    // is deleted or renumbered with it, through ON DELETE/UPDATE CASCADE.
    all << Table{S("czrz_d"),
                 {integer(S("sj_xh"), true), txt(S("mk_mc"), 20, true), txt(S("cz_mc"), 20, true),
                  dt(S("cz_time"), true), txt(S("cz_bz"), 150)},
                 {},
                 {},
                 {{S("sj_xh")}},
                 {{{S("sj_xh")}, S("czrz_m"), {S("sj_xh")}, true}}};
    return all;
}

QString lowerJoined(const QStringList &cols) { return cols.join(u'_').toLower(); }

// Lower-cases the table and columns: constraintName("ix", "SaleDetail", {"SaleId", "ProdId",
// "Quantity"}) gives "ix_saledetail_saleid_prodid_quantity". PostgreSQL stores unquoted names in
// lower case too, so indexExists can compare the name exactly.
QString constraintName(const char *prefix, const QString &table, const QStringList &cols = {})
{
    QString n = QLatin1String(prefix) + u'_' + table.toLower();
    if (!cols.isEmpty()) n += u'_' + lowerJoined(cols);
    return n;
}

// An explicit default wins (DisCount gives " DEFAULT 100"). Otherwise flags default to false,
// written 0 on SQLite, and money and quantities default to 0. Other kinds get no default.
QString defaultClause(Backend backend, const Column &c)
{
    if (!c.defaultValue.isEmpty()) return QStringLiteral(" DEFAULT ") + c.defaultValue;
    switch (c.kind) {
    case Kind::Flag: return backend == Backend::SQLite ? QStringLiteral(" DEFAULT 0") : QStringLiteral(" DEFAULT false");
    case Kind::Money:
    case Kind::Qty: return QStringLiteral(" DEFAULT 0");
    default: return {};
    }
}

// Column definition without key clauses; `forAdd` leaves NOT NULL off (ALTER TABLE ... ADD on old rows).
QString columnDefinition(Backend backend, const Table &t, const Column &c, bool forAdd)
{
    QString s = c.name + u' ';
    // A counter's definition is complete here: no NOT NULL, default or check clause is added.
    if (c.kind == Kind::Counter) {
        return s + (backend == Backend::SQLite ? QStringLiteral("integer PRIMARY KEY AUTOINCREMENT")
                                               : QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
    }
    s += columnType(backend, c);
    // Key columns are NOT NULL even when not marked required.
    const bool inKey = t.primaryKey.contains(c.name, Qt::CaseInsensitive);
    // When a column is added to a table that already has rows, those rows would break NOT NULL, so
    // it is left off. The default clause is still written.
    if (!forAdd && (c.required || inKey)) s += QStringLiteral(" NOT NULL");
    s += defaultClause(backend, c);
    // SQLite would keep any value in a flag; refuse what is not 0/1 as PostgreSQL's boolean does.
    if (backend == Backend::SQLite && c.kind == Kind::Flag) s += QStringLiteral(" CHECK (%1 IN (0, 1))").arg(c.name);
    return s;
}

bool hasCounterKey(const Table &t)
{
    for (const Column &c : t.columns)
        if (c.kind == Kind::Counter) return true;
    return false;
}

struct IndexStatement {
    QString name;
    QString sql;
};

// Gives the plain indexes first, then the order indexes, then the case-insensitive ones, each
// named so that ensureIndexes can look it up.
QList<IndexStatement> indexStatements(Backend backend, const Table &t)
{
    QList<IndexStatement> out;
    const auto add = [&](const QString &name, const QString &cols) {
        out << IndexStatement{name, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(name, t.name, cols)};
    };
    for (const QStringList &cols : t.indexes) add(constraintName("ix", t.name, cols), cols.join(QStringLiteral(", ")));
    for (const QStringList &cols : t.orderIndexes) {
        QStringList terms;
        for (const QString &c : cols) {
            // A column not in the table gives nullptr here and gets no NULLS FIRST.
            const Column *col = t.column(c);
            // SQLite sorts NULL before every value in ascending order, and PostgreSQL after. NULLS
            // FIRST makes a bill with no MakeDate sort at the top of the list on both.
            terms << (backend == Backend::Postgres && col && !col->required ? c + QStringLiteral(" NULLS FIRST") : c);
        }
        // The name comes from the bare column names, so it is the same on both backends.
        add(constraintName("ix", t.name, cols), terms.join(QStringLiteral(", ")));
    }
    // Such an index serves only lookups written with the same LOWER(RTRIM(...)) expression.
    for (const QString &c : t.caselessIndexes)
        add(constraintName("ixl", t.name, {c}), QStringLiteral("LOWER(RTRIM(%1))").arg(c));
    return out;
}

bool indexExists(const QSqlDatabase &db, const QString &name)
{
    const QString sql = backendOf(db) == Backend::SQLite
        ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?")
        : QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?");
    // The index exists when the query returns a row.
    return scalarSql(db, sql, {name}).isValid();
}

// Indexes of an existing table that the database still lacks.
void ensureIndexes(const QSqlDatabase &db, const Table &t)
{
    for (const IndexStatement &i : indexStatements(backendOf(db), t))
        if (!indexExists(db, i.name)) runSql(db, i.sql);
}

// With onlyMissing, codes already present keep their stored names, and only codes new to
// systemFunctions are inserted.
void insertSystemFunctions(const QSqlDatabase &db, bool onlyMissing)
{
    for (const auto &[code, name] : systemFunctions()) {
        if (onlyMissing && scalarSql(db, QStringLiteral("SELECT 1 FROM SystemFun WHERE FunId = ?"), {code}).isValid())
            continue;
        runSql(db, QStringLiteral("INSERT INTO SystemFun (FunId, FunName) VALUES (?, ?)"), {code, name});
    }
}

const char *const kKindTables[][2] = {{"ClientKind", "客户分类"}, {"SuppKind", "供应商分类"}, {"Prokind", "商品分类"}};

// With onlyWhenEmpty, a tree is skipped only if it already has a row under Parentid "0". A tree
// with rows but no root still gets the root 101.
void insertKindRoots(const QSqlDatabase &db, bool onlyWhenEmpty)
{
    for (const auto &k : kKindTables) {
        const QString table = QString::fromUtf8(k[0]);   // fixed list above
        if (onlyWhenEmpty && scalarSql(db, QStringLiteral("SELECT 1 FROM %1 WHERE Parentid = ?").arg(table),
                                       {QStringLiteral("0")}).isValid())
            continue;
        runSql(db, QStringLiteral("INSERT INTO %1 (selfid, Parentid, Nameinfo) VALUES (?, ?, ?)").arg(table),
               {QStringLiteral("101"), QStringLiteral("0"), QString::fromUtf8(k[1])});
    }
}

// With onlyWhenEmpty, any existing row skips all six methods. Without it, they are appended
// whatever is there.
void insertPaymentMethods(const QSqlDatabase &db, bool onlyWhenEmpty)
{
    if (onlyWhenEmpty && scalarSql(db, QStringLiteral("SELECT 1 FROM PayMentZL")).isValid()) return;
    // On an empty table the counter hands out 1..6 in this order.
    for (const auto &[name, remark] : builtInPaymentMethods())
        runSql(db, QStringLiteral("INSERT INTO PayMentZL (mc, bz, bs_xt, n_last) VALUES (?, ?, 1, 1)"), {name, remark});
}

// Promotion off, with start and end both set to today's date from Clock.
void insertPromotionRow(const QSqlDatabase &db, bool onlyWhenEmpty)
{
    if (onlyWhenEmpty && scalarSql(db, QStringLiteral("SELECT 1 FROM CX_Set")).isValid()) return;
    const QDate today = Clock::today();
    runSql(db, QStringLiteral("INSERT INTO CX_Set (IsCX, bCX, eCX) VALUES (?, ?, ?)"),
           {Dialect::flag(false), Dialect::date(today), Dialect::date(today)});
}

// Keeps one row: it is updated when present, inserted otherwise.
void setVersion(const QSqlDatabase &db, int version)
{
    if (scalarSql(db, QStringLiteral("SELECT 1 FROM SchemaVersion")).isValid())
        runSql(db, QStringLiteral("UPDATE SchemaVersion SET Version = ?"), {version});
    else
        runSql(db, QStringLiteral("INSERT INTO SchemaVersion (Version) VALUES (?)"), {version});
}

// Step 1: the initial schema. Creates what is missing and adds missing columns, so that it also brings an
// account set made before the schema carried a version up to the described tables.
void stepInitial(const QSqlDatabase &db)
{
    const Backend b = backendOf(db);
    // Missing tables are created whole, with their indexes. Existing ones get each missing column
    // (ensureColumn skips present ones) and then their missing indexes.
    for (const Table &t : accountSetTables()) {
        if (!tableExists(db, t.name)) {
            runScript(db, createStatements(b, t));
            continue;
        }
        for (const Column &c : t.columns) ensureColumn(db, t.name, c.name);
        ensureIndexes(db, t);
    }
    // SQLite registers its functions on each connection; PostgreSQL stores them in the database,
    // so they are created here.
    if (b == Backend::Postgres) runScript(db, postgresFunctionScript());
    // The seed rows are added only where missing, so an older set keeps its own rows.
    insertSystemFunctions(db, true);
    insertKindRoots(db, true);
    insertPaymentMethods(db, true);
    insertPromotionRow(db, true);
}

// Step 2 (and 4, for the lines' bill-first ones added later): the covering indexes of the stock rule on every
// table that lacks them.
void stepStockIndexes(const QSqlDatabase &db)
{
    // Runs as step 2 and again as step 4. The second run picks up indexes added to the
    // descriptions later; on a set that already has them it creates nothing.
    for (const Table &t : accountSetTables())
        if (tableExists(db, t.name)) ensureIndexes(db, t);
}

// Step 3: the record of the figures each month's closing started from.
void stepMonthOpenings(const QSqlDatabase &db)
{
    // StockMonthOpen is in the account set list, so findTable does not return null here.
    const Table *t = findTable(QStringLiteral("StockMonthOpen"));
    if (!tableExists(db, t->name)) runScript(db, createStatements(backendOf(db), *t));
}

// Step 5: the stored stock balance, its triggers, and its figures from the bills already there.
void stepStockBalance(const QSqlDatabase &db)
{
    // rebuildBalance needs the caller's transaction, and upgrade holds one around each step. The
    // triggers are created before the balance is filled.
    const Table *t = findTable(QStringLiteral("StockBalance"));
    if (!tableExists(db, t->name)) runScript(db, createStatements(backendOf(db), *t));
    runScript(db, StockRule::balanceTriggerScript(db));
    StockRule::rebuildBalance(db);
}

// Step 6: PostgreSQL's mmul as one plain expression the planner inlines (it was a function with a FROM, called
// once per row); same half-even results. SQLite registers its own on each connection. Step 9 runs it again for
// once(x), added later.
void stepInlinedProduct(const QSqlDatabase &db)
{
    // Runs as step 6 and step 9. Replaying the whole function script brings each later function
    // in.
    if (backendOf(db) == Backend::Postgres) runScript(db, postgresFunctionScript());
}

// Step 8: the sales lines' single-column indexes go (their covering indexes serve the same look-ups), and on
// PostgreSQL their pages keep room for updated lines: pages written from now on (step 10 rewrites the full ones).
void stepSalesLineUpdates(const QSqlDatabase &db)
{
    // Drops ix_saledetail_saleid and ix_saledetail_prodid, the names indexStatements gave them. IF
    // EXISTS lets sets that never had them pass.
    for (const char *col : {"SaleId", "ProdId"})
        runSql(db, QStringLiteral("DROP INDEX IF EXISTS %1")
                       .arg(constraintName("ix", QStringLiteral("SaleDetail"), {QLatin1String(col)})));
    // Applies only to pages written after this; step 10 rewrites the existing ones.
    if (backendOf(db) == Backend::Postgres)
        runSql(db, QStringLiteral("ALTER TABLE SaleDetail SET (fillfactor = %1)").arg(kSalesLineFillFactor));
}

// Step 10: on PostgreSQL the sales lines are written again, so that the pages of lines from before step 8 get
// the room its fill factor keeps (a table keeps its full pages until it is rewritten). CLUSTER rewrites inside
// the upgrade's transaction, where VACUUM FULL may not run; the lines end up in bill order, and the table is
// not marked to be clustered again.
void stepRewriteSalesLines(const QSqlDatabase &db)
{
    if (backendOf(db) != Backend::Postgres) return;
    const Table *t = findTable(QStringLiteral("SaleDetail"));
    // CLUSTER needs the named index, so it is created first if the set lacks it.
    ensureIndexes(db, *t);
    // The index is ix_saledetail_saleid_prodid_quantity, the bill-first covering one, so the lines
    // are rewritten in bill order.
    runSql(db, QStringLiteral("CLUSTER SaleDetail USING %1")
                   .arg(constraintName("ix", t->name, {QStringLiteral("SaleId"), QStringLiteral("ProdId"),
                                                       QStringLiteral("Quantity")})));
    runSql(db, QStringLiteral("ALTER TABLE SaleDetail SET WITHOUT CLUSTER"));
}

} // namespace

// The first column whose name matches regardless of case, or nullptr. The pointer is into the
// static table lists, so it stays valid.
const Column *Table::column(const QString &n) const
{
    for (const Column &c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// Built on first call and kept for the program's life; later calls return the same list.
const QList<Table> &accountSetTables()
{
    static const QList<Table> tables = buildAccountSet();
    return tables;
}

const QList<Table> &masterTables()
{
    static const QList<Table> tables = buildMaster();
    return tables;
}

// Searches the account set tables before the master tables, ignoring case; nullptr for an unknown
// name.
const Table *findTable(const QString &name)
{
    for (const QList<Table> *list : {&accountSetTables(), &masterTables()})
        for (const Table &t : *list)
            if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

bool hasColumn(const QString &table, const QString &column)
{
    const Table *t = findTable(table);
    return t && t->column(column);
}

// The largest absolute value a numeric column holds, as text, or "" for kinds without a range
// (text, flag, date, picture, counter). Money is numeric(19,4): 15 nines, a point, 4 nines. Qty is
// numeric(9,2): "9999999.99". Byte gives 255 though stored as smallint.
QString maxMagnitude(const Column &c)
{
    auto nines = [](int whole, int decimals) {
        // At least one whole digit: a Decimal of width 2 with 2 decimals gives "9.99".
        QString s(qMax(whole, 1), u'9');
        if (decimals > 0) s += u'.' + QString(decimals, u'9');
        return s;
    };
    switch (c.kind) {
    case Kind::Money: return nines(15, 4);
    case Kind::Qty: return nines(7, 2);
    case Kind::Decimal: return nines(c.width - c.decimals, c.decimals);
    case Kind::Byte: return QStringLiteral("255");
    case Kind::Small: return QStringLiteral("32767");
    case Kind::Int: return QStringLiteral("2147483647");
    default: return {};
    }
}

namespace {
// [+-] digits [. digits], or [+-] . digits: the plain decimal forms a numeric column takes.
bool isPlainNumber(const QString &text)
{
    // "-12.5", "+.5" and "5." pass. ".", "", "1e3" and " 5" fail, because every character must be
    // consumed and at least one digit seen.
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    qsizetype whole = 0, frac = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') ++i, ++whole;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') ++i, ++frac;
    }
    return i == n && (whole > 0 || frac > 0);
}
} // namespace

// Returns the message for a value that does not fit the column, or "" when it fits. Null or
// missing values, bools and kinds without a limit always fit.
QString fitError(const Table &t, const Column &c, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) return {};
    // Called for every value of every line saved: the field's name is built only for a message.
    const auto field = [&] { return t.name + u'.' + c.name; };
    if (c.kind == Kind::Text) {
        if (c.width <= 0) return {};
        // Counts QString characters (UTF-16 units) against the declared width.
        const qsizetype n = value.toString().size();
        if (n > c.width)
            return QStringLiteral("字段 %1 最多 %2 个字符，现有 %3 个！").arg(field()).arg(c.width).arg(n);
        return {};
    }
    const QString max = maxMagnitude(c);
    if (max.isEmpty()) return {};
    QString text;
    switch (value.typeId()) {
    case QMetaType::Bool: return {};
    case QMetaType::Double:
    // Fixed notation with six decimals never produces an exponent, which isPlainNumber would
    // refuse: 1e7 becomes "10000000.000000".
    case QMetaType::Float: text = QString::number(value.toDouble(), 'f', 6); break;
    default: text = value.toString().trimmed(); break;
    }
    // A blank string is treated as no value.
    if (text.isEmpty()) return {};
    if (!isPlainNumber(text))
        return QStringLiteral("字段 %1 的值 %2 不是有效的数值！").arg(field(), text);
    const qsizetype point = max.indexOf(u'.');
    // The scale is the column's decimals, read from the maximum: 4 for money, 2 for quantities, 0
    // for integers.
    const int scale = point < 0 ? 0 : int(max.size() - point - 1);
    // Rounded to the column's decimals, then compared with its largest value; too many digits for 64 bits is
    // out of range as well.
    const auto units = fixedpoint::parse(text, scale);
    // For Qty: the maximum "9999999.99" at scale 2 is 999999999 units. Text "10000000" is
    // 1000000000 units, so it is out of range, and the message gives -9999999.99 to 9999999.99.
    const std::int64_t limit = fixedpoint::parse(max, scale).value_or(INT64_MAX);
    // A Byte also refuses negatives, and its message range starts at 0.
    const bool outOfRange = !units || (*units < 0 ? -*units : *units) > limit
                            || (c.kind == Kind::Byte && *units < 0);
    if (outOfRange)
        return QStringLiteral("字段 %1 的值 %2 超出范围（%3 至 %4）！")
            .arg(field(), text, c.kind == Kind::Byte ? QStringLiteral("0") : u'-' + max, max);
    return {};
}

// Only the row's keys spelled exactly as the column names are checked. The first failing column,
// in table order, throws.
void requireFits(const Table &t, const QVariantMap &row)
{
    for (const Column &c : t.columns) {
        const auto it = row.constFind(c.name);
        if (it == row.constEnd()) continue;
        const QString e = fitError(t, c, *it);
        if (!e.isEmpty()) throw DbError(e);
    }
}

// Cuts text to the column's width: a 35-character remark for a 30-wide column keeps its first 30
// characters. Unknown columns and non-text columns are returned unchanged.
QString fitText(const QString &table, const QString &column, const QString &text)
{
    const Table *t = findTable(table);
    const Column *c = t ? t->column(column) : nullptr;
    if (!c || c->kind != Kind::Text || c->width <= 0 || text.size() <= c->width) return text;
    return text.left(c->width);
}

QString columnType(Backend backend, const Column &c)
{
    const bool lite = backend == Backend::SQLite;
    switch (c.kind) {
    case Kind::Text: return QStringLiteral("varchar(%1)").arg(c.width);
    case Kind::Money: return QStringLiteral("numeric(19,4)");
    case Kind::Qty: return QStringLiteral("numeric(9,2)");
    case Kind::Flag: return QStringLiteral("boolean");
    // SQLite has no date type, so dates are stored there as text.
    case Kind::DateTime: return lite ? QStringLiteral("text") : QStringLiteral("timestamp");
    case Kind::Byte:
    // Byte has no one-byte type on either backend; its 0 to 255 range is kept only by fitError.
    case Kind::Small: return QStringLiteral("smallint");
    case Kind::Int:
    case Kind::Counter: return QStringLiteral("integer");
    case Kind::Picture: return lite ? QStringLiteral("blob") : QStringLiteral("bytea");
    case Kind::Decimal: return QStringLiteral("numeric(%1,%2)").arg(c.width).arg(c.decimals);
    }
    return {};
}

// Gives CREATE TABLE first (columns, then key, uniques and foreign keys), then every index
// statement of the table.
QStringList createStatements(Backend backend, const Table &t)
{
    QStringList parts;
    for (const Column &c : t.columns) parts << columnDefinition(backend, t, c, false);
    // A counter is already declared PRIMARY KEY inline, and a second key clause would give the
    // table two primary keys, which both backends refuse.
    if (!t.primaryKey.isEmpty() && !hasCounterKey(t))
        parts << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)")
                     .arg(constraintName("pk", t.name), t.primaryKey.join(QStringLiteral(", ")));
    for (const QStringList &u : t.uniques)
        parts << QStringLiteral("CONSTRAINT %1 UNIQUE (%2)")
                     .arg(constraintName("uq", t.name, u), u.join(QStringLiteral(", ")));
    for (const ForeignKey &fk : t.foreignKeys) {
        QString s = QStringLiteral("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%4)")
                        .arg(constraintName("fk", t.name, fk.columns), fk.columns.join(QStringLiteral(", ")),
                             fk.refTable, fk.refColumns.join(QStringLiteral(", ")));
        if (fk.cascade) s += QStringLiteral(" ON DELETE CASCADE ON UPDATE CASCADE");
        parts << s;
    }
    QStringList out;
    out << QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(t.name, parts.join(QStringLiteral(",\n  ")));
    // Only PostgreSQL takes the storage parameter; it is set only for SaleDetail.
    if (backend == Backend::Postgres && t.fillFactor > 0)
        out.last() += QStringLiteral(" WITH (fillfactor = %1)").arg(t.fillFactor);
    for (const IndexStatement &i : indexStatements(backend, t)) out << i.sql;
    return out;
}

// Keeps list order: in masterTables, czrz_m comes before czrz_d, whose foreign key refers to it.
QStringList createStatements(Backend backend, const QList<Table> &tables)
{
    QStringList out;
    for (const Table &t : tables) out += createStatements(backend, t);
    return out;
}

// Matches the name regardless of case on both backends, in PostgreSQL's current schema.
bool tableExists(const QSqlDatabase &db, const QString &table)
{
    const QString sql = backendOf(db) == Backend::SQLite
        ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)")
        : QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() "
                         "AND lower(table_name) = lower(?)");
    return scalarSql(db, sql, {table}).isValid();
}

// Gives the table's columns in lower case and in their stored order, or an empty list for a
// missing table.
QStringList databaseColumns(const QSqlDatabase &db, const QString &table)
{
    const QString sql = backendOf(db) == Backend::SQLite
        ? QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid")
        : QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() "
                         "AND lower(table_name) = lower(?) ORDER BY ordinal_position");
    // pragma_table_info matches the table name without regard to case.
    QSqlQuery q = runSql(db, sql, {table});
    QStringList out;
    while (q.next()) out << q.value(0).toString().toLower();
    return out;
}

bool columnExists(const QSqlDatabase &db, const QString &table, const QString &column)
{
    return databaseColumns(db, table).contains(column.toLower());
}

// Returns true when the column was added, false when it was already there. It throws for a column
// the descriptions lack and for a counter, which is never added to an existing table.
bool ensureColumn(const QSqlDatabase &db, const QString &table, const QString &column)
{
    const Table *t = findTable(table);
    const Column *c = t ? t->column(column) : nullptr;
    if (!c) throw DbError(QStringLiteral("unknown column %1.%2").arg(table, column));
    if (columnExists(db, t->name, c->name)) return false;
    if (c->kind == Kind::Counter) throw DbError(QStringLiteral("cannot add counter column %1.%2").arg(t->name, c->name));
    runSql(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                   .arg(t->name, columnDefinition(backendOf(db), *t, *c, true)));
    return true;
}

// The bill lists' order (date made, number, id) and the ignoring-case look-ups of bill ids, bill numbers and
// product codes, on every table that lacks them.
void stepListAndLookupIndexes(const QSqlDatabase &db)
{
    stepStockIndexes(db);
}

// A stored version n means the first n entries have run, so entries are only appended. Inserting
// one in the middle would make existing sets skip or repeat steps.
const QList<Step> &steps()
{
    static const QList<Step> list = {stepInitial,      stepStockIndexes, stepMonthOpenings,  stepStockIndexes,
                                     stepStockBalance, stepInlinedProduct, stepListAndLookupIndexes,
                                     stepSalesLineUpdates, stepInlinedProduct, stepRewriteSalesLines};
    return list;
}

// The number of steps, 10 with the list above. New sets are stamped with it.
int currentVersion() { return int(steps().size()); }

// A set without SchemaVersion, or with an empty one, counts as version 0, so every step runs on
// it, starting with stepInitial.
int storedVersion(const QSqlDatabase &db)
{
    if (!tableExists(db, QStringLiteral("SchemaVersion"))) return 0;
    const QVariant v = scalarSql(db, QStringLiteral("SELECT MAX(Version) FROM SchemaVersion"));
    return v.isNull() ? 0 : v.toInt();
}

void upgrade(const QSqlDatabase &db) { upgrade(db, steps()); }

// Each step commits with its new version: a set at 7 of 10 runs the entries at 7, 8 and 9,
// recording 8, 9 and 10 in turn. A version above the list's size throws, because this program does
// not know those steps.
void upgrade(const QSqlDatabase &db, const QList<Step> &stepList)
{
    int version = storedVersion(db);
    if (version > stepList.size())
        throw DbError(QStringLiteral("帐套数据库的版本(%1)高于本程序支持的版本(%2)，请使用新版程序。")
                          .arg(version).arg(stepList.size()));
    while (version < stepList.size()) {
        Transaction t(db);
        // Created before the step so that setVersion finds the table, even with a step list whose
        // first step does not create it.
        if (!tableExists(db, QStringLiteral("SchemaVersion")))
            runScript(db, createStatements(backendOf(db), *findTable(QStringLiteral("SchemaVersion"))));
        stepList[version](db);
        setVersion(db, version + 1);
        t.commit();
        ++version;
    }
}

// Creates the full current schema directly, including fill factor and every index, and stamps the
// current version. upgrade therefore runs no step on a new set, and its balance starts empty along
// with its bills.
void createAccountSet(const QSqlDatabase &db, const QString &adminPassword)
{
    const Backend b = backendOf(db);
    runScript(db, createStatements(b, accountSetTables()));
    if (b == Backend::Postgres) runScript(db, postgresFunctionScript());
    // The triggers refer to the tables, so they come after them.
    runScript(db, StockRule::balanceTriggerScript(db));

    insertSystemFunctions(db, false);
    // The administrator also gets every window flag of the older rights scheme.
    QStringList cols{QStringLiteral("Name"), QStringLiteral("Pw")};
    QStringList marks{QStringLiteral("?"), QStringLiteral("?")};
    QVariantList values{AdminName, HashPassword(adminPassword)};
    for (const char *f : kUserFlags) {
        cols << QString::fromLatin1(f);
        marks << QStringLiteral("?");
        values << Dialect::flag(true);
    }
    runSql(db, QStringLiteral("INSERT INTO Users (%1) VALUES (%2)").arg(cols.join(u','), marks.join(u',')), values);
    insertKindRoots(db, false);
    insertPaymentMethods(db, false);
    insertPromotionRow(db, false);
    setVersion(db, currentVersion());
}

// Creates missing master tables; for existing ones it adds missing indexes only, never columns.
void createMaster(const QSqlDatabase &db)
{
    const Backend b = backendOf(db);
    // Enforces czrz_d's cascade on this SQLite connection (off by default there; no effect inside a transaction).
    if (b == Backend::SQLite) runSql(db, QStringLiteral("PRAGMA foreign_keys = ON"));
    for (const Table &t : masterTables()) {
        if (!tableExists(db, t.name)) runScript(db, createStatements(b, t));
        else ensureIndexes(db, t);
    }
}

// Each call builds a new list of four-digit function codes with their names, in code order.
QList<QPair<QString, QString>> systemFunctions()
{
    static const char *const rows[][2] = {
        {"0101", "客户资料"},       {"0102", "供应商资料"},     {"0103", "货品资料"},
        {"0105", "货品单位"},       {"0106", "打印条码"},       {"0108", "仓库资料"},
        {"0109", "出入库类型"},     {"0110", "公司职员"},       {"0111", "商品属性录入"},
        {"0112", "期初库存录入"},   {"0201", "采购订单"},       {"0202", "采购入库单"},
        {"0203", "采购退货单"},     {"0204", "采购付款单"},     {"0301", "销售订单"},
        {"0302", "销售出库单"},     {"0303", "配件销售"},       {"0304", "销售退货单"},
        {"0305", "销售收款单"},     {"0306", "销售换货"},       {"0401", "仓库调拔"},
        {"0402", "其它入库"},       {"0403", "库存盘点"},       {"0404", "即时库存"},
        {"0405", "其它出库"},       {"0511", "销售综合统计"},   {"0512", "客户销售汇总表"},
        {"0513", "客户销售明细表"}, {"0514", "货品销售汇总表"}, {"0515", "货品销售明细表"},
        {"0516", "客户累计销售明细"}, {"0521", "采购综合统计"}, {"0522", "供应商采购汇总表"},
        {"0523", "供应商采购明细表"}, {"0524", "货品采购汇总表"}, {"0525", "货品采购明细表"},
        {"0531", "进出仓库汇总表"}, {"0532", "进出仓库明细表"}, {"0533", "库存报警"},
        {"0534", "应付款帐簿"},     {"0535", "应收款帐簿及毛利"}, {"0601", "系统参数设置"},
        {"0602", "用户权限设置"},   {"0603", "更换帐套"},       {"0604", "帐套管理"},
        {"0605", "更换操作员"},     {"0606", "更改密码"}};
    QList<QPair<QString, QString>> out;
    for (const auto &r : rows) out << qMakePair(QString::fromUtf8(r[0]), QString::fromUtf8(r[1]));
    return out;
}

// The built-in payment methods, name then remark. insertPaymentMethods inserts them in this order.
QList<QPair<QString, QString>> builtInPaymentMethods()
{
    static const char *const rows[][2] = {{"现金", "现金结算"},     {"支票", "支票结算"},
                                          {"银行转帐", "银行转帐"}, {"汇票", "汇票结算"},
                                          {"信用卡", "刷卡结算"},   {"其他", "其他方式"}};
    QList<QPair<QString, QString>> out;
    for (const auto &r : rows) out << qMakePair(QString::fromUtf8(r[0]), QString::fromUtf8(r[1]));
    return out;
}

}
