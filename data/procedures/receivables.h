#pragma once
// Receivables of customers and payables of suppliers over a period. A partner owes the discounted amount of
// its posted, unvoided sales bills (returns negative; purchases: their amount) and pays by posted, unvoided
// receipts (payments to suppliers); opening + owed − received = closing, each figure exact.
#include "procedures.h"
#include "money.h"
#include "reportsql.h"
#include <QList>

namespace Receivables {

enum class Side { Customers, Suppliers };

struct Balance {
    QString relaId;
    QString name;
    Money opening;
    Money owed;       // in the period
    Money received;   // in the period
    Money closing() const { return opening + owed - received; }
};

// One row per partner (or the one partner; "*ALL" for all) with any bill or payment up to the period's end.
QList<Balance> balances(const QSqlDatabase &db, Side side, const ReportSql::Period &period, const QString &relaId);

// One bill or payment of a partner: what it adds to the balance (owed) or takes off (paid).
struct Entry {
    QString relaId;
    QVariant confDate;
    QString billId;
    QString billNo;
    QString kind;      // YwName, the bill kind name
    QString remark;
    Money owed;
    Money paid;
};

// The entries of the period of one partner ("*ALL" for all), by date and number.
QList<Entry> entries(const QSqlDatabase &db, Side side, const ReportSql::Period &period, const QString &relaId);

// What the partner (or all partners for "*ALL") owed before `begin`, reading only what lies before it: the sum of
// the balances' openings.
Money opening(const QSqlDatabase &db, Side side, const QDateTime &begin, const QString &relaId);

// TotaPay1: the receivable (@Tag true) or payable (@Tag false) book.
ProcResult TotaPay1(const QSqlDatabase &db, const Procedures::Params &params);
// TotaPay: opening, change in the period, closing.
ProcResult TotaPay(const QSqlDatabase &db, const Procedures::Params &params);
// TotaPay_Ysd / TotaPay_d: the bills and payments of one partner in the period with the running balance from
// @eNsAmt / @eNfAmt (the partner's own opening balance when that is not given).
ProcResult TotaPay_Ysd(const QSqlDatabase &db, const Procedures::Params &params);
ProcResult TotaPay_d(const QSqlDatabase &db, const Procedures::Params &params);

// Journals of the period: every posted sale, purchase, receipt and payment (DateStream), those of customers
// (CustStream) or of suppliers (SuppStream) for @RelaId ("*ALL" for all): YwName, BillId, ConfDate, RelaName,
// Amt, Remark, Cs; by date.
ProcResult DateStream(const QSqlDatabase &db, const Procedures::Params &params);
ProcResult CustStream(const QSqlDatabase &db, const Procedures::Params &params);
ProcResult SuppStream(const QSqlDatabase &db, const Procedures::Params &params);

} // namespace Receivables

// Moved as bytes when a list of a year's entries grows.
Q_DECLARE_TYPEINFO(Receivables::Entry, Q_RELOCATABLE_TYPE);
