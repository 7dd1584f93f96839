/*
 * Helpers shared by the windows: bill numbers and master codes, guarded queries, right checks, the
 * operation log in the master database, amounts written in Chinese capitals, an average purchase
 * cost and access to settings. Table and column names from callers are matched against the schema
 * before they go into SQL text, and values go in only as bound parameters. Bill numbers come from
 * the owned books when the account-set connection has them, otherwise from the BillId counters or
 * the Sp_GetBillID procedure. The log remembers this process's own sign-in number and its
 * database, so that later operation rows attach to that sign-in.
 */
#include "utilty.h"
#include "ownedbooks.h"
#include "appsettings.h"
#include "clock.h"
#include "codecs/spreadsheet.h"
#include "db.h"
#include "procedures.h"
#include "prompter.h"
#include "schema.h"
#include "session.h"
#include "tdm.h"
#include <QSqlError>
#include <QSqlRecord>
#include <QSysInfo>
#include <QtDebug>
#include <limits>

namespace {

const QString kQueryError = QStringLiteral("查询语句有误！");
const QString kQueryCaption = QStringLiteral("Zorvan软件提示");
const QString kNoRight = QStringLiteral("SORRY!您没有此权限!!\r如有需要请联系管理员!");
const QString kAdministrator = QStringLiteral("管理员");

// Bill-number prefixes in order; a later match overwrites an earlier one.
struct PrefixRule {
    const char16_t *table;
    bool equals;             // whole name must match instead of containing it
    const char16_t *kind;    // nullptr: any kind
    bool kindMatches;        // with kind: the rule applies when kind equals (true) or differs (false)
    const char16_t *prefix;
};

// Order matters because later hits overwrite earlier ones. StockInMaster must match the whole
// name: otherwise it would also hit "OrtherStockInMaster" and replace its TO or TI with RK.
constexpr PrefixRule kPrefixRules[] = {
    {u"SaleMaster", false, u"Q", true, u"TX"},
    {u"SaleMaster", false, u"Q", false, u"XS"},
    {u"StockMaster", false, u"O", true, u"TG"},
    {u"StockMaster", false, u"O", false, u"CG"},
    {u"SaleOrderMaster", false, nullptr, true, u"XO"},
    {u"StockOrderMaster", false, nullptr, true, u"CO"},
    {u"AssemblageMaster", false, nullptr, true, u"ZZ"},
    {u"DisassemblyMaster", false, nullptr, true, u"CX"},
    {u"OrtherStockInMaster", false, u"O", true, u"TO"},
    {u"OrtherStockInMaster", false, u"O", false, u"TI"},
    {u"PayMent", false, u"O", true, u"YF"},
    {u"PayMent", false, u"O", false, u"YS"},
    {u"StockInMaster", true, nullptr, true, u"RK"},
    {u"StoreChangeMaster", false, nullptr, true, u"TB"},
    {u"StoreCheckMaster", false, nullptr, true, u"PD"},
    {u"TakeOutMaster", false, u"O", true, u"TL"},
    {u"TakeOutMaster", false, u"O", false, u"LL"},
    {u"QualCh_M", false, nullptr, true, u"QC"},
    {u"Adjunct_M", false, nullptr, true, u"PJ"},
};

// Walks every rule and keeps the last one that hits. Example: table "SaleMaster" with kind "Q"
// takes TX from the first rule, and the second rule is skipped because the kind equals "Q" while
// it needs a difference. A table that no rule hits gets "".
QString billPrefix(const QString &table, const QString &kind)
{
    QString prefix;
    for (const PrefixRule &r : kPrefixRules) {
        const QString name = QString::fromUtf16(r.table);
        const bool tableHit = r.equals ? table == name : table.contains(name);
        if (!tableHit) continue;
        // A rule with a kind applies only when (kind equals the rule's kind) agrees with
        // kindMatches. A rule without a kind applies to every kind.
        if (r.kind && (kind == QString::fromUtf16(r.kind)) != r.kindMatches) continue;
        prefix = QString::fromUtf16(r.prefix);
    }
    return prefix;
}

// The schema's spelling of a table, or "" when the schema does not know it.
QString knownTable(const QString &table)
{
    const Schema::Table *t = Schema::findTable(table.trimmed());
    return t ? t->name : QString();
}

const Schema::Column *knownColumn(const QString &table, const QString &column)
{
    const Schema::Table *t = Schema::findTable(table.trimmed());
    if (!t) return nullptr;
    const QString c = column.trimmed();
    for (const Schema::Column &col : t->columns)
        if (col.name.compare(c, Qt::CaseInsensitive) == 0) return &col;
    return nullptr;
}

// Whole-number text as SQL Server's cast to an integer reads it: blanks around, optional sign,
// digits only; an empty text is 0. nullopt when the text is not a number or exceeds 64 bits.
std::optional<qint64> codeNumber(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty()) return 0;
    int i = 0;
    if (s[0] == u'+' || s[0] == u'-') i = 1;
    if (i == s.size()) return std::nullopt;
    for (int k = i; k < s.size(); ++k)
        if (s[k] < u'0' || s[k] > u'9') return std::nullopt;
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// Largest code number over the values; dropFirst removes the first character of each trimmed code.
std::optional<qint64> maxCodeNumber(const QList<QVariant> &values, bool dropFirst)
{
    qint64 best = 0;
    bool any = false;
    for (const QVariant &v : values) {
        if (v.isNull()) continue;
        QString code = v.toString();
        while (!code.isEmpty() && code.back().isSpace()) code.chop(1);
        if (dropFirst) code = code.mid(1);
        const auto n = codeNumber(code);
        if (!n) return std::nullopt;
        if (!any || *n > best) best = *n;
        any = true;
    }
    return best;
}

// Pads the number to at least three digits: 7 gives prefix+"007", 42 gives prefix+"042", and 123
// is left as it is.
QString formatCode(const QString &prefix, qint64 m)
{
    if (m < 10) return prefix + QStringLiteral("00") + QString::number(m);
    if (m < 100) return prefix + QStringLiteral("0") + QString::number(m);
    return prefix + QString::number(m);
}

void showQueryError()
{
    prompter().inform(kQueryError, kQueryCaption, Prompter::Icon::Error);
}

// This process's own sign-in row in the log, tied to the master database it was written to.
struct SignIn {
    QString database;
    qint64 no = 0;
};

SignIn &ownSignIn()
{
    static SignIn s;
    return s;
}

// Identifies the master database by driver, host, port and name. A remembered sign-in number is
// then not used against a different master after ConnectServer re-points CnnMdb.
QString databaseKey(const QSqlDatabase &db)
{
    return db.driverName() + u'|' + db.hostName() + u'|' + QString::number(db.port()) + u'|' + db.databaseName();
}

// Throws DbError instead of handing out a closed or missing connection; accountDb does the same
// for Cnn.
QSqlDatabase masterDb()
{
    QSqlDatabase db = dm().CnnMdb();
    if (!db.isValid() || !db.isOpen()) throw DbError(QStringLiteral("主数据库未连接"));
    return db;
}

QSqlDatabase accountDb()
{
    QSqlDatabase db = dm().Cnn();
    if (!db.isValid() || !db.isOpen()) throw DbError(QStringLiteral("帐套数据库未连接"));
    return db;
}

// The sign-in row operations belong to: this process's own when it still exists, else the last one.
qint64 currentSignIn(const QSqlDatabase &db)
{
    const SignIn &own = ownSignIn();
    if (own.no > 0 && own.database == databaseKey(db)) {
        if (scalarSql(db, QStringLiteral("SELECT sj_xh FROM czrz_m WHERE sj_xh = ?"), {own.no}).isValid())
            return own.no;
    }
    const QVariant last = scalarSql(db, QStringLiteral("SELECT MAX(sj_xh) FROM czrz_m"));
    if (!last.isValid() || last.isNull()) throw DbError(QStringLiteral("操作日志中没有登录记录"));
    return last.toLongLong();
}

} // namespace

