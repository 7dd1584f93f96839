#pragma once
// The report fixture plus warehouses on its bills, a cash sale of another salesman, a transfer (and a voided
// one), a requisition and its return, products into the warehouse and a return of them, another stock-out and
// another stock-in, an exchange and an "other" receipt. Period: March 2026.
#include "reportfixture.h"

namespace MovementFixture {

using ReportFixture::at;
using ReportFixture::cnn;

// A warehouse bill of one line: master table with its key and number columns, detail table, extra master columns.
inline void addWarehouseBill(const char *master, const char *key, const char *number, const char *detail,
                             const char *id, const QDate &d, bool voided, const QString &extraColumns,
                             const QVariantList &extraValues, const char *prod, const char *qty)
{
    QVariantList values{id, id, at(d), at(d), Dialect::flag(true), Dialect::flag(voided)};
    values << extraValues;
    QString marks;
    for (qsizetype i = 0; i < extraValues.size(); ++i) marks += QStringLiteral(", ?");
    runSql(cnn(),
           QStringLiteral("INSERT INTO %1 (%2, %3, MakeDate, ConfDate, ConfTag, CancTag, %4) VALUES (?, ?, ?, ?, ?, ?%5)")
               .arg(QLatin1String(master), QLatin1String(key), QLatin1String(number), extraColumns, marks),
           values);
    runSql(cnn(), QStringLiteral("INSERT INTO %1 (%2, ProdId, EditProdId, Quantity) VALUES (?, ?, ?, ?)")
                      .arg(QLatin1String(detail), QLatin1String(key)),
           {id, prod, prod, qty});
}

inline void seed()
{
    using ReportFixture::Bill;
    ReportFixture::seed();
    runSql(cnn(), "UPDATE SaleMaster SET WareName = '一号库'");
    runSql(cnn(), "UPDATE StockMaster SET WareName = '一号库'");
    // Cash sale of 7 × 6.15 = 43.05 by 赵六, from the second warehouse.
    ReportFixture::addSale({"XC1", "C003", QDate(2026, 3, 12), true, false, false, 100, "P002", "7", "6.15"});
    runSql(cnn(), "UPDATE SaleMaster SET CashTag = ?, SaleMan = '赵六', WareName = '二号库' WHERE SaleId = 'XC1'",
           {Dialect::flag(true)});

    const auto yes = Dialect::flag(true), no = Dialect::flag(false);
    addWarehouseBill("StoreChangeMaster", "ChanId", "EditChanId", "StoreChangeDetail", "DB1", QDate(2026, 3, 14), false,
                     "OutWareName, InWareName", {"一号库", "二号库"}, "P001", "3");
    addWarehouseBill("StoreChangeMaster", "ChanId", "EditChanId", "StoreChangeDetail", "DB2", QDate(2026, 3, 15), true,
                     "OutWareName, InWareName", {"一号库", "二号库"}, "P001", "5");
    addWarehouseBill("TakeOutMaster", "TakeId", "EditTakeId", "TakeOutDetail", "LL1", QDate(2026, 3, 15), false,
                     "WareName, RetuTag, TakeMan", {"一号库", no, "王五"}, "P002", "4");
    addWarehouseBill("TakeOutMaster", "TakeId", "EditTakeId", "TakeOutDetail", "TL1", QDate(2026, 3, 16), false,
                     "WareName, RetuTag, TakeMan", {"一号库", yes, "王五"}, "P002", "1");
    addWarehouseBill("StockInMaster", "StockInId", "EditStockInId", "StockInDetail", "JC1", QDate(2026, 3, 17), false,
                     "WareName, RetuTag", {"二号库", no}, "P001", "13");
    addWarehouseBill("StockInMaster", "StockInId", "EditStockInId", "StockInDetail", "JC2", QDate(2026, 3, 19), false,
                     "WareName, RetuTag", {"二号库", yes}, "P001", "3");
    addWarehouseBill("OrtherStockInMaster", "OrthId", "EditOrthId", "OrtherStockInDetail", "QT1", QDate(2026, 3, 18),
                     false, "WareName, IOTag, IOType", {"一号库", yes, "报损"}, "P002", "2");
    addWarehouseBill("OrtherStockInMaster", "OrthId", "EditOrthId", "OrtherStockInDetail", "QR1", QDate(2026, 3, 18),
                     false, "WareName, IOTag, IOType", {"一号库", no, "盘盈"}, "P002", "6");

    // Exchange: 3 × 5.00 taken back at 90 % (13.50), 3 × 5.00 handed out.
    runSql(cnn(),
           "INSERT INTO QualCh_M (SaleId, EditSaleId, CustId, MakeDate, ConfDate, ConfTag, CancTag, RetuTag, CashTag, "
           "DisCount) VALUES ('QH1', 'QH1', 'C001', ?, ?, ?, ?, ?, ?, 90)",
           {at(QDate(2026, 3, 11)), at(QDate(2026, 3, 11)), yes, no, no, no});
    runSql(cnn(), "INSERT INTO QualCh_D (SaleId, ChTag, ProdId, EditProdId, Quantity, UnitPric, Cs) VALUES "
                  "('QH1', '2001', 'P001', 'P001', 3, 5, 1), ('QH1', '2002', 'P001', 'P001', 3, 5, 2)");
    // Another receipt (PayTag 13) of 7.77 from 华东商行; SK1's 25.55 is a receipt of receivables.
    ReportFixture::addPay("SK4", "C001", QDate(2026, 3, 21), true, true, "7.77");
    runSql(cnn(), "UPDATE PayMent SET PayTag = '13' WHERE PayId = 'SK4'");
    runSql(cnn(), "UPDATE PayMent SET PayTag = '11' WHERE PayId <> 'SK4'");
}

} // namespace MovementFixture
