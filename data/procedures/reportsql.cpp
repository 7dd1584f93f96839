#include "reportsql.h"
#include "dataprocedures.h"
#include "db.h"
#include "money.h"
#include "rowreader.h"
#include <QRegularExpression>
#include <QSqlRecord>
#include <optional>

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

// The units of text that Money's exact text gives back unchanged: [-]digits.dddd without a leading zero (but
// "0.dddd"), not "-0.0000", at most 14 whole digits. PostgreSQL hands a numeric(19,4) column back so. nullopt for
// any other text.
std::optional<std::int64_t> exactMoneyUnits(const QString &s)
{
    const qsizetype n = s.size();
    const qsizetype i = n > 0 && s[0] == u'-' ? 1 : 0;
    const qsizetype whole = n - 5 - i;
    if (whole < 1 || whole > 14 || s[n - 5] != u'.') return std::nullopt;
    if (whole > 1 && s[i] == u'0') return std::nullopt;
    std::int64_t units = 0;
    for (qsizetype k = i; k < n; ++k) {
        if (k == n - 5) continue;
        const char16_t c = s[k].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        units = units * 10 + (c - u'0');
    }
    if (i == 0) return units;
    if (units == 0) return std::nullopt;
    return -units;
}

// A money value as exact text: PostgreSQL's text of a numeric(19,4) is kept as it is.
QVariant moneyText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString && exactMoneyUnits(*static_cast<const QString *>(v.constData()))) return v;
    return moneyOf(v).toString();
}

// moneyOf, read straight from exact money text.
Money moneyFrom(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString)
        if (const auto units = exactMoneyUnits(*static_cast<const QString *>(v.constData()))) return Money::fromUnits(*units);
    return moneyOf(v);
}

