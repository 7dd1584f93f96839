/*
 * Implements the receipt and payment bills over PayMent and PayMentDetail. The descriptor fixes
 * the tables, header fields and allocation columns, and Rules does the allocation arithmetic.
 * loadParty fills the lines with the party's open bills, and refreshSettled caches what is already
 * settled on them in m_settled. settled, open, allocated and updateTotals then derive the shown
 * amounts from that cache and the lines, so the cache must be refreshed whenever the lines change.
 * On save, checkBill and checkStored refuse bad allocations, and addPostingRows and
 * removePostingRows queue or withdraw the bill's PayBalance row.
 */
#include "paybill.h"
#include "billfields.h"
#include "db.h"
#include "procedures/ledger.h"
#include "tdm.h"
#include <algorithm>

namespace PayBill {

using billfields::kPayBalance;

namespace {
// The delete condition for this bill's own PayBalance rows, bound to the trimmed bill id.
const QString kOwnBalance = QStringLiteral("RTRIM(PayId) = ?");

Money lineMoney(const BillDocument &doc, int line, const QString &field)
{
    return Money::fromVariant(doc.lineValue(line, field));
}

// Whether an allocation goes beyond what is open, in the direction of the bill's sign (returns are negative).
bool beyond(Money amount, Money open)
{
    // With open 100, an amount of 150 is beyond and 100 is not. With open −100, an amount of −150
    // is beyond and −50 is not. A zero open counts as non-negative, so any positive amount is
    // beyond it.
    return open.isNegative() ? amount < open : amount > open;
}
} // namespace

const QStringList &accounts()
{
    static const QStringList a = {QStringLiteral("现金帐目"), QStringLiteral("工商银行"), QStringLiteral("建设银行"),
                                  QStringLiteral("中信银行"), QStringLiteral("交通银行")};
    return a;
}

QStringList payTypes(bool receipt)
{
    return receipt ? QStringList{QStringLiteral("应收收款"), QStringLiteral("预收收款")}
                   : QStringList{QStringLiteral("应付付款"), QStringLiteral("预付付款")};
}

QString payTagFor(const QString &type, bool receipt)
{
    // Only the first type of the side counts as ordinary, and any other text gets the advance tag.
    // For example, the receipt type "预收收款" gives "13" and the payment type "应付付款" gives "21".
    const bool ordinary = type.trimmed() == payTypes(receipt).first();
    if (receipt) return ordinary ? QStringLiteral("11") : QStringLiteral("13");
    return ordinary ? QStringLiteral("21") : QStringLiteral("23");
}

bool isAdvance(const QString &type)
{
    return type.contains(u'预');
}

BillDescriptor descriptor(bool receipt)
{
    using C = BillLineColumn;
    BillDescriptor d;
    d.masterTable = QStringLiteral("PayMent");
    d.detailTable = QStringLiteral("PayMentDetail");
    d.keyColumn = QStringLiteral("PayId");
    d.numberColumn = QStringLiteral("EditPayId");
    // Normal and return kinds are the same letter, so only I (receipts) and O (payments) tell the
    // bills apart.
    d.normalKind = d.returnKind = receipt ? QStringLiteral("I") : QStringLiteral("O");
    d.functionId = receipt ? QStringLiteral("0305") : QStringLiteral("0204");
    d.partyColumn = ReLaId;
    d.partyMessage = receipt ? QStringLiteral("客户不能为空！") : QStringLiteral("供应商不能为空！");
    d.startsWithLine = false;
    d.headerFields = {QStringLiteral("EditPayId"), QStringLiteral("MakeDate"), QStringLiteral("Account"),
                      QStringLiteral("Operater"), Amount, QStringLiteral("CheckNO"), ReLaId, PayType,
                      QStringLiteral("Remark")};
    // 本次结算 is the only column that is not calculated. Every other column is produced by
    // Rules::calculated from the line and the m_settled cache.
    d.lineColumns = {
        C{.caption = receipt ? QStringLiteral("销售单号") : QStringLiteral("收货单号"), .field = BillId,
          .calculated = true},
        C{.caption = receipt ? QStringLiteral("收款期限") : QStringLiteral("收货日期"), .field = PayDate,
          .calculated = true},
        C{.caption = QStringLiteral("总金额"), .field = TotAmt, .calculated = true, .footerSum = true,
          .format = QStringLiteral("0.00")},
        C{.caption = QStringLiteral("已结算金额"), .field = YAmt, .calculated = true, .footerSum = true,
          .format = QStringLiteral("0.00")},
        C{.caption = QStringLiteral("未结算金额"), .field = NAmt, .calculated = true, .footerSum = true,
          .format = QStringLiteral("0.00")},
        C{.caption = QStringLiteral("本次结算"), .field = PayAmt, .footerSum = true, .format = QStringLiteral("0.00")},
        C{.caption = QStringLiteral("结算否"), .field = BPay, .calculated = true},
    };
    return d;
}

// ---- Rules ----

void Rules::loadParty(BillDocument &doc, const QString &relaId)
{
    const QString party = relaId.trimmed();
    while (doc.lineCount() > 0) doc.removeLine(doc.lineCount() - 1);
    const QSqlDatabase db = dm().Cnn();
    // An empty party or an advance type leaves the bill with no lines. NoBaAmt is still read and
    // the totals are still recomputed.
    if (!party.isEmpty() && !isAdvance(doc.text(PayType))) {
        for (const Ledger::OpenBill &b : Ledger::openBills(db, party)) {
            const int line = doc.appendLine();
            // Each line carries this bill's id and the party, so it belongs to this bill when
            // stored.
            doc.setLineValue(line, QStringLiteral("PayId"), doc.billId());
            doc.setLineValue(line, BillId, b.billId);
            doc.setLineValue(line, QStringLiteral("RelaId"), party);
            doc.setLineValue(line, PayDate, b.payDate);
            doc.setLineValue(line, TotAmt, b.totAmt.toString());
        }
    }
    // This runs after the lines are in place because refreshSettled takes its ids from the lines.
    refreshSettled(doc);
    doc.setValue(NoBaAmt, Ledger::notBalanced(db, party).toString());
    updateTotals(doc);
}

void Rules::refreshSettled(const BillDocument &doc)
{
    QStringList ids;
    for (int i = 0; i < doc.lineCount(); ++i) ids << doc.lineValue(i, BillId).toString();
    // The cache is replaced, not merged, so bills no longer on the lines drop out of it.
    m_settled = Ledger::settledBefore(dm().Cnn(), ids, doc.billId());
}

Money Rules::settled(const BillDocument &doc, int line) const
{
    // Keys are trimmed bill ids. A bill missing from the cache counts as Money(), the zero the
    // other methods compare against.
    return m_settled.value(doc.lineValue(line, BillId).toString().trimmed());
}

Money Rules::open(const BillDocument &doc, int line) const
{
    // For example, TotAmt 500 with 200 already settled gives an open amount of 300.
    return lineMoney(doc, line, TotAmt) - settled(doc, line);
}

Money Rules::allocated(const BillDocument &doc) const
{
    Money s;
    for (int i = 0; i < doc.lineCount(); ++i) s += lineMoney(doc, i, PayAmt);
    return s;
}

void Rules::updateTotals(BillDocument &doc) const
{
    Money total = Money::fromVariant(doc.value(Amount));
    // Example: Amount 1000, BalaTag set, NoBaAmt 200 and 900 allocated gives TotBaAmt 1200 and
    // SuBaAmt 300. With BalaTag clear, the same bill gives TotBaAmt 1000 and SuBaAmt 100.
    if (doc.flag(BalaTag)) total += Money::fromVariant(doc.value(NoBaAmt));
    doc.setValue(TotBaAmt, total.toString());
    doc.setValue(SuBaAmt, (total - allocated(doc)).toString());
}

bool Rules::setAllocation(BillDocument &doc, int line, Money amount) const
{
    const Money openAmt = open(doc, line);
    // With 300 open, an amount of 350 stores 300 and returns false, while 250 stores 250 and
    // returns true. The totals are recomputed in both cases.
    const bool ok = !beyond(amount, openAmt);
    doc.setLineValue(line, PayAmt, (ok ? amount : openAmt).toString());
    updateTotals(doc);
    return ok;
}

void Rules::toggleAllocation(BillDocument &doc, int line) const
{
    const Money now = lineMoney(doc, line, PayAmt);
    // Only a positive allocation is cleared; a zero or negative one is refilled. Refilling with
    // open 300 gives 300 when Amount is 1000 or 0, and gives 200 when Amount is 200.
    if (now > Money()) {
        doc.setLineValue(line, PayAmt, Money().toString());
    } else {
        const Money amount = Money::fromVariant(doc.value(Amount));
        const Money openAmt = open(doc, line);
        doc.setLineValue(line, PayAmt, (!amount.isZero() && amount <= openAmt ? amount : openAmt).toString());
    }
    updateTotals(doc);
}

void Rules::initMaster(BillDocument &doc)
{
    doc.setValue(QStringLiteral("IOTag"), m_receipt);
    doc.setValue(QStringLiteral("Account"), accounts().first());
    doc.setValue(PayType, payTypes(m_receipt).first());
    doc.setValue(PayTag, payTagFor(payTypes(m_receipt).first(), m_receipt));
    doc.setValue(BalaTag, false);
    // A new bill starts with no settled amounts cached from an earlier one.
    m_settled.clear();
}

QString Rules::checkBill(const BillDocument &doc, QString *column)
{
    const Money amount = Money::fromVariant(doc.value(Amount));
    const Money sum = allocated(doc);
    const bool advance = isAdvance(doc.text(PayType));
    *column = Amount;
    // The order decides the message. Amount 0 with 100 allocated gives AmountZero. Amount 500 with
    // 300 allocated gives AmountAboveAllocated. An ordinary type with nothing allocated gives
    // NothingAllocated. Amount 300 with 500 allocated gives AmountBelowAllocated. An advance with
    // nothing allocated passes.
    if (amount <= Money() && sum > Money()) return AmountZero;
    if (amount > sum && !(sum.isZero() && advance)) return AmountAboveAllocated;
    if (sum.isZero() && !advance) {
        *column = PayType;
        return NothingAllocated;
    }
    if (amount < sum) return AmountBelowAllocated;
    // An empty message and a cleared column mean the bill is accepted.
    column->clear();
    return {};
}

QString Rules::checkStored(const BillDocument &doc, const QSqlDatabase &db)
{
    QStringList ids;
    for (int i = 0; i < doc.lineCount(); ++i)
        if (!lineMoney(doc, i, PayAmt).isZero()) ids << doc.lineValue(i, BillId).toString().trimmed();
    if (ids.isEmpty()) return {};
    if (backendOf(db) == Backend::Postgres) {
        // The settled bills stay locked until this save ends: another receipt of the same bill, or its reversal
        // (which locks its bill as well), waits, and what is read next counts what it did.
        QStringList marks;
        QVariantList params;
        QStringList sorted = ids;
        // Because every save takes its locks in this order, two saves over overlapping bills
        // cannot each hold a lock the other waits for.
        sorted.sort();   // one order for every station
        for (const QString &id : std::as_const(sorted)) {
            marks << QStringLiteral("?");
            params << id;
        }
        static const QList<QPair<QString, QString>> billTables = {
            {QStringLiteral("SaleMaster"), QStringLiteral("SaleId")}, {QStringLiteral("StockMaster"), QStringLiteral("StocId")},
            {QStringLiteral("Adjunct_M"), QStringLiteral("SaleId")}, {QStringLiteral("QualCh_M"), QStringLiteral("SaleId")}};
        // Each of the four bill tables is queried with the whole id list, so a bill is locked in
        // whichever table holds it; ids absent from a table lock nothing there.
        for (const auto &[table, key] : billTables)
            runSql(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 IN (%3) FOR UPDATE").arg(table, key, marks.join(u',')),
                   params);
    }
    // What other receipts or payments left open on each bill, read inside the save's transaction.
    const QHash<QString, Money> openNow = Ledger::openExcept(db, ids, doc.billId());
    for (int i = 0; i < doc.lineCount(); ++i) {
        const Money pay = lineMoney(doc, i, PayAmt);
        if (pay.isZero()) continue;
        // A bill without its own row (reversed meanwhile) has nothing open, whichever the sign of the amount.
        const auto open = openNow.constFind(doc.lineValue(i, BillId).toString().trimmed());
        // The first line whose allocation is beyond what is open now refuses the whole save. For
        // example, open 300 refuses 350 and accepts 300.
        if (open == openNow.constEnd() || beyond(pay, *open)) return AllocationAboveOpen;
    }
    return {};
}

void Rules::addPostingRows(BillDocument &doc)
{
    const Money amount = Money::fromVariant(doc.value(Amount));
    const bool advance = isAdvance(doc.text(PayType));
    QString tag;
    if (advance) tag = m_receipt ? QStringLiteral("YS") : QStringLiteral("YF");
    else tag = m_receipt ? QStringLiteral("SJ") : QStringLiteral("FJ");
    // Amt is the whole amount for an advance; otherwise it is what the allocations leave over, so
    // Amount 1000 with 800 allocated posts 200. The tag is YS or YF for advances and SJ or FJ
    // otherwise, each pair split by receipt or payment.
    doc.sideRows().inserts.append({kPayBalance,
                                   {{QStringLiteral("PayId"), doc.billId()},
                                    {QStringLiteral("RelaId"), doc.text(ReLaId).trimmed()},
                                    {QStringLiteral("Amt"), (advance ? amount : amount - allocated(doc)).toString()},
                                    {QStringLiteral("Tag"), tag}}});
}

QString Rules::removePostingRows(BillDocument &doc)
{
    SideRows &side = doc.sideRows();
    // A PayBalance insert still queued in this save is simply dropped. Otherwise, for a bill
    // already stored, one delete of its own PayBalance rows is queued, unless a PayBalance delete
    // is already queued, so repeated calls add no duplicates.
    if (side.dropInserts(kPayBalance) > 0) return {};
    const bool pending = std::any_of(side.deletes.begin(), side.deletes.end(),
                                     [](const SideRows::Delete &d) { return d.table == kPayBalance; });
    if (doc.openExisting() && !pending) side.deletes.append({kPayBalance, kOwnBalance, {doc.billId().trimmed()}});
    return {};
}

QVariant Rules::calculated(const BillDocument &doc, int line, const QString &field) const
{
    // Returns display text: the trimmed id, the date as yyyy-MM-dd or empty, money as text, and √
    // when the line has an allocation. Any other field gives an invalid QVariant.
    if (field == BillId) return doc.lineValue(line, BillId).toString().trimmed();
    if (field == PayDate) {
        const QVariant v = doc.lineValue(line, PayDate);
        return v.isNull() || !v.isValid() ? QString() : dateOf(v).toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (field == TotAmt) return lineMoney(doc, line, TotAmt).toString();
    if (field == YAmt) return settled(doc, line).toString();
    if (field == NAmt) return open(doc, line).toString();
    if (field == BPay) return lineMoney(doc, line, PayAmt).isZero() ? QString() : QStringLiteral("√");
    return {};
}

} // namespace PayBill
