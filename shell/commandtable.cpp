/*
 * Holds one static table of menu commands, answers lookups on it, and keeps the registry of window
 * factories. Rows are written with the chained Row builder and converted to Command. table()
 * builds them on first use, and find() adds a lazy id-to-position hash over the same table.
 * isAvailable joins table and registry: a window command counts only when its factory id is
 * registered. The hand-over flags live in the session; FlagState copies all three, while
 * applyFlags sets only those a command names.
 */
#include "commandtable.h"
#include "adminwindows.h"
#include "session.h"
#include <QHash>

namespace Commands {
namespace {

using R = Right;

// Builder for one Command. Every setter returns *this so calls chain after the constructor, and
// the conversion operator lets a braced list of Rows fill a QList<Command>. Kind setters overwrite
// each other, so the last one in a chain decides the kind.
struct Row {
    Command c;
    Row(QString id, QStringList path) { c.id = std::move(id); c.path = std::move(path); }
    // The defaults, an empty code and Right::None, leave the command without a rights check.
    Row &open(QString window, QString code = {}, R right = R::None)
    {
        c.kind = Kind::Window;
        c.window = std::move(window);
        c.code = std::move(code);
        c.right = right;
        return *this;
    }
    Row &modal() { c.modal = true; return *this; }
    // The flag setters fill std::optional members: ret(false) forces IsReturnBill off, while never
    // calling ret leaves the session value untouched when applyFlags runs.
    Row &ret(bool v) { c.returnBill = v; return *this; }
    Row &cash(bool v) { c.cashSale = v; return *this; }
    Row &receipt(bool v) { c.receipt = v; return *this; }
    // Marks bill editors, whose previous flag values are put back after the window is created.
    Row &editor() { c.restoreFlags = true; return *this; }
    // Makes a redirect: the command acts as the one whose id is given, and isAvailable follows
    // that id.
    Row &runs(QString id) { c.kind = Kind::Run; c.runs = std::move(id); return *this; }
    Row &none() { c.kind = Kind::NoCommand; return *this; }
    Row &exit() { c.kind = Kind::Exit; return *this; }
    Row &windowMenu() { c.kind = Kind::WindowMenu; return *this; }
    Row &hidden() { c.hidden = true; return *this; }
    Row &wait() { c.waitPanel = true; return *this; }
    Row &preset() { c.presetPeriod = true; return *this; }
    // Copies the finished Command out, so each Row is only a temporary until the list holds its
    // copy.
    operator Command() const { return c; }
};

// Turns char16_t literals into a QStringList, one entry per menu level, e.g. {u"系统管理", u"更换帐套"}
// gives a two-level path.
QStringList P(std::initializer_list<const char16_t *> parts)
{
    QStringList out;
    for (const char16_t *p : parts) out << QString::fromUtf16(p);
    return out;
}

// Row order is menu order and also settles ties: findByPath returns the first row with a path,
// while find's index keeps the last row with a repeated id.
QList<Command> build()
{
    namespace W = WindowIds;
    // Several rows share one window and differ only in flags: W::Sales opens the cash list with
    // ret(false).cash(true), the sale-bill list with ret(false).cash(false) and the return list
    // with ret(true).cash(false). Run rows such as "sale.daily" name another command's id instead
    // of a window.
    const QList<Command> rows = {
        // 系统管理
        Row("sys.setsys", P({u"系统管理", u"系统参数设置"})).open(W::SetSys, "0601", R::Find).modal(),
        Row("sys.changeaccountset", P({u"系统管理", u"更换帐套"})).open(W::ChangeAccountSet, "0603", R::Find).modal(),
        Row("sys.accountsets", P({u"系统管理", u"帐套管理"})).open(W::AccountSetManager, "0604", R::Find).modal(),
        Row("sys.deleteall", P({u"系统管理", u"批量删除数据"})).open(W::DeleteAll, "0604", R::Find).modal(),
        Row("sys.powerset", P({u"系统管理", u"用户权限设置"})).open(W::PowerSet, "0602", R::Find),
        // The log covers every account set of the server: the account-set administrator's right.
        Row("sys.operlog", P({u"系统管理", u"操作日志"})).open(W::OperLog, "0604", R::Find),
        Row("sys.changeuser", P({u"系统管理", u"更换操作员"})).open(W::ChangeUser, "0605", R::Find).modal(),
        Row("sys.password", P({u"系统管理", u"更改密码"})).open(W::ModifyPassword, "0606", R::Find).modal(),
        Row("sys.logout", P({u"系统管理", u"注销系统"})).none(),
        Row("sys.exit", P({u"系统管理", u"退出系统"})).exit(),
        Row("sys.datatidy", P({u"系统管理", u"数据整理"})).open(W::DataTidy).modal().hidden(),
        // 基本资料
        Row("base.customer.new", P({u"基本资料", u"客户资料", u"新增"})).open(W::Customers, "0101", R::Add),
        Row("base.customer.find", P({u"基本资料", u"客户资料", u"查询"})).open(W::FindCustomers, "0101", R::Find).modal(),
        Row("base.supplier.new", P({u"基本资料", u"供应商资料", u"新增"})).open(W::Suppliers, "0102", R::Add),
        Row("base.supplier.find", P({u"基本资料", u"供应商资料", u"查询"})).open(W::FindSuppliers, "0102", R::Find).modal(),
        Row("base.product.new", P({u"基本资料", u"货品资料", u"新增"})).open(W::ProductEdit, "0103", R::Add),
        Row("base.product.find", P({u"基本资料", u"货品资料", u"查询"})).open(W::Products, "0103", R::Find),
        Row("base.product.import", P({u"基本资料", u"货品资料", u"Excel导入"})).open(W::ProductImport),
        Row("base.categories", P({u"基本资料", u"货品类别"})).open(W::Categories),
        Row("base.units", P({u"基本资料", u"货品单位"})).open(W::Units, "0105", R::Find),
        Row("base.warehouses", P({u"基本资料", u"仓库资料"})).open(W::Warehouses, "0108", R::Find),
        Row("base.regions", P({u"基本资料", u"地区资料"})).open(W::Regions),
        // Bound to the stock in/out types, as the navigator's link is.
        Row("base.storio", P({u"基本资料", u"出入库资料"})).open(W::StorIOTypes, "0109", R::Find),
        Row("base.employees", P({u"基本资料", u"公司职员"})).open(W::Employees, "0110", R::Find),
        Row("base.barcode", P({u"基本资料", u"打印条码"})).open(W::PrintBarcode, "0106", R::Find).modal(),
        // Goods kinds, payment kinds and the promotion switch (masterdata's CatalogueWindowIds), no rights check.
        Row("base.goodskind", P({u"基本资料", u"商品分类"})).open(QStringLiteral("TFrm_Goodskind")),
        Row("base.paymentkind", P({u"基本资料", u"付款类别"})).open(QStringLiteral("TFrm_PayMentKind")),
        Row("base.promotion", P({u"基本资料", u"促销设置"})).open(QStringLiteral("TFrmCx_Set")).modal(),
        // 采购管理
        Row("buy.order.new", P({u"采购管理", u"采购订单", u"新增"})).open(W::PurchaseOrderEdit, "0201", R::Add).editor(),
        Row("buy.order.find", P({u"采购管理", u"采购订单", u"查询"})).open(W::PurchaseOrders, "0201", R::Find).ret(false),
        Row("buy.bill.new", P({u"采购管理", u"采购入库单", u"新增"})).open(W::PurchaseEdit, "0202", R::Add).ret(false).editor(),
        Row("buy.bill.find", P({u"采购管理", u"采购入库单", u"查询"})).open(W::Purchases, "0202", R::Find).ret(false),
        Row("buy.return.new", P({u"采购管理", u"采购退货单", u"新增"})).open(W::PurchaseEdit, "0203", R::Add).ret(true).editor(),
        Row("buy.return.find", P({u"采购管理", u"采购退货单", u"查询"})).open(W::Purchases, "0203", R::Find).ret(true),
        Row("buy.pay.new", P({u"采购管理", u"采购付款单", u"新增"})).open(W::PayEdit, "0204", R::Add).receipt(false).editor(),
        Row("buy.pay.find", P({u"采购管理", u"采购付款单", u"查询"})).open(W::Payments, "0204", R::Find).ret(false),
        // 销售管理
        Row("sale.order.new", P({u"销售管理", u"销售订单", u"新增"})).open(W::SaleOrderEdit, "0301", R::Add).editor(),
        Row("sale.order.find", P({u"销售管理", u"销售订单", u"查询"})).open(W::SaleOrders, "0301", R::Find),
        Row("sale.cash.new", P({u"销售管理", u"现款销售单", u"新增"})).open(W::SaleEdit, "0302", R::Add).ret(false).cash(true).editor(),
        Row("sale.cash.find", P({u"销售管理", u"现款销售单", u"查询"})).open(W::Sales, "0302", R::Find).ret(false).cash(true),
        Row("sale.bill.new", P({u"销售管理", u"销售出库单", u"新增"})).open(W::SaleEdit, "0302", R::Add).ret(false).cash(false).editor(),
        // The list filters on the cash flag too: set it, or a cash list opened before would leak into this one.
        Row("sale.bill.find", P({u"销售管理", u"销售出库单", u"查询"})).open(W::Sales, "0302", R::Find).ret(false).cash(false),
        Row("sale.parts.new", P({u"销售管理", u"配件销售", u"新增"})).open(W::PartsSaleEdit, "0303", R::Add).ret(false).cash(false).editor(),
        Row("sale.parts.find", P({u"销售管理", u"配件销售", u"查询"})).open(W::PartsSales, "0303", R::Find).ret(false),
        Row("sale.exchange.new", P({u"销售管理", u"销售换货", u"新增"})).open(W::ExchangeEdit, "0306", R::Add).ret(false).cash(false).editor(),
        Row("sale.exchange.find", P({u"销售管理", u"销售换货", u"查询"})).open(W::Exchanges, "0306", R::Find),
        Row("sale.return.new", P({u"销售管理", u"销售退货单", u"新增"})).open(W::SaleEdit, "0304", R::Add).ret(true).cash(false).editor(),
        Row("sale.return.find", P({u"销售管理", u"销售退货单", u"查询"})).open(W::Sales, "0304", R::Find).ret(true).cash(false),
        Row("sale.receipt.new", P({u"销售管理", u"销售收款单", u"新增"})).open(W::PayEdit, "0305", R::Add).receipt(true).editor(),
        Row("sale.receipt.find", P({u"销售管理", u"销售收款单", u"查询"})).open(W::Payments, "0305", R::Find).ret(true),
        Row("sale.daily", P({u"销售管理", u"销售日统表"})).runs("report.book.receivable"),
        Row("sale.outdetail", P({u"销售管理", u"销售出库明细表"})).open(W::GoodsMoveDetail).ret(true),
        Row("sale.custdetail", P({u"销售管理", u"客户帐目明细表"})).runs("report.book.payable"),
        Row("sale.openreceivable", P({u"销售管理", u"待收款汇总"})).open(W::OpenPayments, "0535", R::Add).ret(false),
        // 仓库管理
        Row("ware.takeout.new", P({u"仓库管理", u"领料", u"新增"})).open(W::TakeOutEdit).ret(false).editor(),
        Row("ware.takeout.find", P({u"仓库管理", u"领料", u"查询"})).open(W::TakeOuts).ret(false),
        Row("ware.takeback.new", P({u"仓库管理", u"退料", u"新增"})).open(W::TakeOutEdit).ret(true).editor(),
        Row("ware.takeback.find", P({u"仓库管理", u"退料", u"查询"})).open(W::TakeOuts).ret(true),
        Row("ware.stockin.new", P({u"仓库管理", u"产品进仓", u"新增"})).open(W::StockInEdit, "0303", R::Find).editor(),
        Row("ware.stockin.find", P({u"仓库管理", u"产品进仓", u"查询"})).open(W::StockIns, "0303", R::Find).ret(false),
        Row("ware.disassembly.new", P({u"仓库管理", u"货品拆卸", u"新增"})).open(W::DisassemblyEdit, "0306", R::Add).editor(),
        Row("ware.disassembly.find", P({u"仓库管理", u"货品拆卸", u"查询"})).open(W::Disassemblies, "0306", R::Add),
        Row("ware.assembly.new", P({u"仓库管理", u"货品组装", u"新增"})).open(W::AssemblyEdit, "0306", R::Add).editor(),
        Row("ware.assembly.find", P({u"仓库管理", u"货品组装", u"查询"})).open(W::Assemblies, "0306", R::Add),
        Row("ware.transfer.new", P({u"仓库管理", u"仓库调拔", u"新增"})).open(W::TransferEdit, "0401", R::Add).editor(),
        Row("ware.transfer.find", P({u"仓库管理", u"仓库调拔", u"查询"})).open(W::Transfers, "0401", R::Find),
        Row("ware.otherin.new", P({u"仓库管理", u"其它入库", u"新增"})).open(W::OtherStockEdit, "0402", R::Add).ret(false).editor(),
        Row("ware.otherin.find", P({u"仓库管理", u"其它入库", u"查询"})).open(W::OtherStocks, "0402", R::Find).ret(false),
        Row("ware.otherout.new", P({u"仓库管理", u"其它出库", u"新增"})).open(W::OtherStockEdit, "0405", R::Add).ret(true).editor(),
        Row("ware.otherout.find", P({u"仓库管理", u"其它出库", u"查询"})).open(W::OtherStocks, "0405", R::Find).ret(true),
        Row("ware.check", P({u"仓库管理", u"库存盘点"})).open(W::StockChecks, "0403", R::Add).ret(false),
        Row("ware.onhand", P({u"仓库管理", u"即时库存"})).open(W::StockOnHand, "0404", R::Find).wait(),
        Row("ware.storinit", P({u"仓库管理", u"货品初始化..."})).open(QStringLiteral("TFrmStorInit"), "0112", R::Find),
        // 报表中心
        Row("report.query.buyprice", P({u"报表中心", u"查询类", u"货品进价"})).open(W::FindPrice).ret(false),
        Row("report.query.saleprice", P({u"报表中心", u"查询类", u"货品售价"})).open(W::FindPrice).ret(true),
        Row("report.query.cost", P({u"报表中心", u"查询类", u"查找成本"})).open(W::FindCost).hidden(),
        Row("report.stat.buydaily", P({u"报表中心", u"统计类", u"采购日统表"})).open(W::SummaryStatistics, "0521", R::Find),
        Row("report.stat.indetail", P({u"报表中心", u"统计类", u"入库明细表"})).open(W::GoodsMoveDetail).ret(false),
        Row("report.stat.suppdetail", P({u"报表中心", u"统计类", u"供应商帐目明细"})).open(W::SupplierAccountDetail).ret(false),
        Row("report.stat.openpayable", P({u"报表中心", u"统计类", u"待付款汇总"})).open(W::OpenPayments, "0535", R::Add).ret(true),
        Row("report.sale.custsum", P({u"报表中心", u"销售报表", u"客户销售汇总表"})).open(W::CustomerSalesSummary, "0512", R::Find).ret(false),
        Row("report.sale.custdetail", P({u"报表中心", u"销售报表", u"客户销售明细表"})).open(W::CustomerSalesDetail, "0513", R::Find).ret(false),
        Row("report.sale.goodssum", P({u"报表中心", u"销售报表", u"货品销售汇总表"})).open(W::GoodsSalesSummary, "0514", R::Find).ret(false),
        Row("report.sale.goodsdetail", P({u"报表中心", u"销售报表", u"货品销售明细表"})).open(W::GoodsSalesDetail, "0515", R::Find).ret(false),
        Row("report.sale.mansum", P({u"报表中心", u"销售报表", u"业务员销售汇总表"})).open(W::SalesmanSummary).ret(false),
        Row("report.sale.mandetail", P({u"报表中心", u"销售报表", u"业务员销售明细表"})).open(W::SalesmanDetail).ret(false),
        Row("report.sale.manperf", P({u"报表中心", u"销售报表", u"业务员业绩统计表"})).open(W::SalesmanPerformance),
        Row("report.sale.profitsum", P({u"报表中心", u"销售报表", u"销售毛利汇总表"})).open(W::GrossProfitSummary, "0535", R::Add),
        Row("report.sale.profitdetail", P({u"报表中心", u"销售报表", u"销售毛利明细表"})).open(W::GrossProfitDetail, "0535", R::Add),
        Row("report.sale.profitbill", P({u"报表中心", u"销售报表", u"按单销售毛利统计表"})).open(W::GrossProfitByBill, "0535", R::Add),
        Row("report.sale.avg.run", P({u"报表中心", u"销售报表", u"进货价加权平均", u"加权平均运算"})).open(W::WeightedAverage, "0535", R::Add),
        Row("report.sale.avg.table", P({u"报表中心", u"销售报表", u"进货价加权平均", u"每月加权表"})).open(W::StockTotalTable, "0535", R::Add),
        Row("report.sale.orderlist", P({u"报表中心", u"销售报表", u"销售订单一览表"})).none(),
        Row("report.buy.suppsum", P({u"报表中心", u"采购报表", u"供应商采购汇总表"})).open(W::SupplierPurchaseSummary, "0522", R::Find).ret(true),
        Row("report.buy.suppdetail", P({u"报表中心", u"采购报表", u"供应商采购明细表"})).open(W::SupplierPurchaseDetail, "0523", R::Find).ret(true),
        Row("report.buy.goodssum", P({u"报表中心", u"采购报表", u"货品采购汇总表"})).open(W::GoodsSalesSummary, "0524", R::Find).ret(true),
        Row("report.buy.goodsdetail", P({u"报表中心", u"采购报表", u"货品采购明细表"})).open(W::GoodsSalesDetail, "0525", R::Find).ret(true),
        Row("report.buy.mansum", P({u"报表中心", u"采购报表", u"业务员采购汇总表"})).open(W::SalesmanSummary).ret(true),
        Row("report.buy.mandetail", P({u"报表中心", u"采购报表", u"业务员采购明细表"})).open(W::SalesmanDetail).ret(true),
        Row("report.buy.orderlist", P({u"报表中心", u"采购报表", u"采购订单一览表"})).none(),
        Row("report.stock.movesum", P({u"报表中心", u"库存报表", u"货品进出仓库汇总表"})).open(W::StockMoveSummary, "0531", R::Find),
        Row("report.stock.movedetail", P({u"报表中心", u"库存报表", u"货品进出仓库明细表"})).open(W::StockMoveDetail, "0532", R::Find).wait().preset(),
        Row("report.stock.onhand", P({u"报表中心", u"库存报表", u"货品当前库存表"})).runs("ware.onhand"),
        Row("report.stock.warning", P({u"报表中心", u"库存报表", u"货品库存报警表"})).open(W::StockWarning, "0533", R::Find),
        Row("report.stream.date", P({u"报表中心", u"流水帐", u"时间段流水帐"})).open(W::DateStream),
        Row("report.stream.cust", P({u"报表中心", u"流水帐", u"客户流水帐"})).open(W::CustomerStream).ret(false),
        Row("report.stream.supp", P({u"报表中心", u"流水帐", u"供应商流水帐"})).open(W::SupplierStream),
        Row("report.stream.ware", P({u"报表中心", u"流水帐", u"仓库流水帐"})).open(W::WarehouseStream),
        Row("report.book.receivable", P({u"报表中心", u"收付款帐簿", u"应收款帐簿"})).open(W::Receivables, "0535", R::Add),
        Row("report.book.payable", P({u"报表中心", u"收付款帐簿", u"应付款帐簿"})).open(W::Payables, "0534", R::Find),
        Row("report.chart.sale", P({u"报表中心", u"图形分析", u"销售图"})).open(W::SaleChart),
        Row("report.chart.goods", P({u"报表中心", u"图形分析", u"商品销售图"})).open(W::ProductSaleChart),
        Row("report.saletotal", P({u"报表中心", u"销售累计明细表"})).open(W::SaleTotal, "0516", R::Find),
        // 窗口
        Row("window.cascade", P({u"窗口", u"叠层"})).windowMenu(),
        Row("window.tileh", P({u"窗口", u"水平"})).windowMenu(),
        Row("window.tilev", P({u"窗口", u"垂直"})).windowMenu(),
        Row("window.close", P({u"窗口", u"关闭"})).windowMenu(),
        // 关于我们
        Row("about", P({u"关于我们", u"关于我们"})).open(W::About).modal(),
    };
    return rows;
}

} // namespace

// Maps the right to the name of its permission column; Right::None gives an empty string.
QString Command::column() const
{
    switch (right) {
    case Right::Add: return QStringLiteral("Pow_Add");
    case Right::Modify: return QStringLiteral("Pow_Modi");
    case Right::Delete: return QStringLiteral("Pow_Dele");
    case Right::Find: return QStringLiteral("Pow_Find");
    case Right::None: break;
    }
    return {};
}

const QStringList &menuTitles()
{
    // Built once, on the first call; each row's first path element uses these same captions.
    static const QStringList titles = P({u"系统管理", u"基本资料", u"采购管理", u"销售管理", u"仓库管理",
                                         u"报表中心", u"窗口", u"关于我们"});
    return titles;
}

const QList<Command> &table()
{
    // A function-local static, built on first use and never changed afterwards, so pointers from
    // find and findByPath stay valid for the program's life.
    static const QList<Command> rows = build();
    return rows;
}

const Command *find(const QString &id)
{
    // Built on the first find call from the finished table. QHash::insert replaces, so a repeated
    // id maps to its last row.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (int i = 0; i < table().size(); ++i) h.insert(table()[i].id, i);
        return h;
    }();
    const auto it = index.constFind(id);
    // A pointer into the static table, or nullptr for an id with no row.
    return it == index.constEnd() ? nullptr : &table()[*it];
}