// x rounded to money (four places), half to even, exactly, on PostgreSQL.
QString rounded(const QString &x)
{
    // round() takes a tie away from zero; half to even differs only on a tie whose fourth place is even, that is
    // x ≡ ±0.00005 modulo 0.0002 (mod keeps the dividend's sign), and takes it back towards zero. Exact at any scale.
    return QStringLiteral("CAST(round(%1, 4) - CASE mod(%1, 0.0002) WHEN 0.00005 THEN 0.0001 WHEN -0.00005 THEN -0.0001 "
                          "ELSE 0 END AS numeric(19,4))")
        .arg(x);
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

int firstRows(const Procedures::Params &params)
{
    bool ok = false;
    const int n = procParam(params, FirstRowsParam).toInt(&ok);
    return ok && n > 0 ? n : 0;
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

QString product(const QSqlDatabase &db, const QString &price, const QString &qty, const QString &wholeTest)
{
    if (backendOf(db) != Backend::Postgres) return QStringLiteral("mmul(%1, %2)").arg(price, qty);
    const QString times = QStringLiteral("%1 * %2").arg(price, qty);
    return QStringLiteral("(CASE WHEN %1 = trunc(%1) THEN CAST(%2 AS numeric(19,4)) ELSE %3 END)")
        .arg(wholeTest, times, rounded(times));
}

QString discounted(const QSqlDatabase &db, const QString &amount, const QString &percent)
{
    const QString part = QStringLiteral("%1 * 0.01").arg(percent);
    const QString exact = backendOf(db) == Backend::Postgres
                              ? rounded(QStringLiteral("%1 * (%2)").arg(amount, part))
                              : QStringLiteral("mmul(%1, %2)").arg(amount, part);
    return QStringLiteral("(CASE WHEN %1 = 100 THEN %2 ELSE %3 END)").arg(percent, amount, exact);
}

QString once(const QSqlDatabase &db, const QString &expr)
{
    return backendOf(db) == Backend::Postgres ? QStringLiteral("once(%1)").arg(expr) : expr;
}

QString thenBy(const QStringList &terms)
{
    QString s;
    for (const QString &t : terms) s += QStringLiteral(", %1 NULLS FIRST").arg(t);
    return s;
}

ProcResult resultOf(QSqlQuery &q, const QStringList &moneyColumns)
{
    ProcResult r;
    const QSqlRecord rec = q.record();
    const int columns = rec.count();
    QList<bool> isMoney;
    for (int i = 0; i < columns; ++i) {
        r.columns << spelledAsWritten(rec.fieldName(i), q.lastQuery());
        isMoney << moneyColumns.contains(rec.fieldName(i), Qt::CaseInsensitive);
    }
    // Room for every row and column up front: a report of a year's lines has hundreds of thousands of rows.
    if (q.size() > 0) r.rows.reserve(q.size());
    RowReader reader(q);
    while (reader.next()) {
        QVariantList &row = r.rows.emplace_back();
        // One spare cell: a report may append a column computed from the others (appendDifference).
        row.reserve(columns + 1);
        const QVariantList *above = r.rows.size() > 1 ? &r.rows[r.rows.size() - 2] : nullptr;
        for (int i = 0; i < columns; ++i) {
            const QVariant &v = reader.value(i);
            // A repeated cell shares the value above it, money text included.
            if (above && reader.repeated(i)) row << (*above)[i];
            else row << (isMoney[i] && !v.isNull() ? moneyText(v) : v);
        }
    }
    return r;
}

ProcResult resultOf(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                    const QStringList &moneyColumns)
{
    Query q(db, sql, params);
    return resultOf(*q, moneyColumns);
}

ProcResult resultOf(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                    const QStringList &moneyColumns, int firstRows)
{
    if (firstRows <= 0) return resultOf(db, sql, params, moneyColumns);
    // One row more than asked tells whether the listing goes on.
    ProcResult r = resultOf(db, sql + QStringLiteral(" LIMIT ?"), QVariantList(params) << firstRows + 1, moneyColumns);
    cutAt(r, firstRows);
    return r;
}

void cutAt(ProcResult &r, int firstRows)
{
    if (r.rows.size() <= firstRows) return;
    r.rows.resize(firstRows);
    r.partial = true;
}

ProcResult firstRowsWithTotals(const QSqlDatabase &db, const QString &body, const QString &order,
                               const QVariantList &params, const QStringList &moneyColumns, int firstRows,
                               const QStringList &summed)
{
    ProcResult r = resultOf(db, body + u' ' + order, params, moneyColumns, firstRows);
    if (!r.partial || summed.isEmpty()) return r;
    QStringList sums;
    for (const QString &c : summed) sums << Dialect::sum(db, QStringLiteral("t.") + c);
    QSqlQuery q = runSql(db, QStringLiteral("SELECT %1 FROM (%2) t").arg(sums.join(QStringLiteral(", ")), body), params);
    if (!q.next()) throw DbError(QStringLiteral("no totals"));
    for (qsizetype i = 0; i < summed.size(); ++i) r.totals.insert(summed[i], moneyOf(q.value(int(i))).toString());
    return r;
}

namespace {
// After a failure inside the caller's transaction this fails too, and the rollback undoes the settings.
void resetTuning(const QSqlDatabase &db)
{
    QSqlQuery reset(db);
    reset.exec(QStringLiteral("RESET jit"));
}

QSqlQuery tunedRun(const QSqlDatabase &db, const QString &sql, const QVariantList &params, bool *tuned)
{
    if (backendOf(db) == Backend::Postgres) {
        runSql(db, QStringLiteral("SET jit = off"));
        *tuned = true;
    }
    try {
        return runSqlStreamed(db, sql, params);
    } catch (...) {
        if (*tuned) resetTuning(db);
        throw;
    }
}
} // namespace

Query::Query(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
    : m_db(db), m_query(tunedRun(db, sql, params, &m_tuned))
{
}

Query::~Query()
{
    m_query.finish();
    if (m_tuned) resetTuning(m_db);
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
    for (QVariantList &row : r.rows) row << (moneyFrom(row[a]) - moneyFrom(row[b])).toString();
}

} // namespace ReportSql