// ---- Bill numbers and codes ----

QString NewBillId(const QString &table, const QString &kind)
{
    // Kind "NO" leaves out the prefix and date. Otherwise, for example, "SaleMaster" with kind "Q"
    // gives "TX" plus today as yyMMdd, followed by the sequence part. That part comes from the
    // owned books when present, else from the procedure's @@sID output for this table and machine.
    const QString name = table.trimmed();
    QString head;
    if (kind != QLatin1String("NO"))
        head = billPrefix(name, kind) + Clock::today().toString(QStringLiteral("yyMMdd"));
    if (OwnedBooks *owned = OwnedBooks::on(dm().Cnn()))
        return head + owned->nextId(name, session().MachineNo.trimmed());
    const ProcResult r = Procedures::call(QStringLiteral("Sp_GetBillID"),
                                          {{QStringLiteral("@BillName"), name},
                                           {QStringLiteral("@WorkID"), session().MachineNo.trimmed()}});
    return head + r.outputs.value(QStringLiteral("@@sID")).toString();
}

// Advances this machine's counter for the table by one. With owned books the books advance it
// themselves.
void ConsumeBillId(const QString &table)
{
    const QSqlDatabase db = accountDb();
    const QString name = table.trimmed();
    const QString workId = session().MachineNo.trimmed();
    if (OwnedBooks *owned = OwnedBooks::on(db)) {
        owned->consume(name, workId);
        return;
    }
    QSqlQuery q = runSql(db,
                         QStringLiteral("UPDATE BillId SET iID = iID + 1 WHERE %1 AND %2")
                             .arg(Dialect::textEquals(QStringLiteral("BillName")),
                                  Dialect::textEquals(QStringLiteral("WorkID"))),
                         {name, workId});
    // No counter yet (the number was never read through NewBillId): the number handed out was 1.
    if (q.numRowsAffected() == 0)
        runSql(db, QStringLiteral("INSERT INTO BillId (BillName, WorkID, iID) VALUES (?, ?, 1)"), {name, workId});
}

