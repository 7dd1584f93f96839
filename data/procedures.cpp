#include "procedures.h"
#include "procedures/dataprocedures.h"
#include "db.h"
#include "tdm.h"
#include <QHash>

namespace {
struct Entry {
    QString name;   // as registered
    Procedures::Body body;
};

QHash<QString, Entry> &table()
{
    static QHash<QString, Entry> t;
    return t;
}

QString keyOf(const QString &name)
{
    return name.trimmed().toLower();
}

// The data layer's own procedures, registered on first use of the registry (no static initialisers:
// they would be dropped from a static library when nothing references their object file).
// Also run before the first add() from elsewhere, so that another library can replace one of them.
void ensureBuiltins()
{
    static bool done = false;
    if (done) return;
    done = true;
    registerDataProcedures();
}
}

void Procedures::add(const QString &name, Body body)
{
    ensureBuiltins();
    const QString key = keyOf(name);
    if (key.isEmpty() || !body) return;
    table().insert(key, Entry{name.trimmed(), std::move(body)});
}

bool Procedures::exists(const QString &name)
{
    ensureBuiltins();
    return table().contains(keyOf(name));
}

QStringList Procedures::names()
{
    ensureBuiltins();
    QStringList out;
    for (const Entry &e : std::as_const(table())) out << e.name;
    out.sort(Qt::CaseInsensitive);
    return out;
}

ProcResult Procedures::call(const QString &name, const Params &params, const QSqlDatabase &db)
{
    ensureBuiltins();
    const auto it = table().constFind(keyOf(name));
    if (it == table().constEnd()) throw DbError(QStringLiteral("未知的存储过程: ") + name);
    if (!db.isValid() || !db.isOpen()) throw DbError(QStringLiteral("数据库未连接: ") + name);
    return it->body(db, params);
}

ProcResult Procedures::call(const QString &name, const Params &params)
{
    return call(name, params, dm().Cnn());
}
