/*
 * Builds the one specification of the purchase bill list, with its columns, supplier join, detail
 * table, captions and query dialog labels. It also registers the window that opens it. Each list
 * is created in purchase or return mode according to the session's flag at creation time. Both
 * modes share the spec; the return wording comes from the spec's second captions.
 */
#include "stocklists.h"
#include "commandtable.h"
#include "session.h"

namespace StockLists {

const BillListSpec &listDef()
{
    // A function-local static, built once on first use and shared by every list window.
    static const BillListSpec s = [] {
        using K = BillListColumn::Kind;
        BillListSpec s;
        s.masterTable = QStringLiteral("StockMaster");
        s.keyColumn = QStringLiteral("StocId");
        s.numberColumn = QStringLiteral("EditStocId");
        s.selectColumns = {QStringLiteral("StocId"),  QStringLiteral("EditStocId"), QStringLiteral("SuppId"),
                           QStringLiteral("MakeDate"), QStringLiteral("SaleMan"),   QStringLiteral("ConfDate"),
                           QStringLiteral("WareName"), QStringLiteral("ConfTag"),   QStringLiteral("CancTag"),
                           QStringLiteral("Operater"), QStringLiteral("Remark")};
        // The supplier name column is filled by joining SuppId to Suppliers.SuppName, as named by
        // the party fields.
        s.partyColumn = QStringLiteral("SuppId");
        s.partyTable = QStringLiteral("Suppliers");
        s.partyKey = QStringLiteral("SuppId");
        s.partyNameColumn = QStringLiteral("SuppName");
        // The fourth entry is a second caption, given only for the number and warehouse columns,
        // which carry return-bill wording.
        s.columns = {
            {QStringLiteral("采购单号"), QStringLiteral("EditStocId"), K::Text, QStringLiteral("采购退货单号")},
            {QStringLiteral("制单日期"), QStringLiteral("MakeDate"), K::Date, {}},
            {QStringLiteral("供应商"), BillListSpec::PartyNameField, K::Text, {}},
            {QStringLiteral("采购员"), QStringLiteral("SaleMan"), K::Text, {}},
            {QStringLiteral("操作员"), QStringLiteral("Operater"), K::Text, {}},
            {QStringLiteral("仓库"), QStringLiteral("WareName"), K::Text, QStringLiteral("退货仓库")},
            {QStringLiteral("记帐否"), QStringLiteral("ConfTag"), K::Flag, {}},
            {QStringLiteral("作废否"), QStringLiteral("CancTag"), K::Flag, {}},
            {QStringLiteral("备注"), QStringLiteral("Remark"), K::Text, {}},
        };
        s.countField = QStringLiteral("SaleMan");
        // With the return tag the list tells purchase bills from returns; the two function ids and
        // captions below give the mode's rights and titles.
        s.hasReturnTag = true;
        s.detailTable = QStringLiteral("StockDetail");
        s.detailKey = QStringLiteral("StocId");
        s.functionId = QStringLiteral("0202");
        s.returnFunctionId = QStringLiteral("0203");
        s.caption = QStringLiteral("采购单浏览");
        s.returnCaption = QStringLiteral("采购退货单浏览");
        s.editorWindow = WindowIds::PurchaseEdit;

        BillQuerySpec &q = s.query;
        q.caption = QStringLiteral("采购单查询");
        // The query dialog keeps the same title in both modes; only the number label changes.
        q.returnCaption = QStringLiteral("采购单查询");
        q.numberLabel = QStringLiteral("采购号");
        q.returnNumberLabel = QStringLiteral("退货单号");
        q.numberColumn = QStringLiteral("EditStocId");
        q.partyLabel = QStringLiteral("供应商编号");
        q.partyColumn = QStringLiteral("SuppId");
        q.partyTable = QStringLiteral("Suppliers");
        q.partyKey = QStringLiteral("SuppId");
        // The query dialog looks suppliers up by their shown code, EditSuppId, and joins on
        // SuppId.
        q.partyCodeColumn = QStringLiteral("EditSuppId");
        q.returnWarehouseLabel = QStringLiteral("退货仓库");
        q.makerLabel = QStringLiteral("制单人");
        return s;
    }();
    return s;
}

BillList *create(QWidget *parent)
{
    // The mode is read from session().IsReturnBill now, so a later change to the flag does not
    // affect an open list.
    BillList *list = new BillList(listDef(), {session().IsReturnBill, false}, parent);
    list->setObjectName(QStringLiteral("TFrmStock"));
    return list;
}

} // namespace StockLists

void registerStockListWindows()
{
    // The request's contents are ignored, and the list opens without a parent.
    registerWindowFactory(WindowIds::Purchases, [](const WindowRequest &) -> QWidget * { return StockLists::create(); });
}
