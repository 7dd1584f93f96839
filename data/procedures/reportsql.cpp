#include "reportsql.h"
#include "dataprocedures.h"
#include "db.h"
#include "money.h"
#include "rowreader.h"
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlField>
#include <algorithm>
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

// Text that Money's exact text gives back unchanged: [-]digits.dddd without a leading zero (but "0.dddd"), not
// "-0.0000", at most 14 whole digits. PostgreSQL hands a numeric(19,4) column back so.
bool isExactMoneyText(const QString &s)
{
    const qsizetype n = s.size();
    qsizetype i = n > 0 && s[0] == u'-' ? 1 : 0;
    const qsizetype whole = n - 5 - i;
    if (whole < 1 || whole > 14 || s[n - 5] != u'.') return false;
    if (whole > 1 && s[i] == u'0') return false;
    bool nonZero = false;
    for (qsizetype k = i; k < n; ++k) {
        if (k == n - 5) continue;
        const char16_t c = s[k].unicode();
        if (c < u'0' || c > u'9') return false;
        nonZero = nonZero || c != u'0';
    }
    return nonZero || i == 0;
}

// A money value as exact text: PostgreSQL's text of a numeric(19,4) is kept as it is.
QVariant moneyText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString && isExactMoneyText(*static_cast<const QString *>(v.constData()))) return v;
    return moneyOf(v).toString();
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

namespace {

// The result's column names as the statement writes them; which of them are money.
QList<bool> takeColumns(ProcResult &r, const QSqlQuery &q, const QStringList &moneyColumns)
{
    const QSqlRecord rec = q.record();
    QList<bool> isMoney;
    for (int i = 0; i < rec.count(); ++i) {
        r.columns << spelledAsWritten(rec.fieldName(i), q.lastQuery());
        isMoney << moneyColumns.contains(rec.fieldName(i), Qt::CaseInsensitive);
    }
    return isMoney;
}

// Text compared by code point, as UTF-8 bytes compare: a surrogate pair sorts after U+E000 … U+FFFF.
int codePointCompare(const QString &a, const QString &b)
{
    if (a.constData() == b.constData() && a.size() == b.size()) return 0;   // one shared value
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y) continue;
        if (x >= 0xD800 && y >= 0xD800) {
            x = x >= 0xE000 ? char16_t(x - 0x800) : char16_t(x + 0x2000);
            y = y >= 0xE000 ? char16_t(y - 0x800) : char16_t(y + 0x2000);
        }
        return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A decimal's text split as sign, whole digits without leading zeros and fraction digits without trailing ones.
struct Decimal {
    bool negative = false;
    QStringView whole, fraction;
};

bool parseDecimal(QStringView s, Decimal &d)
{
    qsizetype i = 0;
    if (!s.isEmpty() && (s[0] == u'-' || s[0] == u'+')) d.negative = s[i++] == u'-';
    const qsizetype wholeStart = i;
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) ++i;
    qsizetype wholeEnd = i, fracStart = i, fracEnd = i;
    if (i < s.size() && s[i] == u'.') {
        fracStart = ++i;
        while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) ++i;
        fracEnd = i;
    }
    if (i != s.size() || (wholeEnd == wholeStart && fracEnd == fracStart)) return false;
    qsizetype w = wholeStart;
    while (w < wholeEnd && s[w] == u'0') ++w;
    while (fracEnd > fracStart && s[fracEnd - 1] == u'0') --fracEnd;
    d.whole = s.sliced(w, wholeEnd - w);
    d.fraction = s.sliced(fracStart, fracEnd - fracStart);
    if (d.whole.isEmpty() && d.fraction.isEmpty()) d.negative = false;   // -0
    return true;
}