// Touches the counter row without changing it, so that on PostgreSQL the open transaction holds
// its row lock until it ends.
void LockBillId(const QString &table)
{
    // A row lock on PostgreSQL; the embedded store's write transaction already holds the whole file.
    // Nor is there anyone to hold it from while the books are owned.
    const QSqlDatabase db = accountDb();
    if (backendOf(db) != Backend::Postgres || OwnedBooks::on(db)) return;
    runSql(db,
           QStringLiteral("UPDATE BillId SET iID = iID WHERE %1 AND %2")
               .arg(Dialect::textEquals(QStringLiteral("BillName")), Dialect::textEquals(QStringLiteral("WorkID"))),
           {table.trimmed(), session().MachineNo.trimmed()});
}

// Both names must be known to the schema, and the schema's spelling is what goes into the SQL
// text. Example: prefix "C" with codes "C001" and "C017" gives "C018". With an empty prefix, codes
// "A5" and "B9" fail as whole numbers, so the first character is dropped and the result is "P010".
QString NextMasterCode(const QString &table, const QString &prefix, const QString &column)
{
    const QString t = knownTable(table);
    const Schema::Column *c = knownColumn(table, column);
    if (t.isEmpty() || !c)
        throw DbError(QStringLiteral("未知的表或字段: %1.%2").arg(table.trimmed(), column.trimmed()));

    QList<QVariant> values;
    // Every code is read and compared as a number in code rather than with MAX in SQL, where text
    // order would put "C9" above "C10".
    QSqlQuery q = runSql(accountDb(), QStringLiteral("SELECT %1 FROM %2").arg(c->name, t));
    while (q.next()) values << q.value(0);

    // Codes after the prefix (or whole codes without one) as numbers; when they are not numbers,
    // the codes without their first character with the prefix "P".
    const bool hasPrefix = !prefix.isEmpty();
    std::optional<qint64> n = maxCodeNumber(values, hasPrefix);
    QString head = prefix;
    if (!n) {
        n = maxCodeNumber(values, true);
        head = QStringLiteral("P");
    }
    // The largest 64-bit value is refused because adding one would overflow.
    if (!n || *n == std::numeric_limits<qint64>::max())
        throw DbError(QStringLiteral("无法生成新的编号: %1.%2").arg(t, c->name));
    return formatCode(head, *n + 1);
}

