#pragma once
// The receivable and payable ledger (PayMentDetail, PayBalance): open bills of a party, its unsettled
// balance (GetNotBal) and the settled amounts a receipt or payment shows. Each is one set-based statement.
#include "procedures.h"
#include "money.h"
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace Ledger {

// The bill's own receivable or payable row: the one that no receipt or payment wrote.
inline const QString OwnRowCondition = QStringLiteral("COALESCE(RTRIM(PayId), '') = ''");
// Any party.
inline const QString AllParties = QStringLiteral("*ALL");

struct OpenBill {
    QString billId;
    QDateTime payDate;
    QString relaId;
    Money totAmt;   // the bill's total (negative for returns)
    Money paid;     // everything allocated against it, posted or not
};

// Bills of a party (or of every party for "*ALL") whose total exceeds what was allocated against them,
// and returns (negative totals) not yet fully offset; by date and bill.
QList<OpenBill> openBills(const QSqlDatabase &db, const QString &relaId);

// GetNotBal: the unsettled balance a party may still use, the sum of its PayBalance rows.
Money notBalanced(const QSqlDatabase &db, const QString &relaId);

// 已结算金额 per bill: allocations of posted receipts or payments numbered before payId.
QHash<QString, Money> settledBefore(const QSqlDatabase &db, const QStringList &billIds, const QString &payId);

// What is still open on each bill now: its own total less the allocations of every other receipt or
// payment (posted or not). Bills without an own row are missing from the answer.
QHash<QString, Money> openExcept(const QSqlDatabase &db, const QStringList &billIds, const QString &payId);

// Ledger rows (own and allocations) of a bill.
int rowsOfBill(const QSqlDatabase &db, const QString &billId);

ProcResult GetNotBal(const QSqlDatabase &db, const Procedures::Params &params);
ProcResult GetOpenBills(const QSqlDatabase &db, const Procedures::Params &params);

} // namespace Ledger
