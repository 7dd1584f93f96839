/*
 * Builds the receipt and payment list specs over PayMent from one builder, which varies the
 * captions, party table, party key and function id by the receipt flag. Each spec is kept in a
 * static. It also registers the single window factory that picks a side from the command, or else
 * from the session.
 */
#include "paylists.h"
#include "commandtable.h"
#include "paybill.h"
#include "session.h"

namespace PayLists {

namespace {
BillListSpec build(bool receipt)
{
    using K = BillListColumn::Kind;
    BillListSpec s;
    s.masterTable = QStringLiteral("PayMent");
    s.keyColumn = QStringLiteral("PayId");
    s.numberColumn = QStringLiteral("EditPayId");
    s.selectColumns = {QStringLiteral("PayId"),   QStringLiteral("EditPayId"), QStringLiteral("ReLaId"),
                       QStringLiteral("ConfDate"), QStringLiteral("ConfTag"),  QStringLiteral("CancTag"),
                       QStringLiteral("IOTag"),   QStringLiteral("Amount"),   QStringLiteral("CheckNO"),
                       QStringLiteral("Account"), QStringLiteral("MakeDate")};
    s.partyColumn = QStringLiteral("ReLaId");
    // ReLaId holds a customer id for receipts and a supplier id for payments. The name shown in
    // the party column comes from the matching table and name column.
    s.partyTable = receipt ? QStringLiteral("Customers") : QStringLiteral("Suppliers");
    s.partyKey = receipt ? QStringLiteral("CustId") : QStringLiteral("SuppId");
    s.partyNameColumn = receipt ? QStringLiteral("CustName") : QStringLiteral("SuppName");
    s.columns = {
        {receipt ? QStringLiteral("收款单") : QStringLiteral("付款单号"), QStringLiteral("EditPayId"), K::Text, {}},
        {QStringLiteral("制单日期"), QStringLiteral("MakeDate"), K::Date, {}},
        {receipt ? QStringLiteral("客户") : QStringLiteral("供应商"), BillListSpec::PartyNameField, K::Text, {}},
        {QStringLiteral("帐户"), QStringLiteral("Account"), K::Text, {}},
        {receipt ? QStringLiteral("收款金额") : QStringLiteral("付款金额"), QStringLiteral("Amount"), K::Text, {}},
        {QStringLiteral("记帐否"), QStringLiteral("ConfTag"), K::Flag, {}},
        {QStringLiteral("作废否"), QStringLiteral("CancTag"), K::Flag, {}},
        {QStringLiteral("记帐日期"), QStringLiteral("ConfDate"), K::Date, {}},
    };
    s.receipt = receipt;
    // Deleting removes the bill's allocation lines; it has no lines of its own in the ledger before posting.
    s.detailTable = QStringLiteral("PayMentDetail");
    s.detailKey = QStringLiteral("PayId");
    s.deletesReceivables = false;
    // These are the same function ids that PayBill::descriptor gives the receipt and payment
    // bills.
    s.functionId = receipt ? QStringLiteral("0305") : QStringLiteral("0204");
    s.caption = receipt ? QStringLiteral("收款单浏览") : QStringLiteral("付款单浏览");
    s.editorWindow = WindowIds::PayEdit;

    // The query dialog's warehouse fields are reused for the account, offered from the fixed
    // PayBill::accounts() list. Its maker fields are reused for the cheque number, typed in rather
    // than picked from employees.
    BillQuerySpec &q = s.query;
    q.caption = receipt ? QStringLiteral("收款单查询") : QStringLiteral("付款单查询");
    q.numberLabel = receipt ? QStringLiteral("收款单号") : QStringLiteral("付款单号");
    q.numberColumn = QStringLiteral("EditPayId");
    q.warehouseColumn = QStringLiteral("Account");
    q.warehouseLabel = receipt ? QStringLiteral("收款帐户") : QStringLiteral("付款帐户");
    q.warehouseChoices = PayBill::accounts();
    q.makerColumn = QStringLiteral("CheckNO");
    q.makerLabel = QStringLiteral("支票号");
    q.makerFromEmployees = false;
    return s;
}
} // namespace

const BillListSpec &listDef(bool receipt)
{
    // The first call, for either side, builds both specs; later calls return the same objects.
    static const BillListSpec receipts = build(true);
    static const BillListSpec payments = build(false);
    return receipt ? receipts : payments;
}

BillList *create(bool receipt, QWidget *parent)
{
    BillList *list = new BillList(listDef(receipt), {}, parent);
    list->setObjectName(QStringLiteral("TFrmPay"));
    return list;
}

} // namespace PayLists

void registerPayListWindows()
{
    registerWindowFactory(WindowIds::Payments, [](const WindowRequest &r) -> QWidget * {
        // The receipt list's command sets IsReturnBill, the payment list's clears it.
        const Commands::Command *c = Commands::find(r.commandId);
        // A command that carries a receipt flag decides the side. A command without one, or an id
        // with no command, falls back to session().IsReturnBill.
        const bool receipt = c && c->receipt ? *c->receipt : session().IsReturnBill;
        return PayLists::create(receipt);
    });
}