// ---- Queries and checks ----

std::unique_ptr<QSqlQuery> OpenSql(const QString &sql, const QVariantList &params)
{
    // Returns nullptr without any message when there is no open Cnn or when prepare or exec fails.
    // HighPrecision keeps numeric columns as exact text instead of doubles.
    const QSqlDatabase db = dm().Cnn();
    if (!db.isValid() || !db.isOpen()) return nullptr;
    auto q = std::make_unique<QSqlQuery>(db);
    q->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q->prepare(sql)) return nullptr;
    for (int i = 0; i < params.size(); ++i) q->bindValue(i, params[i]);
    if (!q->exec()) return nullptr;
    return q;
}

// An unknown table or column is logged and reported as absent. The owned books answer first when
// they give a definite yes or no.
bool ValueExists(const QString &table, const QString &column, const QString &value)
{
    const QString t = knownTable(table);
    const Schema::Column *c = knownColumn(table, column);
    if (t.isEmpty() || !c) {
        qWarning("ValueExists: unknown table or column %s.%s", qPrintable(table), qPrintable(column));
        return false;
    }
    if (const OwnedBooks *owned = OwnedBooks::on(dm().Cnn()))
        if (const std::optional<bool> known = owned->exists(t, c->name, value)) return *known;
    // Text columns go through Dialect::textEquals. Other kinds are compared with plain equality
    // against the value as text.
    const QString cond = c->kind == Schema::Kind::Text ? Dialect::textEquals(c->name)
                                                       : c->name + QStringLiteral(" = ?");
    auto q = OpenSql(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(t, cond), {value});
    return q && q->next();
}

// With an empty sql the query is not rerun, and the result only says whether it is still active.
// On failure the query is finished and the standard query-error box is shown.
bool ReopenQuery(QSqlQuery &query, const QString &sql, const QVariantList &params)
{
    if (sql.isEmpty()) return query.isActive();
    query.finish();
    bool ok = query.prepare(sql);
    if (ok) {
        for (int i = 0; i < params.size(); ++i) query.bindValue(i, params[i]);
        ok = query.exec();
    }
    if (!ok) {
        query.finish();
        showQueryError();
        return false;
    }
    return true;
}

// ---- Rights ----

bool CheckPower(const QString &column, const QString &funId)
{
    static const QStringList rights = {QStringLiteral("Pow_Add"), QStringLiteral("Pow_Modi"),
                                       QStringLiteral("Pow_Dele"), QStringLiteral("Pow_Find")};
    QString right;
    for (const QString &r : rights)
        if (r.compare(column.trimmed(), Qt::CaseInsensitive) == 0) right = r;
    if (right.isEmpty()) {
        qWarning("CheckPower: unknown right column %s", qPrintable(column));
        return false;
    }
    const QString user = session().UserName.trimmed();
    if (user == kAdministrator) return true;

    bool granted = false;
    try {
        const QVariant v = scalarSql(accountDb(),
                                     QStringLiteral("SELECT %1 FROM User_Power WHERE %2 AND %3")
                                         .arg(right, Dialect::textEquals(QStringLiteral("UserName")),
                                              Dialect::textEquals(QStringLiteral("FunID"))),
                                     {user, funId.trimmed()});
        // No row for the user and function gives an invalid value, which counts as refused and
        // shows the no-right warning.
        granted = v.isValid() && flagOf(v);
    } catch (const DbError &e) {
        // A failed read is not a refusal: the user must see what went wrong.
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
        return false;
    }
    if (!granted) prompter().inform(kNoRight, session().BoxCaption, Prompter::Icon::Warning);
    return granted;
}