const Command *findByPath(const QStringList &path)
{
    // A linear scan comparing whole paths caption by caption, so every level must match exactly;
    // the first match wins.
    for (const Command &c : table())
        if (c.path == path) return &c;
    return nullptr;
}

// A Window command is available only when its factory is registered; NoCommand, Exit and
// WindowMenu rows always report false. Example: "report.stock.onhand" runs "ware.onhand", so it is
// available exactly when the factory for W::StockOnHand is registered.
bool isAvailable(const Command &c)
{
    if (c.kind == Kind::Run) {
        const Command *target = find(c.runs);
        // The target must exist and must not be the command itself before the check recurses into
        // it.
        return target && target != &c && isAvailable(*target);
    }
    return c.kind == Kind::Window && hasWindowFactory(c.window);
}

FlagState FlagState::current()
{
    const Session &s = session();
    // Snapshot of the three session flags, in the order FlagState declares them.
    return {s.IsReturnBill, s.IsCashSale, s.IsReceipt};
}

void FlagState::apply() const
{
    Session &s = session();
    // Writes all three flags back, unlike applyFlags; this full write is what restoring after a
    // bill editor needs.
    s.IsReturnBill = returnBill;
    s.IsCashSale = cashSale;
    s.IsReceipt = receipt;
}

void applyFlags(const Command &c)
{
    Session &s = session();
    // Example: "sale.cash.new" sets IsReturnBill false and IsCashSale true, and leaves IsReceipt
    // as it was.
    if (c.returnBill) s.IsReturnBill = *c.returnBill;
    if (c.cashSale) s.IsCashSale = *c.cashSale;
    if (c.receipt) s.IsReceipt = *c.receipt;
}

} // namespace Commands

namespace {
QHash<QString, WindowFactory> &factories()
{
    // A function-local static, so factories registered from other files during start-up find the
    // hash already constructed.
    static QHash<QString, WindowFactory> f;
    return f;
}
}

void registerWindowFactory(const QString &id, WindowFactory factory)
{
    // An empty factory removes the id, which also makes hasWindowFactory false for it; a non-empty
    // one replaces any earlier factory under the same id.
    if (factory) factories().insert(id, std::move(factory));
    else factories().remove(id);
}

// Same effect as registering an empty factory.
void unregisterWindowFactory(const QString &id) { factories().remove(id); }

// isAvailable relies on this, so a command turns enabled once its window's factory is registered.
bool hasWindowFactory(const QString &id) { return factories().contains(id); }

QWidget *createWindow(const QString &id, const WindowRequest &request)
{
    const auto it = factories().constFind(id);
    // An unknown id gives nullptr; otherwise the result is the factory's own, which may also be
    // nullptr.
    if (it == factories().constEnd()) return nullptr;
    return (*it)(request);
}
