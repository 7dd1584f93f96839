/*
 * Fills a new account set with demo data: master records, opening stock, then month by month a
 * weighted random mix of bills, end-of-month receipts and payments, and month closings.
 * Generator::run drives this. masterData and openingStock write the records and starting
 * quantities, the books are opened at the start date, and each month plans bills by weight. Each
 * bill is built through BillDocument with its kind's descriptor and rules, then posted, voided or
 * left open, and either saved on its own or, in bulk mode, queued in a BulkWriter inside one
 * transaction per batch. An in-memory stock table per product and warehouse, refreshed from the
 * books each month, keeps issues within what is on hand. Open-bill and balance ledgers taken from
 * posted bills' rows feed the month-end settlements.
 */
#include "demogenerator.h"
#include "adjubill.h"
#include "billdescriptor.h"
#include "bulkwriter.h"
#include "clock.h"
#include "db.h"
#include "monthend.h"
#include "orderbill.h"
#include "ownedbooks.h"
#include "paybill.h"
#include "pinyin/pinyin.h"
#include "procedures/stock.h"
#include "productcatalogue.h"
#include "qualchbill.h"
#include "salebill.h"
#include "schema.h"
#include "session.h"
#include "stockbill.h"
#include "storeinit.h"
#include "tdm.h"
#include "utilty.h"
#include "warehousebills.h"
#include <QRandomGenerator>
#include <algorithm>
#include <memory>
#include <vector>