// ---- Operation log ----

qint64 AppendSignIn(const QSqlDatabase &db, const QString &user, const QString &accountSetName)
{
    const QVariant now = Dialect::dateTime(Clock::now());
    // MAX + 1 inside a transaction; another machine signing in at the same moment may take the same
    // number first. Then the key refuses ours (or SQLite refuses the stale snapshot) and we try again.
    constexpr int attempts = 100;
    for (int attempt = 1;; ++attempt) {
        qint64 no = 0;
        try {
            Transaction tx(db);
            no = scalarSql(db, QStringLiteral("SELECT COALESCE(MAX(sj_xh), 0) FROM czrz_m")).toLongLong() + 1;
            runSql(db,
                   QStringLiteral("INSERT INTO czrz_m (sj_xh, sj_user, ztmc, sj_time) VALUES (?, ?, ?, ?)"),
                   {no, user, accountSetName, now});
            tx.commit();
            return no;
        } catch (const DbError &e) {
            if (attempt >= attempts) throw;
            bool again = isTransient(e);
            if (!again && no > 0) {
                try {
                    again = scalarSql(db, QStringLiteral("SELECT 1 FROM czrz_m WHERE sj_xh = ?"), {no}).isValid();
                } catch (const DbError &) {
                    again = false;
                }
            }
            if (!again) throw;
        }
    }
}

// Both names empty means signing out: the current sign-in row gets its end time. Otherwise a new
// sign-in row is added and remembered with its database.
void WriteLoginLog(const QString &user, const QString &accountSetName)
{
    QSqlDatabase db = masterDb();
    if (user.isEmpty() && accountSetName.isEmpty()) {
        const qint64 no = currentSignIn(db);
        runSql(db, QStringLiteral("UPDATE czrz_m SET xj_time = ? WHERE sj_xh = ?"),
               {Dialect::dateTime(Clock::now()), no});
        return;
    }
    const qint64 no = AppendSignIn(db, user, accountSetName);
    ownSignIn() = {databaseKey(db), no};
}

// Each operation row is tied to the current sign-in; currentSignIn throws when the log holds none.
void WriteOperLog(const QString &module, const QString &operation, const QString &remark)
{
    const QSqlDatabase db = masterDb();
    const qint64 no = currentSignIn(db);
    runSql(db, QStringLiteral("INSERT INTO czrz_d (sj_xh, mk_mc, cz_mc, cz_time, cz_bz) VALUES (?, ?, ?, ?, ?)"),
           {no, module, operation, Dialect::dateTime(Clock::now()), remark});
}

// ---- Figures and texts ----

QString AmountInCapitals(Money amount)
{
    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QStringList units = {QStringLiteral("分"), QStringLiteral("角"), QStringLiteral("元"),
                                      QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
                                      QStringLiteral("万"), QStringLiteral("拾"), QStringLiteral("佰"),
                                      QStringLiteral("仟"), QStringLiteral("亿"), QStringLiteral("拾"),
                                      QStringLiteral("佰"), QStringLiteral("仟"), QStringLiteral("万")};
    // Whole fen, halves away from zero. The sign is taken after rounding, so that an amount that
    // rounds to nothing reads "零元整" and not a bare sign.
    const std::int64_t units100 = Money::factor / 100;
    const bool negative = amount.units() < 0;
    // Negating as unsigned also works for the most negative amount, whose magnitude does not fit a
    // signed value.
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(amount.units())
                                                  : static_cast<unsigned long long>(amount.units());
    // Adding half a fen before dividing rounds the magnitude half away from zero.
    const unsigned long long fen = (magnitude + units100 / 2) / units100;

    const QString figures = QString::number(fen);
    const int len = figures.size();
    QString text;
    for (int i = 0; i < len; ++i) {
        text += digits[figures[i].unicode() - u'0'];
        const int place = len - i;   // 1 = 分
        if (place <= units.size()) text += units[place - 1];
    }
    text.replace(QStringLiteral("零仟"), QStringLiteral("零"));
    text.replace(QStringLiteral("零佰"), QStringLiteral("零"));
    text.replace(QStringLiteral("零拾"), QStringLiteral("零"));
    text.replace(QStringLiteral("零角"), QStringLiteral("零"));
    text.replace(QStringLiteral("零分"), QStringLiteral("整"));
    text.replace(QStringLiteral("零零"), QStringLiteral("零"));
    text.replace(QStringLiteral("零零"), QStringLiteral("零"));
    text.replace(QStringLiteral("零亿"), QStringLiteral("亿"));
    text.replace(QStringLiteral("零万"), QStringLiteral("万"));
    text.replace(QStringLiteral("零元"), QStringLiteral("元"));
    if (text == QStringLiteral("整")) return QStringLiteral("零元整");
    text.replace(QStringLiteral("亿万"), QStringLiteral("亿"));
    text.replace(QStringLiteral("零整"), QStringLiteral("整"));
    return fen != 0 && negative ? QStringLiteral("负") + text : text;
}