// Exact numeric text (PostgreSQL's numeric) compared by value; text that is no decimal (NaN) by code point, after.
int decimalCompare(const QString &a, const QString &b)
{
    Decimal x, y;
    const bool okX = parseDecimal(a, x), okY = parseDecimal(b, y);
    if (!okX || !okY) return okX != okY ? (okX ? -1 : 1) : codePointCompare(a, b);
    if (x.negative != y.negative) return x.negative ? -1 : 1;
    int c = x.whole.size() == y.whole.size() ? x.whole.compare(y.whole) : (x.whole.size() < y.whole.size() ? -1 : 1);
    if (c == 0) c = x.fraction.compare(y.fraction);
    c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    return x.negative ? -c : c;
}

// Numbers before text before bytes before dates and times, as SQLite orders its storage classes.
int rankOf(int type)
{
    switch (type) {
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Short: case QMetaType::UShort:
        return 0;
    case QMetaType::QString: return 1;
    case QMetaType::QByteArray: return 2;
    default: return 3;
    }
}

template<typename T> int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A cell as its sort key, taken once: the rank of its class (NULL placed first or last), then its value.
struct SortCell {
    const void *ref = nullptr;   // the QString, QByteArray or (other types) QVariant
    qint64 whole = 0;            // integers; dates and times as a count
    double real = 0;             // reals; exact numeric text's approximate value
    quint8 rank = 0;             // 0 NULL first, 1 numbers, 2 text, 3 bytes, 4 dates and others, 5 NULL last
    quint8 kind = 0;             // numbers: 1 real; text: 1 exact numeric, 3 ranked (`whole`); others: the type, 0 general
};

SortCell sortCellOf(const QVariant &v, bool nullFirst, bool decimal)
{
    SortCell c;
    if (v.isNull()) {
        c.rank = nullFirst ? 0 : 5;
        return c;
    }
    const void *data = v.constData();
    switch (v.typeId()) {
    case QMetaType::LongLong: c.rank = 1; c.whole = *static_cast<const qint64 *>(data); break;
    case QMetaType::Int: c.rank = 1; c.whole = *static_cast<const int *>(data); break;
    case QMetaType::Bool: c.rank = 1; c.whole = *static_cast<const bool *>(data); break;
    case QMetaType::Double: c.rank = 1; c.kind = 1; c.real = *static_cast<const double *>(data); break;
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::UInt: case QMetaType::ULongLong:
        c.rank = 1; c.whole = v.toLongLong(); break;
    case QMetaType::QString:
        c.rank = 2;
        c.ref = data;
        if (decimal) {
            c.kind = 1;
            bool ok = false;
            c.real = static_cast<const QString *>(data)->toDouble(&ok);
            if (!ok) c.kind = 2;   // no number (NaN): after the numbers, by text
        }
        break;
    case QMetaType::QByteArray: c.rank = 3; c.ref = data; break;
    case QMetaType::QDateTime: c.rank = 4; c.kind = 1; c.whole = static_cast<const QDateTime *>(data)->toMSecsSinceEpoch(); break;
    case QMetaType::QDate: c.rank = 4; c.kind = 2; c.whole = static_cast<const QDate *>(data)->toJulianDay(); break;
    case QMetaType::QTime: c.rank = 4; c.kind = 3; c.whole = static_cast<const QTime *>(data)->msecsSinceStartOfDay(); break;
    default: c.rank = 4; c.ref = &v; break;
    }
    return c;
}

// Two sort keys as the engine orders them.
int compareCells(const SortCell &a, const SortCell &b)
{
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    switch (a.rank) {
    case 1:
        if (a.kind == 0 && b.kind == 0) return threeWay(a.whole, b.whole);
        return threeWay(a.kind ? (long double)a.real : (long double)a.whole, b.kind ? (long double)b.real : (long double)b.whole);
    case 2: {
        const QString &x = *static_cast<const QString *>(a.ref), &y = *static_cast<const QString *>(b.ref);
        if (a.kind == 1 && b.kind == 1 && a.real != b.real) return a.real < b.real ? -1 : 1;
        if (a.kind == 3 && b.kind == 3) return threeWay(a.whole, b.whole);
        if (a.kind != 0 || b.kind != 0) {   // exact numeric text: by value, its text compared where the reals agree
            if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
            return a.kind == 1 ? decimalCompare(x, y) : codePointCompare(x, y);
        }
        return codePointCompare(x, y);
    }
    case 3: return threeWay(*static_cast<const QByteArray *>(a.ref), *static_cast<const QByteArray *>(b.ref));
    case 4: {
        if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
        if (a.kind != 0) return threeWay(a.whole, b.whole);
        const QVariant &x = *static_cast<const QVariant *>(a.ref), &y = *static_cast<const QVariant *>(b.ref);
        if (x.typeId() != y.typeId()) return x.typeId() < y.typeId() ? -1 : 1;
        const QPartialOrdering o = QVariant::compare(x, y);
        return o == QPartialOrdering::Less ? -1 : (o == QPartialOrdering::Greater ? 1 : 0);
    }
    default: return 0;   // NULLs
    }
}