namespace Demo {

namespace {

using WK = WarehouseBills::Kind;

const char *const kWarehouses[] = {"主仓库", "东区仓库", "西区仓库", "门市部", "配件库"};
// Must equal the number of entries in kWarehouses; the stock table layout and every warehouse pick
// rely on it.
constexpr int kWareCount = 5;
const char *const kEmployees[] = {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨帆", "赵磊", "黄敏"};
const char *const kUnits[] = {"只", "台", "个", "把", "条", "本", "套", "瓶", "支", "副", "节"};
const char *const kCategories[] = {"日用百货", "文具办公", "数码配件", "家用电器", "清洁用品"};
const char *const kAdjectives[] = {"加厚", "迷你", "家用", "多功能", "便携", "经典",
                                   "节能", "防水", "静音", "折叠", "高清", "无线"};
// category indexes kCategories and, after the inserts, the ids in categoryIds.
struct Item {
    const char *name;
    const char *unit;
    const char *prodSpec;
    int category;
};
const Item kItems[] = {
    {"保温杯", "只", "500ml", 0}, {"电水壶", "台", "1.7L", 3},  {"台灯", "台", "LED", 3},
    {"收纳盒", "个", "大号", 0},  {"剪刀", "把", "8寸", 1},     {"毛巾", "条", "纯棉", 0},
    {"雨伞", "把", "三折", 0},    {"笔记本", "本", "A5", 1},    {"计算器", "个", "12位", 1},
    {"文件夹", "个", "A4", 1},    {"插线板", "个", "3米", 2},   {"拖把", "把", "旋转", 4},
    {"餐盒", "套", "三层", 0},    {"洗衣液", "瓶", "2kg", 4},   {"牙刷", "支", "软毛", 4},
    {"鼠标", "个", "USB", 2},     {"键盘", "个", "104键", 2},   {"耳机", "副", "入耳式", 2},
    {"电池", "节", "5号", 2},     {"灯泡", "个", "9W", 3},
};
const char *const kCities[] = {"北京", "上海", "广州", "深圳", "杭州", "南京",
                               "成都", "武汉", "西安", "苏州", "天津", "重庆"};
const char *const kShopWords[] = {"华联", "永盛", "佳美", "宏达", "金源", "鑫隆", "瑞丰", "恒通", "新世纪", "福满多"};
const char *const kShopKinds[] = {"商贸", "超市", "百货", "便利店"};
const char *const kMakerWords[] = {"光明", "长江", "东方", "利民", "华美", "精工"};
const char *const kMakerKinds[] = {"制品厂", "实业公司", "贸易公司", "电器厂"};
// Two stock in/out types; IOTag becomes true when the code's third character is '2', so only the
// second entry is flagged.
const char *const kIoTypes[][2] = {{"DM1", "赠品入库"}, {"DM2", "报损出库"}};

// Decodes the UTF-8 literals of the tables above into QString.
QString u8(const char *s) { return QString::fromUtf8(s); }

// Every kind of bill the demo makes.
enum class K {
    Purchase, PurchaseReturn, Sale, SaleReturn, CashSale, CashReturn, SaleOrder, PurchaseOrder, Transfer,
    OtherIn, OtherOut, StockCheck, TakeOut, TakeBack, StockIn, StockInReturn, Assembly, Disassembly, Parts,
    Exchange
};

// Weights total 90, so Sale, at 24, makes about 27% of the planned bills and CashReturn about 1%.
struct Mix {
    K kind;
    int weight;    // share of the bills
    int minLines;
    int maxLines;
};
const Mix kMix[] = {
    {K::Purchase, 14, 3, 12},     {K::PurchaseReturn, 2, 1, 3}, {K::Sale, 24, 1, 10},
    {K::SaleReturn, 3, 1, 3},     {K::CashSale, 14, 1, 6},      {K::CashReturn, 1, 1, 2},
    {K::SaleOrder, 4, 1, 8},      {K::PurchaseOrder, 3, 2, 10}, {K::Transfer, 4, 2, 10},
    {K::OtherIn, 2, 1, 4},        {K::OtherOut, 2, 1, 4},       {K::StockCheck, 2, 10, 40},
    {K::TakeOut, 3, 1, 6},        {K::TakeBack, 1, 1, 3},       {K::StockIn, 3, 2, 8},
    {K::StockInReturn, 1, 1, 2},  {K::Assembly, 1, 2, 5},       {K::Disassembly, 1, 2, 5},
    {K::Parts, 3, 1, 5},          {K::Exchange, 2, 1, 3},
};

// Stock effect of a posted bill's lines in its warehouse: +1 in, -1 out, 0 none.
int direction(K k)
{
    // Kinds that return 0 (orders, transfers, stock checks, assembly, disassembly, exchange) have
    // their stock moves worked out case by case in build, or have none.
    switch (k) {
    case K::Purchase: case K::SaleReturn: case K::CashReturn: case K::OtherIn: case K::TakeBack: case K::StockIn:
        return 1;
    case K::PurchaseReturn: case K::Sale: case K::CashSale: case K::OtherOut: case K::TakeOut:
    case K::StockInReturn: case K::Parts:
        return -1;
    default:
        return 0;
    }
}

// Passed to BillDocument as its return flag, marking the reverse-side kind of a pair that shares a
// descriptor, such as OtherOut of OtherStock or TakeBack of TakeOut.
bool isReturn(K k)
{
    return k == K::PurchaseReturn || k == K::SaleReturn || k == K::CashReturn || k == K::OtherOut
           || k == K::TakeBack || k == K::StockInReturn;
}

struct Product {
    QString id;
    QString name;
    Money cost;
    Money sale;
};

struct Planned {
    QDateTime when;
    K kind;
    int lines;
};

struct Line {
    int product;
    Quantity qty;
    Money price;
};

// What a posted bill does to the stock of one product in one warehouse.
struct Move {
    int product;
    int ware;
    // Hundredths, as Quantity's units: 1.5 units on hand is stored as 150.
    qint64 units;   // signed quantity in hundredths
};

// Builds an EAN-13 code by padding the body to 12 digits, weighting digits at odd indexes by 3,
// and appending (10 - sum % 10) % 10. For body 690000000001 the sum is 6 + 27 + 3 = 36, so the
// check digit is 4.
QString ean13(qint64 body12)
{
    QString s = QStringLiteral("%1").arg(body12, 12, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (s.at(i).unicode() - '0') * (i % 2 ? 3 : 1);
    return s + QString::number((10 - sum % 10) % 10);
}

class Generator {
public:
    // The generator is seeded from the options, so the same seed replays the same sequence of
    // picks.
    Generator(const Options &o, const ProgressFn &progress)
        : m_o(o), m_progress(progress), m_rng(o.seed), m_db(dm().Cnn())
    {
        // totalLines is the target that progressBar measures against.
        m_progressState.totalLines = o.lines;
    }

    Summary run()
    {
        stage(QStringLiteral("master data"));
        masterData();
        openingStock();
        // Runs after master data and opening stock are written; any result other than Opened stops
        // the run with an error.
        if (MonthEnd::openBooks(m_db, m_o.start) != MonthEnd::OpenResult::Opened)
            throw DbError(QStringLiteral("demo: the account set is not new (books already opened)"));
        if (m_o.bulk) own();
        // Each month but the last gets the floor share, and the last takes the remainder: 1000
        // lines over 3 months gives 333, 333 and 334.
        const qint64 perMonth = m_o.lines / m_o.months;
        for (int m = 0; m < m_o.months; ++m) {
            const QDate first = m_o.start.addMonths(m);
            stage(first.toString(QStringLiteral("yyyy-MM")));
            const qint64 budget = m == m_o.months - 1 ? m_o.lines - perMonth * (m_o.months - 1) : perMonth;
            month(first, budget);
            // Every month but the last is closed, so the final month stays open.
            if (m < m_o.months - 1) closeMonth(first);
        }
        return m_summary;
    }

private:
    // Returns 0 for n <= 1 without drawing, because bounded needs a positive bound; such calls do
    // not advance the random sequence.
    int pick(int n) { return n <= 1 ? 0 : int(m_rng.bounded(n)); }
    // chance(15) is true when the pick falls in 0 .. 14.
    bool chance(int percent) { return pick(100) < percent; }
    QString employee() { return u8(kEmployees[pick(int(std::size(kEmployees)))]); }
    QString warehouse(int w) const { return u8(kWarehouses[w]); }
    QString customer() { return m_customers.at(pick(int(m_customers.size()))); }
    QString supplier() { return m_suppliers.at(pick(int(m_suppliers.size()))); }
    // Flat row-major table: product p in warehouse w sits at p * 5 + w, in hundredths of a unit;
    // masterData sizes it.
    qint64 &stock(int product, int ware) { return m_stock[size_t(product) * kWareCount + size_t(ware)]; }

    void stage(const QString &s)
    {
        m_progressState.stage = s;
        report();
    }
    void report()
    {
        if (m_progress) m_progress(m_progressState);
    }

    // ---- master data ----

    void masterData()
    {
        // All master data goes in one transaction through a local writer, separate from m_writer,
        // which holds only bill rows.
        Transaction tx(m_db);
        BulkWriter w(m_db);
        for (int i = 0; i < int(std::size(kUnits)); ++i)
            w.add(QStringLiteral("Units"), {{QStringLiteral("UnitId"), QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'))},
                                            {QStringLiteral("UnitName"), u8(kUnits[i])}});
        for (int i = 0; i < kWareCount; ++i) {
            const QString id = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            w.add(QStringLiteral("WareHouse"), {{QStringLiteral("WareId"), id}, {QStringLiteral("EditWareId"), id},
                                                {QStringLiteral("WareName"), warehouse(i)},
                                                {QStringLiteral("MemoCode"), PinyinInitials(warehouse(i)).left(10)}});
        }
        for (int i = 0; i < int(std::size(kEmployees)); ++i) {
            const QString id = QStringLiteral("E%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            w.add(QStringLiteral("Employees"),
                  {{QStringLiteral("EmplId"), id}, {QStringLiteral("EditEmplId"), id},
                   {QStringLiteral("EmplName"), u8(kEmployees[i])}, {QStringLiteral("Sex"), i % 2 ? u8("女") : u8("男")},
                   {QStringLiteral("Duty"), i < 2 ? u8("仓管") : u8("业务员")},
                   {QStringLiteral("MemoCode"), PinyinInitials(u8(kEmployees[i]))}});
        }
        for (const auto &t : kIoTypes)
            w.add(QStringLiteral("StorIOType"), {{QStringLiteral("IOId"), u8(t[0])}, {QStringLiteral("IOName"), u8(t[1])},
                                                 {QStringLiteral("IOTag"), t[0][2] == '2'}});
        // Sends the rows queued so far before the category inserts run directly on the connection.
        w.flush();

        // Categories: counters, so one row at a time to learn their ids.
        QList<int> categoryIds;
        for (const char *c : kCategories) {
            runSql(m_db, QStringLiteral("INSERT INTO Cotegories (name, FatherId) VALUES (?, 0)"), {u8(c)});
            // MAX(Id) by name picks up the row just inserted even if an earlier category has the
            // same name.
            categoryIds << scalarSql(m_db, QStringLiteral("SELECT MAX(Id) FROM Cotegories WHERE name = ?"), {u8(c)}).toInt();
        }

        // Names combine 12 adjectives with 20 items for 240 distinct names, with a model suffix
        // after that: i = 240 gives 加厚保温杯2型.
        const int combos = int(std::size(kAdjectives) * std::size(kItems));
        for (int i = 0; i < m_o.products; ++i) {
            const Item &item = kItems[i % std::size(kItems)];
            QString name = u8(kAdjectives[(i / std::size(kItems)) % std::size(kAdjectives)]) + u8(item.name);
            if (i >= combos) name += QString::number(i / combos + 1) + u8("型");
            const QString id = QStringLiteral("P%1").arg(i + 1, 5, 10, QLatin1Char('0'));
            // Purchase price 1.05 .. 480.95 with cents; sale price 115% .. 160% of it.
            const Money cost = Money::fromUnits((105 + qint64(pick(48000))) * 100);
            // Sale price is cost times 115 .. 160 percent, truncated to whole cents: a cost of
            // 100000 units at 133% gives 133000.
            const Money sale = Money::fromUnits(cost.units() * (115 + pick(46)) / 100 / 100 * 100);
            m_products.push_back({id, name, cost, sale});
            // The barcode body is unique per product (690000000001 for the first). CPrice is 90%
            // of the sale price, truncated the same way: 133000 gives 119700.
            w.add(QStringLiteral("Products"),
                  {{QStringLiteral("ProdId"), id}, {QStringLiteral("EditProdId"), id},
                   {QStringLiteral("ProdBarCode"), ean13(690000000000LL + i + 1)},
                   {QStringLiteral("MemoCode"), PinyinInitials(name).left(10)}, {QStringLiteral("ProdName"), name},
                   {QStringLiteral("ProdSpec"), u8(item.prodSpec)},
                   {QStringLiteral("Category"), QString::number(categoryIds.at(item.category))},
                   {QStringLiteral("Model"), QStringLiteral("M-%1").arg(100 + i)},
                   {QStringLiteral("ProdArea"), u8(kCities[i % std::size(kCities)])},
                   {QStringLiteral("Unit"), u8(item.unit)}, {QStringLiteral("PricStoc"), cost.toString()},
                   {QStringLiteral("PricSale"), sale.toString()}, {QStringLiteral("TPrice"), sale.toString()},
                   {QStringLiteral("CPrice"), Money::fromUnits(sale.units() * 9 / 1000 * 100).toString()},
                   {QStringLiteral("StorUppe"), 500}, {QStringLiteral("StorLowe"), 10},
                   {QStringLiteral("UseStat"), 1}, {QStringLiteral("IsTj"), 0}, {QStringLiteral("IsCj"), 0}});
        }
        partners(w, true, m_o.customers, &m_customers);
        partners(w, false, m_o.suppliers, &m_suppliers);
        w.flush();
        tx.commit();
        // The stock table is sized only here and stays zero until refreshStock reads the books at
        // the start of each month.
        m_stock.assign(size_t(m_o.products) * kWareCount, 0);
    }

    // Customer names cycle through 12 cities, 10 words and 4 kinds for 480 distinct names;
    // suppliers give 288. Beyond that a number is appended.
    void partners(BulkWriter &w, bool customers, int count, QStringList *ids)
    {
        const int nw = customers ? int(std::size(kShopWords)) : int(std::size(kMakerWords));
        const int nk = customers ? int(std::size(kShopKinds)) : int(std::size(kMakerKinds));
        const int nc = int(std::size(kCities));
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("%1%2").arg(QChar(customers ? u'C' : u'S')).arg(i + 1, 5, 10, QLatin1Char('0'));
            // Customer i = 13: city 13 % 12 = 1, word (13 / 12) % 10 = 1, kind 0, giving 上海永盛商贸.
            QString name = u8(kCities[i % nc]) + u8(customers ? kShopWords[(i / nc) % nw] : kMakerWords[(i / nc) % nw])
                           + u8(customers ? kShopKinds[(i / nc / nw) % nk] : kMakerKinds[(i / nc / nw) % nk]);
            if (i >= nc * nw * nk) name += QString::number(i / (nc * nw * nk) + 1);
            // Phones are unique per partner: area 0 followed by 10 .. 89, number 80000000 + i.
            const QString phone = QStringLiteral("0%1-%2").arg(10 + i % 80).arg(80000000 + i);
            QVariantMap row{{customers ? QStringLiteral("CustId") : QStringLiteral("SuppId"), id},
                            {customers ? QStringLiteral("EditCustId") : QStringLiteral("EditSuppId"), id},
                            {customers ? QStringLiteral("CustName") : QStringLiteral("SuppName"), name},
                            {customers ? QStringLiteral("CustAllName") : QStringLiteral("SuppAllName"),
                             name + u8("有限公司")},
                            {QStringLiteral("MemoCode"), PinyinInitials(name).left(10)},
                            {QStringLiteral("Address"), u8(kCities[i % nc]) + u8("市人民路%1号").arg(i + 1)},
                            {QStringLiteral("ContName1"), u8(kEmployees[(i + 3) % std::size(kEmployees)])},
                            {QStringLiteral("Phone1"), phone}};
            // Only customer rows carry a Discount column.
            if (customers) row.insert(QStringLiteral("Discount"), 100);
            w.add(customers ? QStringLiteral("Customers") : QStringLiteral("Suppliers"), row);
            *ids << id;
        }
    }

    // Opening stock of every product in one to three warehouses, through the opening-stock rules.
    void openingStock()
    {
        QList<QVariantMap> rows;
        // Dated 18:00 the day before the start, so the opening stock precedes every bill and the
        // books opened at the start date.
        const QDateTime when(m_o.start.addDays(-1), QTime(18, 0));
        for (int p = 0; p < m_o.products; ++p) {
            // Each product is stocked in 1 .. 3 consecutive warehouses, wrapping around: first 4
            // with count 3 gives warehouses 4, 0 and 1.
            const int first = pick(kWareCount);
            const int count = 1 + pick(3);
            for (int k = 0; k < count; ++k) {
                const int ware = (first + k) % kWareCount;
                // The int constructor is given 20 .. 200.
                const Quantity q(20 + pick(181));
                rows << QVariantMap{{QStringLiteral("EditProdId"), m_products[p].id},
                                    {QStringLiteral("WareName"), warehouse(ware)},
                                    {QStringLiteral("Quantity"), q.toString()},
                                    {QStringLiteral("UnitPric"), m_products[p].cost.toString()},
                                    {QStringLiteral("ConfDate"), when}};
            }
        }
        // Rows go through StoreInit::save rather than the bulk writer.
        StoreInit::save(m_db, rows);
    }

    // ---- bills ----

    std::unique_ptr<BillDocument> document(K k)
    {
        // Return kinds reuse the forward kind's descriptor and rules and differ only by the
        // isReturn flag; cash sales also set the cash flag.
        auto make = [&](BillDescriptor d, std::shared_ptr<BillRules> r, bool cash = false) {
            return std::make_unique<BillDocument>(std::move(d), std::move(r), isReturn(k), cash);
        };
        auto wh = [&](WK w) { return make(WarehouseBills::descriptor(w), std::make_shared<WarehouseBills::Rules>(w)); };
        switch (k) {
        case K::Purchase: case K::PurchaseReturn:
            return make(StockBill::descriptor(), std::make_shared<StockBill::Rules>());
        case K::Sale: case K::SaleReturn:
            return make(SaleBill::descriptor(), std::make_shared<SaleBill::Rules>());
        case K::CashSale: case K::CashReturn:
            return make(SaleBill::descriptor(), std::make_shared<SaleBill::Rules>(), true);
        case K::SaleOrder:
            return make(OrderBill::descriptor(OrderBill::Side::Sale), std::make_shared<OrderBill::Rules>(OrderBill::Side::Sale));
        case K::PurchaseOrder:
            return make(OrderBill::descriptor(OrderBill::Side::Purchase),
                        std::make_shared<OrderBill::Rules>(OrderBill::Side::Purchase));
        case K::Transfer: return wh(WK::Transfer);
        case K::OtherIn: case K::OtherOut: return wh(WK::OtherStock);
        case K::StockCheck: return wh(WK::StockCheck);
        case K::TakeOut: case K::TakeBack: return wh(WK::TakeOut);
        case K::StockIn: case K::StockInReturn: return wh(WK::StockIn);
        case K::Assembly: return wh(WK::Assembly);
        case K::Disassembly: return wh(WK::Disassembly);
        case K::Parts: return make(AdjuBill::descriptor(), std::make_shared<AdjuBill::Rules>());
        case K::Exchange: return make(QualChBill::descriptor(), std::make_shared<QualChBill::Rules>());
        }
        return {};
    }

    // A quantity 1 .. 20 with now and then a half.
    Quantity someQuantity(int most = 20) { return Quantity::fromUnits((1 + pick(most)) * 100 + (chance(15) ? 50 : 0)); }

    // Lines taking goods out of a warehouse: only what is there.
    QList<Line> issueLines(int count, int ware, bool salePrice)
    {
        // Each wanted line tries up to six random products, skipping ones already on the bill or
        // with less than one unit on hand. A line whose tries all fail is dropped, so fewer lines
        // than count can come back, or none.
        QList<Line> out;
        QList<int> used;
        for (int i = 0; i < count; ++i) {
            for (int tries = 0; tries < 6; ++tries) {
                const int p = pick(m_o.products);
                if (used.contains(p) || stock(p, ware) < 100) continue;
                // someQuantity(10) gives 1 .. 10 whole units, with 0.50 added 15% of the time; a
                // pick of 2 plus the half is 350 units.
                Quantity q = someQuantity(10);
                // Caps the quantity at the whole units on hand: with 350 in stock, a wanted 500
                // becomes 300.
                if (q.units() > stock(p, ware)) q = Quantity::fromUnits(stock(p, ware) / 100 * 100);
                out << Line{p, q, salePrice ? m_products[p].sale : m_products[p].cost};
                used << p;
                break;
            }
        }
        return out;
    }

    // A product drawn twice drops that line rather than drawing again, so count is an upper bound.
    QList<Line> receiveLines(int count, bool salePrice)
    {
        QList<Line> out;
        QList<int> used;
        for (int i = 0; i < count; ++i) {
            const int p = pick(m_o.products);
            if (used.contains(p)) continue;
            used << p;
            out << Line{p, someQuantity(), salePrice ? m_products[p].sale : m_products[p].cost};
        }
        return out;
    }

    // Index of the next line to fill: the bill's first line while it is blank.
    static int nextLine(BillDocument &doc, int *filled)
    {
        // `filled` counts lines handed out. Existing lines are reused while it is below lineCount,
        // then new ones are appended: on a new bill with one blank line, the first call returns 0
        // and the second appends.
        return (*filled)++ < doc.lineCount() ? *filled - 1 : doc.appendLine();
    }

    // price writes the line's own UnitPric; cost writes the product's purchase cost as CostPric.
    void setProductLine(BillDocument &doc, int i, const Line &l, bool price, bool cost)
    {
        doc.setLineValue(i, QStringLiteral("EditProdId"), m_products[l.product].id);
        doc.setLineValue(i, QStringLiteral("ProdId"), m_products[l.product].id);
        doc.setLineValue(i, QStringLiteral("Quantity"), l.qty.toString());
        if (price) doc.setLineValue(i, QStringLiteral("UnitPric"), l.price.toString());
        if (cost) doc.setLineValue(i, QStringLiteral("CostPric"), m_products[l.product].cost.toString());
    }

    void fillLines(BillDocument &doc, const QList<Line> &lines, bool price, bool cost)
    {
        int filled = 0;
        for (const Line &l : lines) setProductLine(doc, nextLine(doc, &filled), l, price, cost);
    }

    // Picks one of the first three invoice types and hands its tax back through tax.
    void setInvoice(BillDocument &doc, Quantity *tax)
    {
        const QString type = SaleBill::invoiceTypes().at(pick(3));
        doc.setValue(QStringLiteral("InvoType"), type);
        *tax = SaleBill::taxForInvoice(type);
    }

    // Builds one bill of a planned kind; nullptr when there is nothing to put on it (no stock to issue).
    std::unique_ptr<BillDocument> build(const Planned &e, QList<Move> *moves)
    {
        // One warehouse is drawn for every bill, and for transfer-like kinds it is the warehouse
        // goods leave.
        const K k = e.kind;
        auto doc = document(k);
        const int w = pick(kWareCount);
        int inW = -1;
        const int dir = direction(k);
        QList<Line> lines;
        switch (k) {
        case K::SaleOrder: case K::PurchaseOrder:
            lines = receiveLines(e.lines, k == K::SaleOrder);
            break;
        case K::Transfer: case K::Assembly: case K::Disassembly:
            // Always a different warehouse: w plus 1 .. 4, modulo 5. With w = 3 and a pick of 2 it
            // is 1.
            inW = (w + 1 + pick(kWareCount - 1)) % kWareCount;
            // A disassembly's lines are the parts coming out of the kit, so they are not limited
            // by stock; assembly and transfer lines are issued from w.
            lines = k == K::Disassembly ? receiveLines(e.lines, false) : issueLines(e.lines, w, false);
            break;
        case K::StockCheck:
            // Lines are products on hand; their quantities are replaced by the counted difference
            // further down.
            lines = issueLines(e.lines, w, false);
            break;
        default:
            // Issuing kinds take the sale price for sales, cash sales and parts; receiving kinds
            // take it only for sale and cash returns.
            lines = dir < 0 ? issueLines(e.lines, w, k == K::Sale || k == K::CashSale || k == K::Parts)
                            : receiveLines(e.lines, k == K::SaleReturn || k == K::CashReturn);
        }
        if (lines.isEmpty()) return {};
        int kit = -1;
        // The kit must be on hand in w and must not also appear among its own parts. A bill left
        // with no lines yields nullptr.
        if (k == K::Disassembly) {
            // Take apart one kit that is in stock.
            const QList<Line> kits = issueLines(1, w, false);
            if (kits.isEmpty()) return {};
            kit = kits.first().product;
            lines.removeIf([&](const Line &l) { return l.product == kit; });
            if (lines.isEmpty()) return {};
        } else if (k == K::Assembly) {
            // An assembled kit need not be in stock, but it is removed from its own components.
            kit = pick(m_o.products);
            lines.removeIf([&](const Line &l) { return l.product == kit; });
            if (lines.isEmpty()) return {};
        }

        // The bill is dated at its planned time.
        doc->newBill(e.when);
        const QString operater = employee();
        Quantity tax;
        switch (k) {
        case K::Purchase: case K::PurchaseReturn: {
            auto &r = static_cast<StockBill::Rules &>(doc->rules());
            doc->setValue(QStringLiteral("SuppId"), supplier());
            doc->setValue(QStringLiteral("WareName"), warehouse(w));
            doc->setValue(QStringLiteral("SaleMan"), employee());
            doc->setValue(QStringLiteral("Operater"), operater);
            setInvoice(*doc, &tax);
            // The invoice tax becomes the rules' default and is written on the first line before
            // the lines are filled.
            r.setDefaultTax(tax);
            doc->setLineValue(0, QStringLiteral("Tax"), tax.toString());
            fillLines(*doc, lines, true, false);
            break;
        }
        case K::Sale: case K::SaleReturn: case K::CashSale: case K::CashReturn: case K::Parts: case K::Exchange: {
            auto &r = static_cast<SaleBill::Rules &>(doc->rules());
            doc->setValue(QStringLiteral("CustId"), customer());
            doc->setValue(QStringLiteral("WareName"), warehouse(w));
            doc->setValue(QStringLiteral("SaleMan"), employee());
            doc->setValue(QStringLiteral("Operater"), operater);
            // Parts and exchange bills get no MakeMan and no discount; other sales get a 95 .. 99
            // discount on 20% of bills.
            if (k != K::Parts && k != K::Exchange) {
                doc->setValue(QStringLiteral("MakeMan"), operater);
                if (chance(20)) doc->setValue(QStringLiteral("DisCount"), 95 + pick(5));
            }
            if (k == K::CashSale || k == K::CashReturn)
                doc->setValue(QStringLiteral("Account"), PayBill::accounts().at(pick(2)));
            setInvoice(*doc, &tax);
            r.setDefaultTax(tax);
            doc->setLineValue(0, QStringLiteral("Tax"), tax.toString());
            // The returned goods are filled first; the append tag then marks the appended lines as
            // handed out. The replacements come from issueLines and may be fewer than the lines
            // taken back.
            if (k == K::Exchange) {
                // Goods taken back, and as many handed out in their place.
                auto &q = static_cast<QualChBill::Rules &>(doc->rules());
                fillLines(*doc, lines, true, true);
                q.setAppendTag(QualChBill::Out);
                const QList<Line> out = issueLines(int(lines.size()), w, true);
                for (const Line &l : out) {
                    setProductLine(*doc, doc->appendLine(), l, true, true);
                    *moves << Move{l.product, w, -l.qty.units()};
                }
            } else {
                fillLines(*doc, lines, true, true);
            }
            break;
        }
        case K::SaleOrder: case K::PurchaseOrder: {
            auto &r = static_cast<OrderBill::Rules &>(doc->rules());
            const bool sale = k == K::SaleOrder;
            doc->setValue(sale ? QStringLiteral("CustId") : QStringLiteral("SuppId"), sale ? customer() : supplier());
            doc->setValue(QStringLiteral("SaleName"), employee());
            doc->setValue(QStringLiteral("Operater"), operater);
            // Sale orders are due three days after the bill, purchase orders ship after seven.
            if (sale) doc->setValue(QStringLiteral("SaleDate"), e.when.addDays(3));
            else doc->setValue(QStringLiteral("ShipDate"), e.when.addDays(7));
            setInvoice(*doc, &tax);
            r.setDefaultTax(tax);
            doc->setLineValue(0, QStringLiteral("Tax"), tax.toString());
            fillLines(*doc, lines, true, false);
            break;
        }
        case K::Transfer:
            doc->setValue(QStringLiteral("OutWareName"), warehouse(w));
            doc->setValue(QStringLiteral("InWareName"), warehouse(inW));
            doc->setValue(QStringLiteral("Operater"), operater);
            fillLines(*doc, lines, true, false);
            break;
        case K::OtherIn: case K::OtherOut:
            doc->setValue(QStringLiteral("WareName"), warehouse(w));
            doc->setValue(QStringLiteral("IOType"), u8(kIoTypes[k == K::OtherOut ? 1 : 0][1]));
            doc->setValue(QStringLiteral("MakeMan"), operater);
            // Other in/out lines carry neither price nor cost.
            fillLines(*doc, lines, false, false);
            break;
        case K::StockCheck: {
            doc->setValue(QStringLiteral("WareName"), warehouse(w));
            doc->setValue(QStringLiteral("Operater"), operater);
            doc->setValue(QStringLiteral("ConfMan"), employee());
            // The book quantity comes from the in-memory stock. 30% of lines are counted one or
            // two units over or under, and a negative count is clamped to zero. The line's
            // quantity and its stock move are the difference that WarehouseBills::difference
            // returns.
            int filled = 0;
            for (Line &l : lines) {
                // Counted: the book quantity, now and then one or two more or less.
                const Quantity book = Quantity::fromUnits(stock(l.product, w));
                Quantity counted = book;
                if (chance(30)) counted = book + Quantity::fromUnits((pick(2) ? 100 : -100) * (1 + pick(2)));
                if (counted.isNegative()) counted = Quantity();
                l.qty = WarehouseBills::difference(counted, book);
                *moves << Move{l.product, w, l.qty.units()};
                const int i = nextLine(*doc, &filled);
                doc->setLineValue(i, QStringLiteral("EditProdId"), m_products[l.product].id);
                doc->setLineValue(i, QStringLiteral("ProdId"), m_products[l.product].id);
                doc->setLineValue(i, WarehouseBills::ComputerStore, book.toString());
                doc->setLineValue(i, WarehouseBills::NowStrore, counted.toString());
                doc->setLineValue(i, QStringLiteral("Quantity"), l.qty.toString());
                doc->setLineValue(i, QStringLiteral("UnitPric"), m_products[l.product].cost.toString());
            }
            break;
        }
        case K::TakeOut: case K::TakeBack:
            doc->setValue(QStringLiteral("WareName"), warehouse(w));
            doc->setValue(QStringLiteral("TakeMan"), employee());
            doc->setValue(QStringLiteral("MakeMan"), operater);
            doc->setValue(QStringLiteral("Operater"), operater);
            fillLines(*doc, lines, false, false);
            break;
        case K::StockIn: case K::StockInReturn:
            doc->setValue(QStringLiteral("WareName"), warehouse(w));
            doc->setValue(QStringLiteral("MakeMan"), operater);
            // The PO number is the bill time, e.g. PO2401150930.
            doc->setValue(QStringLiteral("PoNo"), QStringLiteral("PO%1").arg(e.when.toString(QStringLiteral("yyMMddhhmm"))));
            fillLines(*doc, lines, false, false);
            break;
        case K::Assembly: case K::Disassembly:
            doc->setValue(QStringLiteral("OutWareName"), warehouse(w));
            doc->setValue(QStringLiteral("InWareName"), warehouse(inW));
            doc->setValue(QStringLiteral("Operater"), operater);
            // Every assembly or disassembly handles one kit; only assembly lines carry prices.
            doc->setValue(WarehouseBills::KitColumn, m_products[kit].id);
            doc->setValue(WarehouseBills::KitQuantity, Quantity(1).toString());
            fillLines(*doc, lines, k == K::Assembly, false);
            break;
        }
        // Moves: a transfer takes from w and adds to inW; assembly consumes components from w;
        // disassembly puts parts into inW; an exchange's returned lines come back into w. Stock
        // checks and orders add nothing here.
        for (const Line &l : lines) {
            switch (k) {
            case K::Transfer: *moves << Move{l.product, w, -l.qty.units()} << Move{l.product, inW, l.qty.units()}; break;
            case K::Assembly: *moves << Move{l.product, w, -l.qty.units()}; break;
            case K::Disassembly: *moves << Move{l.product, inW, l.qty.units()}; break;
            case K::Exchange: *moves << Move{l.product, w, l.qty.units()}; break;
            default:
                if (direction(k) != 0) *moves << Move{l.product, w, direction(k) * l.qty.units()};
            }
        }
        // The assembled kit arrives in inW, while the disassembled kit leaves w.
        if (k == K::Assembly) *moves << Move{kit, inW, Quantity(1).units()};
        if (k == K::Disassembly) *moves << Move{kit, w, -Quantity(1).units()};
        return doc;
    }

    // Writes a finished bill: through BillDocument::save, or the same rows queued in the bulk writer.
    void store(BillDocument &doc)
    {
        // A bill that fails validation stops the run in either mode.
        const BillDocument::Check c = doc.validate();
        if (!c.ok()) throw DbError(QStringLiteral("demo: %1 refused: %2").arg(doc.billId(), c.message));
        if (!m_o.bulk) {
            doc.save();
            return;
        }
        const BillDescriptor &d = doc.descriptor();
        SideRows side = doc.sideRows();
        // Ids of other bills written with this one (a cash sale's receipt), drawn as the save draws them.
        for (const SideRows::FreshId &f : std::as_const(side.freshIds)) {
            const QString id = NewBillId(f.table, f.kind);
            for (SideRows::Insert &i : side.inserts)
                for (auto it = i.values.begin(); it != i.values.end(); ++it)
                    if (it->typeId() == QMetaType::QString && it->toString() == f.placeholder) *it = id;
            ConsumeBillId(f.table);
        }
        // The bulk path only queues inserts, so a side row that would delete something stops the
        // run.
        if (!side.deletes.isEmpty()) throw DbError(QStringLiteral("demo: a new bill removes rows"));
        // Uses the schema's spelling of the key column when the detail table and column are found,
        // otherwise the descriptor's.
        const Schema::Table *dt = Schema::findTable(d.detailTable);
        const Schema::Column *keyCol = dt ? dt->column(d.keyColumn) : nullptr;
        const QString detailKey = keyCol ? keyCol->name : d.keyColumn;
        QStringList keys;
        // The lines before their master: the master's row then finds every line of its bill in place.
        for (int i = 0; i < doc.lineCount(); ++i) {
            QVariantMap values = doc.line(i).values;
            values.insert(detailKey, doc.billId());
            // A save fills a column some lines lack with its default; the demo gives every line the same columns.
            if (i == 0) keys = values.keys();
            else if (values.keys() != keys) throw DbError(QStringLiteral("demo: lines of %1 differ in columns").arg(doc.billId()));
            m_writer->add(d.detailTable, values);
        }
        QVariantMap master = doc.master();
        // The bill number is written trimmed.
        master.insert(d.numberColumn, doc.text(d.numberColumn).trimmed());
        m_writer->add(d.masterTable, master);
        for (const SideRows::Insert &i : std::as_const(side.inserts)) m_writer->add(i.table, i.values);
        // Counters are consumed only after all the bill's rows are queued, the master table's
        // last.
        for (const QString &counter : std::as_const(side.counters)) ConsumeBillId(counter);
        ConsumeBillId(d.masterTable);
    }

    // Ledger rows of a posted bill: its receivable or payable (an open bill of the party), settlements against
    // open bills (a cash sale's receipt, a receipt's or payment's lines) and unsettled balances.
    void track(const BillDocument &doc)
    {
        // Open and voided bills leave the ledgers untouched.
        if (doc.state() != BillState::Posted) return;
        auto settleBill = [&](const QString &party, const QString &billId, Money paid) {
            QList<OpenBill> &bills = m_open[party];
            for (OpenBill &b : bills)
                if (b.billId == billId) b.paid += paid;
            // A bill leaves the open list once its paid amount equals its total exactly.
            bills.removeIf([](const OpenBill &b) { return b.paid == b.total; });
        };
        for (const SideRows::Insert &i : doc.sideRows().inserts) {
            const QString party = i.values.value(QStringLiteral("RelaId")).toString().trimmed();
            if (i.table == QLatin1String("PayBalance")) {
                m_balance[party] += Money::fromVariant(i.values.value(QStringLiteral("Amt")));
            } else if (i.table == QLatin1String("PayMentDetail")) {
                const QString billId = i.values.value(QStringLiteral("BillId")).toString().trimmed();
                // A detail row without PayId records a new receivable or payable, and one with a
                // zero total is ignored. A row with PayId settles an existing open bill.
                if (i.values.value(QStringLiteral("PayId")).toString().trimmed().isEmpty()) {
                    const Money total = Money::fromVariant(i.values.value(QStringLiteral("TotAmt")));
                    if (!total.isZero())
                        m_open[party].append({billId, i.values.value(QStringLiteral("PayDate")), total, Money()});
                } else {
                    settleBill(party, billId, Money::fromVariant(i.values.value(QStringLiteral("PayAmt"))));
                }
            }
        }
        // Only receipts and payments settle open bills through their lines.
        if (doc.descriptor().masterTable != QLatin1String("PayMent")) return;
        const QString party = doc.text(PayBill::ReLaId).trimmed();
        for (int i = 0; i < doc.lineCount(); ++i)
            settleBill(party, doc.lineValue(i, PayBill::BillId).toString().trimmed(),
                       Money::fromVariant(doc.lineValue(i, PayBill::PayAmt)));
    }

    struct Posted {
        K kind;
        QString id;
    };

    // Plans the month's bills by weight until their requested lines reach the budget, writes them
    // in time order, then reverses a few and settles balances. refreshStock runs first so the
    // in-memory stock includes last month's reversals and closing.
    void month(const QDate &first, qint64 budget)
    {
        refreshStock();
        // The month's bills in time order.
        int weights = 0;
        for (const Mix &m : kMix) weights += m.weight;
        QList<Planned> plan;
        qint64 planned = 0;
        // The days bills fall on: the whole month, or up to the last day allowed.
        int days = first.daysInMonth();
        // An end date inside this month limits bills to its first days: an end on the 15th gives
        // day offsets 0 .. 14.
        if (m_o.until.isValid() && m_o.until >= first && m_o.until < first.addMonths(1)) days = m_o.until.day();
        while (planned < budget) {
            // Weighted pick: with r = 20, Purchase leaves 6, PurchaseReturn leaves 4, and 4 < 24
            // picks Sale.
            int r = pick(weights);
            const Mix *mix = &kMix[0];
            for (const Mix &m : kMix) {
                if (r < m.weight) { mix = &m; break; }
                r -= m.weight;
            }
            // The line count is drawn between the kind's bounds and capped at what the budget has
            // left. The floor of one guarantees the loop ends; bills built later may still carry
            // fewer lines than planned.
            const int lines = int(std::min<qint64>(mix->minLines + pick(mix->maxLines - mix->minLines + 1), budget - planned));
            // Bills fall between 08:00:00 and 17:59:59.
            const QDateTime when(first.addDays(pick(days)), QTime(8, 0).addSecs(pick(10 * 3600)));
            plan << Planned{when, mix->kind, std::max(1, lines)};
            planned += std::max(1, lines);
        }
        // stable_sort keeps the planning order for bills with equal times.
        std::stable_sort(plan.begin(), plan.end(), [](const Planned &a, const Planned &b) { return a.when < b.when; });

        QList<Posted> reversible;
        {
            // In bulk mode the whole month's bills share one transaction and one writer; otherwise
            // each bill's save stands alone.
            auto tx = m_o.bulk ? std::make_unique<Transaction>(m_db) : nullptr;
            if (m_o.bulk) m_writer = std::make_unique<BulkWriter>(m_db);
            for (const Planned &e : plan) {
                // The clock is set to the bill's time before it is built, so anything reading
                // Clock::now sees that time.
                Clock::setNow(e.when);
                QList<Move> moves;
                auto doc = build(e, &moves);
                if (!doc) continue;
                const bool order = e.kind == K::SaleOrder || e.kind == K::PurchaseOrder;
                // Orders: 25% left open, 5% voided, 70% posted. Other bills: 2% open, 3% voided,
                // 95% posted. Only posted bills apply their moves to the in-memory stock.
                const int r = pick(100);
                if (r < (order ? 25 : 2)) {
                    // Left open.
                } else if (r < (order ? 30 : 5)) {
                    doc->voidBill();
                } else {
                    const QString refusal = doc->post();
                    if (!refusal.isEmpty())
                        throw DbError(QStringLiteral("demo: %1 not posted: %2").arg(doc->billId(), refusal));
                    // Open and voided bills are still tracked, stored and counted below.
                    for (const Move &mv : std::as_const(moves)) stock(mv.product, mv.ware) += mv.units;
                    if (e.kind == K::Sale || e.kind == K::TakeOut) reversible << Posted{e.kind, doc->billId()};
                }
                track(*doc);
                store(*doc);
                ++m_summary.bills;
                m_summary.lines += doc->lineCount();
                m_progressState.bills = m_summary.bills;
                m_progressState.lines = m_summary.lines;
                report();
            }
            // Flushes and commits the bulk batch before the reversals, which load bills back from
            // the database.
            finishBatch(std::move(tx));
        }
        // Reversals are saved one at a time even in bulk mode.
        reverseSome(reversible);
        settle(first);
    }

    // The account set is new and nobody else uses it: bill counters, bill numbers and products are kept in
    // memory from here on, seeded once from the database, rather than asked of it for every bill.
    void own()
    {
        // Collects each (master table, column) pair for the key and number columns of every kind
        // in the mix and of both pay bills, without duplicates.
        QList<std::pair<QString, QString>> numbers;
        auto keep = [&](const BillDescriptor &d) {
            for (const QString &column : {d.keyColumn, d.numberColumn}) {
                const std::pair<QString, QString> p{d.masterTable, column};
                if (!numbers.contains(p)) numbers << p;
            }
        };
        // document() is called here only for its descriptor; the bill itself is discarded.
        for (const Mix &m : kMix) keep(document(m.kind)->descriptor());
        for (bool receipt : {true, false}) keep(PayBill::descriptor(receipt));
        // BulkWriter::add looks up the books owned on this connection and reports each row to
        // them.
        m_owned = std::make_unique<OwnedBooks>(m_db, numbers);
        m_catalogue = std::make_unique<BillLines::ProductCatalogue>(m_db);
    }

    // Order: send the queued rows, drop the writer, write the in-memory counters, then commit, so
    // the counters land in the same transaction as the rows.
    void finishBatch(std::unique_ptr<Transaction> tx)
    {
        if (!m_o.bulk) return;
        m_writer->flush();
        m_writer.reset();
        m_owned->writeCounters();
        tx->commit();
    }

    // A few posted sales and requisitions reversed afterwards, through the normal reversal and save.
    void reverseSome(const QList<Posted> &posted)
    {
        // One reversal per started hundred posted bills: 250 gives 3, an empty list gives 0. Picks
        // may repeat.
        const int count = int(posted.size() / 100) + (posted.isEmpty() ? 0 : 1);
        for (int n = 0; n < count; ++n) {
            const Posted &p = posted.at(pick(int(posted.size())));
            auto doc = document(p.kind);
            if (!doc->load(p.id) || doc->state() != BillState::Posted) continue;
            if (!doc->reverse().isEmpty()) continue;
            doc->save();
            // The credit sale's receivable row went with the reversal.
            for (QList<OpenBill> &bills : m_open)
                bills.removeIf([&](const OpenBill &b) { return b.billId == p.id; });
        }
    }

    // Receipts from customers and payments to suppliers at the end of the month, allocated to their open bills.
    void settle(const QDate &first)
    {
        // Settlements get their own transaction and writer in bulk mode.
        auto tx = m_o.bulk ? std::make_unique<Transaction>(m_db) : nullptr;
        if (m_o.bulk) m_writer = std::make_unique<BulkWriter>(m_db);
        QDate last = first.addDays(first.daysInMonth() - 1);
        // The last day is the month's end, or an earlier end date that falls inside the month.
        if (m_o.until.isValid() && m_o.until >= first && m_o.until < last) last = m_o.until;
        int minute = 0;
        for (bool receipt : {true, false}) {
            for (const QString &party : receipt ? m_customers : m_suppliers) {
                // About 60% of parties get a receipt or payment each month.
                if (!chance(60)) continue;
                // Bills are a minute apart from 16:00, wrapping after 400 minutes.
                Clock::setNow(QDateTime(last, QTime(16, 0).addSecs(60 * (minute++ % 400))));
                auto doc = std::make_unique<BillDocument>(PayBill::descriptor(receipt),
                                                          std::make_shared<PayBill::Rules>(receipt));
                auto &r = static_cast<PayBill::Rules &>(doc->rules());
                doc->newBill(Clock::now());
                doc->setValue(PayBill::ReLaId, party);
                doc->setValue(QStringLiteral("Operater"), employee());
                doc->setValue(QStringLiteral("Account"), PayBill::accounts().at(pick(int(PayBill::accounts().size()))));
                // 5% of bills are advance payments of a fixed amount, with the second pay type and
                // its tag, and no lines.
                const bool advance = chance(5);
                if (advance) {
                    const QString type = PayBill::payTypes(receipt).at(1);
                    doc->setValue(PayBill::PayType, type);
                    doc->setValue(PayBill::PayTag, PayBill::payTagFor(type, receipt));
                }
                // The party's open bills as the bill's lines, as loading the party puts them, from the
                // ledger rows this run has written (reading them back for every party would dominate the run).
                doc->setValue(PayBill::NoBaAmt, m_balance.value(party).toString());
                Money amount;
                if (advance) {
                    // Advance amounts come from Money(100 * (1 + pick(50))).
                    amount = Money(100 * (1 + pick(50)));
                } else {
                    // Every open bill settled in full but the newest, which is paid in part half of the time.
                    QList<OpenBill> &bills = m_open[party];
                    // Every open bill becomes a line, even an unpaid one. With open amounts 100,
                    // 50 and 80, the payments are 100, 50 and either 40 or 0.
                    for (qsizetype b = 0; b < bills.size(); ++b) {
                        const Money open = bills[b].total - bills[b].paid;
                        Money pay;
                        if (open > Money()) {
                            // The half payment is truncated to whole cents.
                            if (b < bills.size() - 1) pay = open;
                            else if (chance(50)) pay = Money::fromUnits(open.units() / 2 / 100 * 100);
                        }
                        const int i = doc->appendLine();
                        doc->setLineValue(i, QStringLiteral("PayId"), doc->billId());
                        doc->setLineValue(i, PayBill::BillId, bills[b].billId);
                        doc->setLineValue(i, QStringLiteral("RelaId"), party);
                        doc->setLineValue(i, PayBill::PayDate, bills[b].payDate);
                        doc->setLineValue(i, PayBill::TotAmt, bills[b].total.toString());
                        doc->setLineValue(i, PayBill::PayAmt, pay.toString());
                        amount += pay;
                    }
                    // A bill paying nothing is dropped without being posted or stored.
                    if (amount <= Money()) continue;
                }
                doc->setValue(PayBill::Amount, amount.toString());
                // Totals are updated from the lines before posting.
                r.updateTotals(*doc);
                const QString refusal = doc->post();
                if (!refusal.isEmpty()) throw DbError(QStringLiteral("demo: %1 not posted: %2").arg(doc->billId(), refusal));
                // Tracking this posted bill applies its lines to the open-bill list.
                track(*doc);
                store(*doc);
                ++m_summary.bills;
                m_summary.lines += doc->lineCount();
                m_progressState.bills = m_summary.bills;
                report();
            }
        }
        finishBatch(std::move(tx));
    }

    void closeMonth(const QDate &first)
    {
        // Each month is closed at 09:00 on the first day of the next month.
        Clock::setNow(QDateTime(first.addMonths(1), QTime(9, 0)));
        const MonthEnd::RunResult r = MonthEnd::closeMonth(m_db, first);
        if (r.status != MonthEnd::RunResult::Status::Closed)
            throw DbError(QStringLiteral("demo: month-end of %1: %2").arg(first.toString(QStringLiteral("yyyy-MM")), r.message));
        ++m_summary.closedMonths;
    }

    // Stock as the books have it (reversals and month-ends included).
    void refreshStock()
    {
        // The id-to-index map is built once; products never change during the run.
        if (m_productIndex.isEmpty())
            for (int p = 0; p < m_o.products; ++p) m_productIndex.insert(m_products[p].id, p);
        // Zeroed first, so any product and warehouse the figures omit counts as empty.
        std::fill(m_stock.begin(), m_stock.end(), 0);
        // Warehouses are matched by name; figures for unknown products or warehouses are ignored.
        for (const StockFigure &f : stockAsOf(m_db, QDateTime(), true)) {
            const auto p = m_productIndex.constFind(f.prodId);
            int w = 0;
            while (w < kWareCount && warehouse(w) != f.wareName) ++w;
            if (p != m_productIndex.constEnd() && w < kWareCount) stock(*p, w) = f.qty.units();
        }
    }

    Options m_o;
    ProgressFn m_progress;
    Progress m_progressState;
    QRandomGenerator m_rng;
    QSqlDatabase m_db;
    std::vector<Product> m_products;
    QHash<QString, int> m_productIndex;
    QStringList m_customers;
    QStringList m_suppliers;
    std::vector<qint64> m_stock;
    std::unique_ptr<BulkWriter> m_writer;
    std::unique_ptr<OwnedBooks> m_owned;
    std::unique_ptr<BillLines::ProductCatalogue> m_catalogue;
    // paid accumulates settlements until it equals total.
    struct OpenBill {
        QString billId;
        QVariant payDate;
        Money total;
        Money paid;
    };
    QHash<QString, QList<OpenBill>> m_open;   // by party, oldest first
    QHash<QString, Money> m_balance;          // unsettled balance (PayBalance) by party
    Summary m_summary;
};

// Puts the clock and the machine number back however the run ends.
struct RestoreSession {
    // The machine number is captured when the guard is made. The destructor sets the clock back to
    // an invalid QDateTime and restores the number, on return or on exception.
    QString machineNo = session().MachineNo;
    ~RestoreSession()
    {
        Clock::setNow(QDateTime());
        session().MachineNo = machineNo;
    }
};

} // namespace

// Returns the first problem found, or an empty string when the options are usable.
QString checkOptions(const Options &o)
{
    if (o.products < 10 || o.products > 99999) return QStringLiteral("--products must be 10 .. 99999");
    if (o.customers < 1 || o.customers > 99999) return QStringLiteral("--customers must be 1 .. 99999");
    if (o.suppliers < 1 || o.suppliers > 99999) return QStringLiteral("--suppliers must be 1 .. 99999");
    if (o.months < 1 || o.months > 120) return QStringLiteral("--months must be 1 .. 120");
    // At least one line a month ensures every month's budget is at least 1.
    if (o.lines < o.months || o.lines > 100000000) return QStringLiteral("--lines must be at least one a month");
    if (!o.start.isValid() || o.start.day() != 1) return QStringLiteral("the start must be the first of a month");
    return {};
}

// The options are checked before anything is written.
Summary generate(const Options &o, const ProgressFn &progress)
{
    const QString bad = checkOptions(o);
    if (!bad.isEmpty()) throw DbError(bad);
    // The guard is made before the machine number changes, so the old number is the one restored.
    RestoreSession restore;
    // The demo's bills come from workstation 01.
    session().MachineNo = QStringLiteral("01");
    Generator g(o, progress);
    return g.run();
}

QString progressBar(const Progress &p, double seconds)
{
    constexpr int width = 30;
    // 450 of 1000 lines fills int(0.45 * 30) = 13 marks and leaves 17 dots; a zero total shows an
    // empty bar.
    const double share = p.totalLines > 0 ? std::min(1.0, double(p.lines) / double(p.totalLines)) : 0.0;
    const int done = int(share * width);
    // The rate is lines per elapsed second, 0 before any time has passed.
    const qint64 rate = seconds > 0 ? qint64(double(p.lines) / seconds) : 0;
    return QStringLiteral("[%1%2] %3/%4 lines  %5 bills  %6 lines/s  %7")
        .arg(QString(done, u'#'), QString(width - done, u'.'))
        .arg(p.lines)
        .arg(p.totalLines)
        .arg(p.bills)
        .arg(rate)
        .arg(p.stage);
}

}