// The sum of quantity times unit price over purchase lines that are not returns, for this product
// and warehouse, divided by their total quantity. Example: 2 at 10 and 3 at 20 give 80 / 5 = 16.
Money AveragePurchaseCost(const QString &productId, const QString &warehouseName)
{
    const QSqlDatabase db = accountDb();
    const QString sql =
        QStringLiteral("SELECT %1, %2 FROM StockDetail D JOIN StockMaster M ON D.StocId = M.StocId "
                       "WHERE M.RetuTag = %3 AND D.ProdId = ? AND %4")
            .arg(Dialect::sum(db, QStringLiteral("mmul(COALESCE(D.Quantity, 0), COALESCE(D.UnitPric, 0))")),
                 Dialect::sum(db, QStringLiteral("COALESCE(D.Quantity, 0)")), Dialect::flagLiteral(db, false),
                 Dialect::textEquals(QStringLiteral("M.WareName")));
    QSqlQuery q = runSql(db, sql, {productId.trimmed(), warehouseName.trimmed()});
    if (!q.next()) return Money();
    const Money amount = moneyOf(q.value(0));
    const Quantity qty = qtyOf(q.value(1));
    // No lines, or quantities that cancel out: no average to speak of.
    return divide(amount, qty).value_or(Money());
}

QString WeekdayName(const QDate &date)
{
    static const QStringList names = {QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"),
                                      QStringLiteral("三"), QStringLiteral("四"), QStringLiteral("五"),
                                      QStringLiteral("六")};
    if (!date.isValid()) return {};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, and % 7 turns Sunday into 0, the index of
    // "日".
    return names[date.dayOfWeek() % 7];
}

// ---- Settings ----

QString MachineNumber(bool write, const QString &value)
{
    RegistryKey key;
    if (!write) return key.value(SettingNames::CompID);
    key.setValue(SettingNames::CompID, value);
    session().MachineNo = value;
    return value;
}

QString PrintCompanyName(bool write, const QString &value)
{
    RegistryKey key;
    if (!write) return key.value(SettingNames::CompayName);
    key.setValue(SettingNames::CompayName, value);
    return value;
}

// A read returns the stored value; a write returns an empty string.
QString ProgramSetting(const QString &name, const QString &value, bool write)
{
    RegistryKey key;
    if (!write) return key.value(name);
    key.setValue(name, value);
    return {};
}

// An empty host name shows an error box and returns an empty string.
QString LocalMachineName()
{
    const QString name = QSysInfo::machineHostName();
    if (name.isEmpty()) {
        prompter().inform(QStringLiteral("获取计算机名称失败。"), QStringLiteral("错误"), Prompter::Icon::Error);
        return {};
    }
    return name;
}

bool ExportRowsToXlsx(const QString &path, const QStringList &titles, const QList<QVariantList> &rows,
                      QString *error)
{
    return WriteXlsx(path, titles, rows, error);
}
