/*
 * Builds and takes back the ledger rows a bill owns by queuing inserts and deletes on the
 * document's SideRows; nothing here writes PayMentDetail or PayBalance directly. rowsAfterSave
 * counts the stored rows and adjusts them by what is already queued. removeOwnRows uses that count
 * to refuse a reversal, then drops pending inserts or queues deletes of stored rows. settlement
 * only reads, summarising the rows that carry a PayId.
 */
#include "billledger.h"
#include "db.h"
#include "procedures/ledger.h"
#include "tdm.h"
#include <algorithm>

namespace BillLedger {

namespace {
// Both conditions match the trimmed BillId, so a stored id with trailing spaces still matches; the
// balance condition also takes the tag given to removeOwnRows.
const QString kOwnBalance = Ledger::OwnRowCondition + QStringLiteral(" AND RTRIM(BillId) = ? AND RTRIM(Tag) = ?");
const QString kOwnRow = Ledger::OwnRowCondition + QStringLiteral(" AND RTRIM(BillId) = ?");

// True when any queued delete targets the table, whatever its condition; this keeps a repeated
// reversal from queuing a second delete.
bool deletePending(const SideRows &side, const QString &table)
{
    return std::any_of(side.deletes.begin(), side.deletes.end(),
                       [&](const SideRows::Delete &d) { return d.table == table; });
}
} // namespace

int rowsAfterSave(const BillDocument &doc)
{
    int stored = 0;
    int storedOwn = 0;
    // A bill not yet stored has no rows, so both counts stay 0.
    if (doc.openExisting()) {
        QSqlQuery q = runSql(dm().Cnn(),
                             QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CASE WHEN %1 THEN 1 ELSE 0 END), 0) "
                                            "FROM PayMentDetail WHERE RTRIM(BillId) = ?")
                                 .arg(Ledger::OwnRowCondition),
                             {doc.billId().trimmed()});
        if (q.next()) {
            stored = q.value(0).toInt();
            storedOwn = q.value(1).toInt();
        }
    }
    const SideRows &side = doc.sideRows();
    // Stored own rows are subtracted only if their delete is queued. For example, 3 stored rows
    // with 1 own row, a pending delete and no inserts give 3 - 1 + 0 = 2; a new bill with one
    // queued insert gives 0 - 0 + 1 = 1.
    return stored - (deletePending(side, PayMentDetail) ? storedOwn : 0) + side.pendingInserts(PayMentDetail);
}

QString settlement(const BillDocument &doc)
{
    // Only rows with a non-blank PayId are counted and summed; the bill's own row, posted without
    // PayId, is left out.
    QSqlQuery q = runSql(dm().Cnn(),
                         QStringLiteral("SELECT COUNT(*), %1 FROM PayMentDetail WHERE BillId = ? "
                                        "AND COALESCE(RTRIM(PayId), '') <> ''")
                             .arg(Dialect::sum(dm().Cnn(), QStringLiteral("PayAmt"))),
                         {doc.billId()});
    if (!q.next()) return {};
    // The result is the count, a '|' and the sum's text; a count of 2 gives "2|" followed by the
    // sum.
    return q.value(0).toString() + u'|' + moneyOf(q.value(1)).toString();
}

void addOwnRow(BillDocument &doc, const QString &partyColumn, Money total, bool markReturn)
{
    QVariantMap own{{QStringLiteral("BillId"), doc.billId()},
                    {QStringLiteral("PayDate"), doc.value(QStringLiteral("MakeDate"))},
                    {QStringLiteral("RelaId"), doc.text(partyColumn).trimmed()},
                    {QStringLiteral("TotAmt"), total.toString()}};
    // For a non-return bill the Retutag key is absent from the row, not false.
    if (markReturn) own.insert(QStringLiteral("Retutag"), true);
    doc.sideRows().inserts.append({PayMentDetail, own});
}

void addReturnBalance(BillDocument &doc, const QString &partyColumn, Money amt, const QString &tag)
{
    doc.sideRows().inserts.append({PayBalance,
                                   {{QStringLiteral("BillId"), doc.billId()},
                                    {QStringLiteral("Amt"), amt.toString()},
                                    {QStringLiteral("Tag"), tag},
                                    {QStringLiteral("RelaId"), doc.text(partyColumn).trimmed()}}});
}

QString removeOwnRows(BillDocument &doc, const QString &balanceTag)
{
    // An empty result means success; any other text is the refusal to show.
    if (rowsAfterSave(doc) >= 2) return ReversalRefused;
    SideRows &side = doc.sideRows();
    const QString id = doc.billId().trimmed();
    // Both tables' pending inserts are dropped together, because a posting queues them together.
    if (side.pendingInserts(PayMentDetail) > 0) {
        // Posted in this window and not saved yet: take the pending rows back.
        side.dropInserts(PayMentDetail);
        side.dropInserts(PayBalance);
    }
    if (doc.openExisting()) {
        // Stored rows go only at save, through the queued condition, and each table is queued at
        // most once.
        if (!deletePending(side, PayMentDetail)) side.deletes.append({PayMentDetail, kOwnRow, {id}});
        // Only a return bill has a PayBalance credit, matched by the tag as well as the bill id.
        if (doc.isReturnBill() && !deletePending(side, PayBalance))
            side.deletes.append({PayBalance, kOwnBalance, {id, balanceTag}});
    }
    return {};
}

} // namespace BillLedger
