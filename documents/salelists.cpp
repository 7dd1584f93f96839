/*
 * Defines the browse list of sales bills over SaleMaster and SaleDetail and registers the window
 * that shows it. listDef builds the spec once, inside a function-local static, so every BillList
 * refers to the same instance. The spec sets the columns and captions for the normal, return and
 * cash modes, plus the spec of the query dialog. create takes the session's return and cash flags
 * at call time and passes them with the spec.
 */
#include "salelists.h"
#include "commandtable.h"
#include "session.h"

namespace SaleLists {

const BillListSpec &listDef()
{
    // The static is built on the first call only, with initialisation that is thread-safe by the
    // language's rules. The lambda's local `s` initialises it.
    static const BillListSpec s = [] {
        using K = BillListColumn::Kind;
        BillListSpec s;
        s.masterTable = QStringLiteral("SaleMaster");
        s.keyColumn = QStringLiteral("SaleId");
        s.numberColumn = QStringLiteral("EditSaleId");
        s.selectColumns = {QStringLiteral("SaleId"),  QStringLiteral("EditSaleId"), QStringLiteral("CustId"),
                           QStringLiteral("MakeDate"), QStringLiteral("SaleMan"),   QStringLiteral("ConfDate"),
                           QStringLiteral("WareName"), QStringLiteral("ConfTag"),   QStringLiteral("CancTag"),
                           QStringLiteral("Operater"), QStringLiteral("Remark")};
        s.partyColumn = QStringLiteral("CustId");
        s.partyTable = QStringLiteral("Customers");
        s.partyKey = QStringLiteral("CustId");
        s.partyNameColumn = QStringLiteral("CustName");
        // Only the number column carries a fourth value, 退货单号, beside its header 销售单号; the other
        // columns leave it empty.
        s.columns = {
            {QStringLiteral("销售单号"), QStringLiteral("EditSaleId"), K::Text, QStringLiteral("退货单号")},
            {QStringLiteral("制单日期"), QStringLiteral("MakeDate"), K::Date, {}},
            {QStringLiteral("客户"), BillListSpec::PartyNameField, K::Text, {}},
            {QStringLiteral("业务员"), QStringLiteral("SaleMan"), K::Text, {}},
            {QStringLiteral("操作员"), QStringLiteral("Operater"), K::Text, {}},
            {QStringLiteral("存放仓库"), QStringLiteral("WareName"), K::Text, {}},
            {QStringLiteral("记帐否"), QStringLiteral("ConfTag"), K::Flag, {}},
            {QStringLiteral("作废否"), QStringLiteral("CancTag"), K::Flag, {}},
            {QStringLiteral("备注"), QStringLiteral("Remark"), K::Text, {}},
        };
        s.countField = QStringLiteral("SaleMan");
        s.hasReturnTag = true;
        s.hasCashTag = true;
        s.detailTable = QStringLiteral("SaleDetail");
        s.detailKey = QStringLiteral("SaleId");
        s.functionId = QStringLiteral("0302");
        s.returnFunctionId = QStringLiteral("0304");
        s.caption = QStringLiteral("销售单浏览");
        s.returnCaption = QStringLiteral("销售退货单浏览");
        s.cashCaption = QStringLiteral("现款销售单浏览");
        s.editorWindow = WindowIds::SaleEdit;

        // The query dialog's settings are written in place through a reference into s.query, so
        // they live as long as the list spec.
        BillQuerySpec &q = s.query;
        q.caption = QStringLiteral("销售单查询");
        q.returnCaption = QStringLiteral("销售退货单查询");
        q.numberLabel = QStringLiteral("销售单号");
        q.returnNumberLabel = QStringLiteral("退货单号");
        q.numberColumn = QStringLiteral("EditSaleId");
        q.partyLabel = QStringLiteral("客户编号");
        q.partyColumn = QStringLiteral("CustId");
        q.partyTable = QStringLiteral("Customers");
        q.partyKey = QStringLiteral("CustId");
        q.partyCodeColumn = QStringLiteral("EditCustId");
        return s;
    }();
    return s;
}

BillList *create(QWidget *parent)
{
    const Session &s = session();
    return new BillList(listDef(), {s.IsReturnBill, s.IsCashSale}, parent);
}

} // namespace SaleLists

void registerSaleListWindows()
{
    // The factory ignores the WindowRequest and creates the list without a parent, in the mode of
    // the session flags at that moment.
    registerWindowFactory(WindowIds::Sales, [](const WindowRequest &) -> QWidget * { return SaleLists::create(); });
}
