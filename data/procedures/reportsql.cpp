#include "reportsql.h"
#include "dataprocedures.h"
#include "db.h"
#include "money.h"
#include <QRegularExpression>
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

// PostgreSQL folds unquoted column names to lower case; give them back as the statement writes them so that
// both backends name their columns alike.
QString spelledAsWritten(const QString &name, const QString &sql)
{
    if (name != name.toLower()) return name;
    const QRegularExpression as(QStringLiteral("\\bAS\\s+(%1)\\b").arg(QRegularExpression::escape(name)),
                                QRegularExpression::CaseInsensitiveOption);
    // The last alias: the outer select of a statement that starts with its sub-selects.
    QString found;
    for (auto it = as.globalMatch(sql); it.hasNext();) found = it.next().captured(1);
    if (!found.isEmpty()) return found;
    const QRegularExpression column(QStringLiteral("\\.(%1)\\b").arg(QRegularExpression::escape(name)),
                                    QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch c = column.match(sql);
    return c.hasMatch() ? c.captured(1) : name;
}

} // namespace

Period period(const Procedures::Params &params)
{
    const QDate b = dayOf(params, QStringLiteral("@bDate"));
    const QDate e = dayOf(params, QStringLiteral("@eDate"));
    return {b.startOfDay(), e.addDays(1).startOfDay()};
}

QVariantList bound(const Period &p)
{
    return {Dialect::dateTime(p.begin), Dialect::dateTime(p.endExclusive)};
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

QString once(const QSqlDatabase &db, const QString &expr)
{
    return backendOf(db) == Backend::Postgres ? QStringLiteral("once(%1)").arg(expr) : expr;
}

ProcResult resultOf(QSqlQuery &q, const QStringList &moneyColumns)
{
    ProcResult r;
    const QSqlRecord rec = q.record();
    QList<bool> isMoney;
    for (int i = 0; i < rec.count(); ++i) {
        r.columns << spelledAsWritten(rec.fieldName(i), q.lastQuery());
        isMoney << moneyColumns.contains(rec.fieldName(i), Qt::CaseInsensitive);
    }
    // Room for every row and column up front: a report of a year's lines has hundreds of thousands of rows.
    if (q.size() > 0) r.rows.reserve(q.size());
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) {
            const QVariant v = q.value(i);
            row << (isMoney[i] && !v.isNull() ? QVariant(moneyOf(v).toString()) : v);
        }
        r.rows << row;
    }
    return r;
}

void appendDifference(ProcResult &r, const QString &name, const QString &minuend, const QString &subtrahend)
{
    // PostgreSQL hands back unquoted names in lower case.
    const auto indexOf = [&r](const QString &c) {
        for (qsizetype i = 0; i < r.columns.size(); ++i)
            if (r.columns[i].compare(c, Qt::CaseInsensitive) == 0) return i;
        return qsizetype(-1);
    };
    const qsizetype a = indexOf(minuend), b = indexOf(subtrahend);
    if (a < 0 || b < 0) throw DbError(QStringLiteral("no column ") + (a < 0 ? minuend : subtrahend));
    r.columns << name;
    for (QVariantList &row : r.rows) row << (moneyOf(row[a]) - moneyOf(row[b])).toString();
}

} // namespace ReportSql