// Sorts the rows by `order` as `backend` orders them. A money column's keys are its stored values, in `stored`
// (`money` of them per row, at `slot` of the column, -1 for other columns): the rows hold them as exact text.
void sortRows(ProcResult &r, const std::vector<QVariant> &stored, size_t money, const QList<int> &slot,
              const QList<bool> &decimal, const Order &order, Backend backend)
{
    // The first key taken once per row (its text ranked once: a product's name recurs on lines far apart in the
    // unsorted rows), the further keys, which decide only ties, where they are compared.
    std::vector<std::pair<int, bool>> keys;   // column, NULL first
    for (const int c : order.keys) keys.emplace_back(c, backend == Backend::SQLite);
    for (const int c : order.ties) keys.emplace_back(c, true);
    if (keys.empty()) return;
    const QList<QVariantList> &in = r.rows;
    const size_t rows = size_t(in.size());
    const auto key = [&](size_t row, int column) -> const QVariant & {
        const int m = slot.value(column, -1);
        return m < 0 ? in[qsizetype(row)][column] : stored[row * money + size_t(m)];
    };
    std::vector<SortCell> first(rows);
    for (size_t i = 0; i < rows; ++i) first[i] = sortCellOf(key(i, keys[0].first), keys[0].second, decimal.value(keys[0].first));
    QHash<QString, qint64> rankOf;
    for (const SortCell &c : first)
        if (c.rank == 2 && c.kind == 0) rankOf.insert(*static_cast<const QString *>(c.ref), 0);
    if (!rankOf.isEmpty()) {
        QStringList distinct = rankOf.keys();
        std::sort(distinct.begin(), distinct.end(), [](const QString &a, const QString &b) { return codePointCompare(a, b) < 0; });
        for (qsizetype n = 0; n < distinct.size(); ++n) rankOf[distinct[n]] = n;
        for (SortCell &c : first)
            if (c.rank == 2 && c.kind == 0) {
                c.kind = 3;
                c.whole = rankOf.value(*static_cast<const QString *>(c.ref));
            }
    }
    std::vector<quint32> place(rows);
    for (size_t i = 0; i < rows; ++i) place[i] = quint32(i);
    std::sort(place.begin(), place.end(), [&](quint32 a, quint32 b) {
        if (const int c = compareCells(first[a], first[b])) return c < 0;
        for (size_t k = 1; k < keys.size(); ++k) {
            const int col = keys[k].first;
            const bool dec = decimal.value(col);
            if (const int c = compareCells(sortCellOf(key(a, col), keys[k].second, dec), sortCellOf(key(b, col), keys[k].second, dec)))
                return c < 0;
        }
        return false;
    });
    QList<QVariantList> sorted;
    sorted.reserve(qsizetype(rows));
    for (const quint32 i : place) sorted.emplace_back(std::move(r.rows[qsizetype(i)]));
    r.rows = std::move(sorted);
}

} // namespace

