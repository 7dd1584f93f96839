#pragma once
// Goods movement detail: the lines of posted, unvoided bills that brought goods into a warehouse (TotaStoc) or
// took them out (TotaOutDetail), one kind of movement at a time.
#include "procedures.h"
#include "reportsql.h"
#include <QStringList>

namespace MovementReports {

enum class Direction { In, Out };

// The kinds of movement in the order of the query dialog's list; the position is the kind number.
const QStringList &kindNames(Direction direction);

// Rows: ConfDate, EditId (bill number), YwName (kind), CSId (partner), SumQty, WareName, plus BillId, BillKind
// (the kind name the bill editor opens under), ProdId and ProdName; by date and bill number. The partner,
// product and warehouse filters take "*ALL" for all; a kind without a partner matches only "*ALL".
// Throws DbError for a kind number outside the list.
struct Filter {
    int kind = 0;
    QString wareName = ReportSql::All;
    QString prodId = ReportSql::All;
    QString partyId = ReportSql::All;
};
ProcResult movementLines(const QSqlDatabase &db, Direction direction, const ReportSql::Period &period,
                         const Filter &filter);

// @StocType, @bDate, @eDate, @WareName, @ProdId, @SuppId.
ProcResult TotaStoc(const QSqlDatabase &db, const Procedures::Params &params);
// @OutType, @bDate, @eDate, @WareName, @ProdId, @CustId.
ProcResult TotaOutDetail(const QSqlDatabase &db, const Procedures::Params &params);

} // namespace MovementReports
