/*
 * Builds the browse-list specs of the sales and purchase orders from the order descriptor and
 * registers the window factories that create those lists. Each spec is built once, on the first
 * call of listDef, and shared by every list created afterwards; the query part maps the order's
 * fields onto the labels and columns of BillQuerySpec.
 */
#include "orderlists.h"
#include "commandtable.h"

namespace OrderLists {

namespace {
BillListSpec build(OrderBill::Side side)
{
    using K = BillListColumn::Kind;
    const bool sale = side == OrderBill::Side::Sale;
    const BillDescriptor d = OrderBill::descriptor(side);
    BillListSpec s;
    s.masterTable = d.masterTable;
    s.keyColumn = d.keyColumn;
    s.numberColumn = d.numberColumn;
    s.selectColumns = {d.keyColumn,         d.numberColumn,           d.partyColumn,
                       QStringLiteral("MakeDate"), QStringLiteral("SaleName"), QStringLiteral("ConfDate"),
                       QStringLiteral("ConfTag"),  QStringLiteral("CancTag"),  QStringLiteral("Operater"),
                       QStringLiteral("Remark")};
    s.partyColumn = d.partyColumn;
    // Only the purchase side names a party table, so only its list can resolve PartyNameField to
    // SuppName; the sales list shows CustId as stored.
    if (!sale) {
        s.partyTable = QStringLiteral("Suppliers");
        s.partyKey = QStringLiteral("SuppId");
        s.partyNameColumn = QStringLiteral("SuppName");
    }
    s.columns = {
        {sale ? QStringLiteral("销售订单号") : QStringLiteral("采购订单号"), d.numberColumn, K::Text, {}},
        {QStringLiteral("制单日期"), QStringLiteral("MakeDate"), K::Date, {}},
        // The sales order list shows the customer id, the purchase order list the supplier's name.
        {sale ? QStringLiteral("客户") : QStringLiteral("供应商"), sale ? d.partyColumn : BillListSpec::PartyNameField,
         K::Text, {}},
        {sale ? QStringLiteral("业务员") : QStringLiteral("采购员"), QStringLiteral("SaleName"), K::Text, {}},
        {QStringLiteral("操作员"), QStringLiteral("Operater"), K::Text, {}},
        {QStringLiteral("记帐否"), QStringLiteral("ConfTag"), K::Flag, {}},
        {QStringLiteral("作废否"), QStringLiteral("CancTag"), K::Flag, {}},
        {QStringLiteral("备注"), QStringLiteral("Remark"), K::Text, {}},
    };
    s.countField = QStringLiteral("SaleName");
    s.detailTable = d.detailTable;
    s.detailKey = d.keyColumn;
    // Deleting an order from the list is set not to delete receivables.
    s.deletesReceivables = false;
    s.functionId = d.functionId;
    s.caption = sale ? QStringLiteral("销售订单浏览") : QStringLiteral("采购订单浏览");
    s.editorWindow = sale ? WindowIds::SaleOrderEdit : WindowIds::PurchaseOrderEdit;

    BillQuerySpec &q = s.query;
    q.caption = sale ? QStringLiteral("销售订单查询") : QStringLiteral("采购订单查询");
    q.numberLabel = sale ? QStringLiteral("订 单 号") : QStringLiteral("采购订单号");
    q.numberColumn = d.numberColumn;
    q.partyLabel = sale ? QStringLiteral("客户编号") : QStringLiteral("供应商编号");
    q.partyColumn = d.partyColumn;
    q.partyTable = sale ? QStringLiteral("Customers") : QStringLiteral("Suppliers");
    q.partyKey = d.partyColumn;
    q.partyCodeColumn = sale ? QStringLiteral("EditCustId") : QStringLiteral("EditSuppId");
    // The query's warehouse filter is pointed at SaleName, so it filters by salesman or buyer
    // under the label below.
    q.warehouseColumn = QStringLiteral("SaleName");
    q.warehouseLabel = sale ? QStringLiteral("业 务 员") : QStringLiteral("采购员");
    q.makerLabel = sale ? QStringLiteral("制 单 人") : QStringLiteral("制单人");
    return s;
}
} // namespace

const BillListSpec &listDef(OrderBill::Side side)
{
    // Both specs are built on the first call whatever the side asked for, and the returned
    // references stay valid after the call.
    static const BillListSpec sale = build(OrderBill::Side::Sale);
    static const BillListSpec purchase = build(OrderBill::Side::Purchase);
    return side == OrderBill::Side::Sale ? sale : purchase;
}

BillList *create(OrderBill::Side side, QWidget *parent)
{
    // With a parent the list is owned by it; the factories below pass none.
    BillList *list = new BillList(listDef(side), {}, parent);
    list->setObjectName(side == OrderBill::Side::Sale ? QStringLiteral("SaleOrderList")
                                                       : QStringLiteral("PurchaseOrderList"));
    return list;
}

} // namespace OrderLists

void registerOrderListWindows()
{
    // The window request is ignored: each request opens a new list of the same side.
    registerWindowFactory(WindowIds::SaleOrders,
                          [](const WindowRequest &) -> QWidget * { return OrderLists::create(OrderBill::Side::Sale); });
    registerWindowFactory(WindowIds::PurchaseOrders, [](const WindowRequest &) -> QWidget * {
        return OrderLists::create(OrderBill::Side::Purchase);
    });
}