ProcResult resultOf(QSqlQuery &q, const QStringList &moneyColumns)
{
    ProcResult r;
    const QList<bool> isMoney = takeColumns(r, q, moneyColumns);
    const int columns = int(isMoney.size());
    // Room for every row and column up front: a report of a year's lines has hundreds of thousands of rows.
    if (q.size() > 0) r.rows.reserve(q.size());
    RowReader reader(q);
    while (reader.next()) {
        QVariantList &row = r.rows.emplace_back();
        row.reserve(columns);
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

QString orderBy(const Order &order)
{
    QStringList terms;
    for (const int c : order.keys) terms << QString::number(c + 1);
    for (const int c : order.ties) terms << QString::number(c + 1) + QStringLiteral(" NULLS FIRST");
    return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

bool codePointOrder(const QSqlDatabase &db)
{
    if (backendOf(db) == Backend::SQLite) return true;   // no column declares another collation than BINARY
    static QMutex mutex;
    static QHash<QString, bool> known;
    const QString server = QStringLiteral("%1:%2/%3").arg(db.hostName()).arg(db.port()).arg(db.databaseName());
    {
        QMutexLocker lock(&mutex);
        const auto it = known.constFind(server);
        if (it != known.cend()) return *it;
    }
    // datlocprovider is there from PostgreSQL 15 on ('c' libc, 'i' ICU); before it every database is libc's.
    QSqlQuery q = runSql(db, QStringLiteral("SELECT d.datcollate, COALESCE(to_jsonb(d) ->> 'datlocprovider', 'c') "
                                            "FROM pg_database d WHERE d.datname = current_database()"));
    bool byCodePoint = false;
    if (q.next()) {
        const QString collate = q.value(0).toString();
        byCodePoint = q.value(1).toString() == u"c"
                      && (collate == u"C" || collate == u"POSIX" || collate.compare(u"C.UTF-8", Qt::CaseInsensitive) == 0
                          || collate.compare(u"C.utf8", Qt::CaseInsensitive) == 0);
    }
    QMutexLocker lock(&mutex);
    known.insert(server, byCodePoint);
    return byCodePoint;
}

ProcResult resultOf(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                    const QStringList &moneyColumns, const Order &order, Sorter sorter)
{
    const Backend backend = backendOf(db);
    const bool client = sorter == Sorter::Client || (sorter == Sorter::Auto && codePointOrder(db));
    if (!client) return resultOf(db, sql + orderBy(order), params, moneyColumns);
    Query q(db, sql, params);
    ProcResult r;
    const QList<bool> isMoney = takeColumns(r, *q, moneyColumns);
    // PostgreSQL's numeric comes as exact text and is compared by value; SQLite's text is text.
    QList<bool> decimal;
    const QSqlRecord rec = q->record();
    for (int i = 0; i < rec.count(); ++i)
        decimal << (backend == Backend::Postgres && rec.field(i).metaType().id() == QMetaType::Double);
    if (q->size() > 0) r.rows.reserve(q->size());
    // Money is made exact text as it is read (once per run of equal cells); the money columns the order names keep
    // their stored values beside the rows for the sort.
    QList<int> slot(isMoney.size(), -1);
    size_t money = 0;
    for (int c = 0; c < isMoney.size(); ++c)
        if (isMoney[c] && (order.keys.contains(c) || order.ties.contains(c))) slot[c] = int(money++);
    std::vector<QVariant> stored;
    RowReader reader(*q);
    while (reader.next()) {
        QVariantList &row = r.rows.emplace_back();
        row.reserve(isMoney.size());
        const QVariantList *above = r.rows.size() > 1 ? &r.rows[r.rows.size() - 2] : nullptr;
        for (int i = 0; i < isMoney.size(); ++i) {
            const QVariant &v = reader.value(i);
            if (slot[i] >= 0) stored.push_back(v);
            if (above && reader.repeated(i)) row << (*above)[i];
            else row << (isMoney[i] && !v.isNull() ? moneyText(v) : v);
        }
    }
    sortRows(r, stored, money, slot, decimal, order, backend);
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
    for (QVariantList &row : r.rows) row << (moneyOf(row[a]) - moneyOf(row[b])).toString();
}

} // namespace ReportSql
