/*
 * Registers the data layer's own procedures under their public names and supplies the parameter
 * lookup they share. Procedures::add calls ensureBuiltins, which sets its done flag before it
 * calls registerDataProcedures, so the add calls made here do not re-enter it.
 */
#include "dataprocedures.h"
#include "grossprofit.h"
#include "ledger.h"
#include "movementreports.h"
#include "ledgerreports.h"
#include "pricelookups.h"
#include "receivables.h"
#include "salesdetails.h"
#include "salesreports.h"
#include "stock.h"

// Keys are stored trimmed and lower-cased, so callers may use these names in any case.
// ensureBuiltins runs at the start of every add, so the builtins are registered before any outside
// add, and a later add of the same name replaces the entry.
void registerDataProcedures()
{
    Procedures::add(QStringLiteral("Sp_GetBillID"), Sp_GetBillID);
    Procedures::add(QStringLiteral("GetStorQty"), GetStorQty);
    Procedures::add(QStringLiteral("GetNotBal"), Ledger::GetNotBal);
    Procedures::add(QStringLiteral("GetOpenBills"), Ledger::GetOpenBills);
    Procedures::add(QStringLiteral("Stp_CustSum"), SalesReports::Stp_CustSum);
    Procedures::add(QStringLiteral("Stp_CustList"), SalesReports::Stp_CustList);
    Procedures::add(QStringLiteral("TotaDetail"), SalesReports::TotaDetail);
    Procedures::add(QStringLiteral("TotaPay1"), Receivables::TotaPay1);
    Procedures::add(QStringLiteral("TotaPay"), Receivables::TotaPay);
    Procedures::add(QStringLiteral("TotaPay_Ysd"), Receivables::TotaPay_Ysd);
    Procedures::add(QStringLiteral("TotaPay_d"), Receivables::TotaPay_d);
    Procedures::add(QStringLiteral("DateStream"), Receivables::DateStream);
    Procedures::add(QStringLiteral("CustStream"), Receivables::CustStream);
    Procedures::add(QStringLiteral("SuppStream"), Receivables::SuppStream);
    Procedures::add(QStringLiteral("TotSale_ML"), GrossProfit::TotSale_ML);
    Procedures::add(QStringLiteral("TotSale_MLD"), GrossProfit::TotSale_MLD);
    Procedures::add(QStringLiteral("TotSale_MlB"), GrossProfit::TotSale_MlB);
    Procedures::add(QStringLiteral("Tot_SaleChart"), GrossProfit::Tot_SaleChart);
    Procedures::add(QStringLiteral("TotaStoc"), MovementReports::TotaStoc);
    Procedures::add(QStringLiteral("TotaOutDetail"), MovementReports::TotaOutDetail);
    Procedures::add(QStringLiteral("Stp_SaleTotal"), SalesDetails::Stp_SaleTotal);
    Procedures::add(QStringLiteral("WareStream"), LedgerReports::WareStream);
    Procedures::add(QStringLiteral("CRAcc"), LedgerReports::CRAcc);
    Procedures::add(QStringLiteral("CRAccDetail"), LedgerReports::CRAccDetail);
    Procedures::add(QStringLiteral("TotaSuppDetail"), LedgerReports::TotaSuppDetail);
    Procedures::add(QStringLiteral("TotaCustDetail"), LedgerReports::TotaCustDetail);
    Procedures::add(QStringLiteral("FindPric"), PriceLookups::FindPric);
}

QVariant procParam(const Procedures::Params &params, const QString &name)
{
    // Names are compared after trimming, dropping every leading @ and lower-casing, so @BillName,
    // billname and @@BILLNAME all match.
    const auto bare = [](const QString &n) {
        QString s = n.trimmed();
        while (s.startsWith(u'@')) s.remove(0, 1);
        return s.toLower();
    };
    const QString wanted = bare(name);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        if (bare(it.key()) == wanted) return it.value();
    // The first match in key order wins. With no match an invalid QVariant comes back, which for
    // instance makes tagOf fall back to 0.
    return {};
}
