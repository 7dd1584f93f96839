#include "reportsql.h"
#include "dataprocedures.h"
#include "db.h"
#include "money.h"
#include <QSqlRecord>

namespace ReportSql {

namespace {

QDate dayOf(const Procedures::Params &params, const QString &name)
{
    const QVariant v = procParam(params, name);
    QDate d;
    if (v.metaType().id() == QMetaType::QDate) d = v.toDate();
    else if (v.metaType().id() == QMetaType::QDateTime) d = v.toDateTime().date();
    else {
        const QString s = v.toString().trimmed();
        d = QDate::fromString(s.left(10), Qt::ISODate);
    }
    if (!d.isValid()) throw DbError(name + QStringLiteral(" 不是有效日期"));
    return d;
}

} // namespace

Period period(const Procedures::Params &params)
{
    const QDate b = dayOf(params, QStringLiteral("@bDate"));
    const QDate e = dayOf(params, QStringLiteral("@eDate"));
    return {b.startOfDay(), e.addDays(1).startOfDay()};
}

QString key(const Procedures::Params &params, const QString &name)
{
    const QString s = procParam(params, name).toString().trimmed();
    return s.isEmpty() ? All : s;
}

QString counted(const QSqlDatabase &db, const QString &alias)
{
    return QStringLiteral("%1.ConfTag = %2 AND COALESCE(%1.CancTag, %3) = %3")
        .arg(alias, Dialect::flagLiteral(db, true), Dialect::flagLiteral(db, false));
}

QString signedQty(const QSqlDatabase &db)
{
    return QStringLiteral("(CASE WHEN m.RetuTag = %1 THEN -d.Quantity ELSE d.Quantity END)")
        .arg(Dialect::flagLiteral(db, true));
}

ProcResult resultOf(QSqlQuery &q, const QStringList &moneyColumns)
{
    ProcResult r;
    const QSqlRecord rec = q.record();
    QList<bool> isMoney;
    for (int i = 0; i < rec.count(); ++i) {
        r.columns << rec.fieldName(i);
        isMoney << moneyColumns.contains(rec.fieldName(i), Qt::CaseInsensitive);
    }
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < rec.count(); ++i) {
            const QVariant v = q.value(i);
            row << (isMoney[i] && !v.isNull() ? QVariant(moneyOf(v).toString()) : v);
        }
        r.rows << row;
    }
    return r;
}

} // namespace ReportSql
