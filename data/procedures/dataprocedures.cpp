#include "dataprocedures.h"
#include "ledger.h"
#include "stock.h"

void registerDataProcedures()
{
    Procedures::add(QStringLiteral("Sp_GetBillID"), Sp_GetBillID);
    Procedures::add(QStringLiteral("GetStorQty"), GetStorQty);
    Procedures::add(QStringLiteral("GetNotBal"), Ledger::GetNotBal);
    Procedures::add(QStringLiteral("GetOpenBills"), Ledger::GetOpenBills);
}

QVariant procParam(const Procedures::Params &params, const QString &name)
{
    const auto bare = [](const QString &n) {
        QString s = n.trimmed();
        while (s.startsWith(u'@')) s.remove(0, 1);
        return s.toLower();
    };
    const QString wanted = bare(name);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        if (bare(it.key()) == wanted) return it.value();
    return {};
}
