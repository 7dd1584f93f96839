#pragma once
// The report fixture with warehouses: every sale, purchase and parts sale in "一号库", opening stock in both
// warehouses, cost prices on some sales lines, a second purchase at another price and tax, a transfer (and a
// voided one), an other stock-out without a price and a stock check before the period.
#include "procedures.h"
#include "reportfixture.h"
#include "resultcells.h"

namespace LedgerFixture {

using namespace ReportFixture;

inline const QString One = QStringLiteral("一号库"), Two = QStringLiteral("二号库");

inline void seed()
{
    ReportFixture::seed();
    runSql(cnn(), "INSERT INTO WareHouse (WareId, EditWareId, WareName) VALUES ('W1', 'W1', '一号库'), ('W2', 'W2', '二号库')");
    for (const char *t : {"SaleMaster", "StockMaster", "Adjunct_M"})
        runSql(cnn(), QStringLiteral("UPDATE %1 SET WareName = '一号库'").arg(QLatin1String(t)));
    // Cost prices left NULL take the product's purchase price (P001 3.45, P002 8).
    runSql(cnn(), "UPDATE SaleDetail SET CostPric = 3.37 WHERE SaleId IN ('XS1', 'XT1')");
    runSql(cnn(), "UPDATE SaleDetail SET CostPric = 7.5 WHERE SaleId = 'XS0'");
    const auto init = [](const char *prod, const QString &ware, const char *qty, const char *price) {
        runSql(cnn(), "INSERT INTO StoreInit (ProdId, EditProdId, WareName, Quantity, UnitPric, ConfDate) VALUES (?, ?, ?, ?, ?, ?)",
               {prod, prod, ware, qty, price, at(QDate(2026, 1, 1))});
    };
    init("P001", One, "100", "3.2");
    init("P002", One, "50", "7.9");
    init("P001", Two, "7", "3.3");
    // A second purchase: 7 × 3.61 at 13 %.
    runSql(cnn(), "INSERT INTO StockMaster (StocId, EditStocId, SuppId, WareName, MakeDate, ConfDate, ConfTag, CancTag, RetuTag) "
                  "VALUES ('JH3', 'JH3', 'S001', '一号库', ?, ?, ?, ?, ?)",
           {at(QDate(2026, 3, 15)), at(QDate(2026, 3, 15)), Dialect::flag(true), Dialect::flag(false), Dialect::flag(false)});
    runSql(cnn(), "INSERT INTO StockDetail (StocId, ProdId, EditProdId, Quantity, UnitPric, Tax, Cs) "
                  "VALUES ('JH3', 'P001', 'P001', 7, 3.61, 13, 1)");
    // Transfers: 3 × 3.33 from 一号库 to 二号库; a voided one of 5.
    for (auto [id, voided, qty] : {std::tuple{"ZB1", false, "3"}, std::tuple{"ZB2", true, "5"}}) {
        runSql(cnn(), "INSERT INTO StoreChangeMaster (ChanId, EditChanId, OutWareName, InWareName, MakeDate, ConfDate, "
                      "ConfTag, CancTag) VALUES (?, ?, '一号库', '二号库', ?, ?, ?, ?)",
               {id, id, at(QDate(2026, 3, 12)), at(QDate(2026, 3, 12)), Dialect::flag(true), Dialect::flag(voided)});
        runSql(cnn(), "INSERT INTO StoreChangeDetail (ChanId, ProdId, EditProdId, Quantity, UnitPric) VALUES (?, 'P001', 'P001', ?, 3.33)",
               {id, qty});
    }
    runSql(cnn(), "INSERT INTO OrtherStockInMaster (OrthId, EditOrthId, WareName, IOTag, MakeDate, ConfDate, ConfTag, CancTag) "
                  "VALUES ('QC1', 'QC1', '一号库', ?, ?, ?, ?, ?)",
           {Dialect::flag(true), at(QDate(2026, 3, 14)), at(QDate(2026, 3, 14)), Dialect::flag(true), Dialect::flag(false)});
    runSql(cnn(), "INSERT INTO OrtherStockInDetail (OrthId, ProdId, EditProdId, Quantity) VALUES ('QC1', 'P002', 'P002', 2)");
    runSql(cnn(), "INSERT INTO StoreCheckMaster (ChecId, EditChecId, WareName, MakeDate, ConfDate, ConfTag, CancTag) "
                  "VALUES ('PD1', 'PD1', '一号库', ?, ?, ?, ?)",
           {at(QDate(2026, 2, 25)), at(QDate(2026, 2, 25)), Dialect::flag(true), Dialect::flag(false)});
    runSql(cnn(), "INSERT INTO StoreCheckDetail (ChecId, ProdId, EditProdId, Quantity, UnitPric) VALUES ('PD1', 'P002', 'P002', -1, 7.9)");
}

// Row sets read as in the other report tests.
using ResultCells::call;
using ResultCells::cell;
using ResultCells::money;
using ResultCells::text;

} // namespace LedgerFixture
