#pragma once
// A small shop for bill tests: two customers, one employee, two warehouses, three products and one
// purchase of product P001 into 主仓库 (for the average cost).
#include "db.h"
#include "session.h"
#include "tdm.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace BillFixture {

inline QSqlDatabase cnn() { return dm().Cnn(); }

inline int count(const QString &sql, const QVariantList &params = {})
{
    return scalarSql(cnn(), sql, params).toInt();
}

inline void seed()
{
    const QSqlDatabase db = cnn();
    runSql(db, QStringLiteral("INSERT INTO Customers (CustId, EditCustId, CustName, Address, Discount) VALUES "
                              "('C001', 'C001', '华东商行', '南京路1号', 95), ('C002', 'C002', '零折客户', '北路2号', 0)"));
    runSql(db, QStringLiteral("INSERT INTO Employees (EmplId, EditEmplId, EmplName) VALUES ('E01', 'E01', '张三')"));
    runSql(db, QStringLiteral("INSERT INTO WareHouse (WareId, EditWareId, WareName) VALUES "
                              "('W01', 'W01', '主仓库'), ('W02', 'W02', '二号库')"));
    const QString ins = QStringLiteral(
        "INSERT INTO Products (ProdId, EditProdId, ProdName, Unit, ProdBarCode, PricStoc, PricSale, CPrice, TPrice, "
        "ProdBarcode1, PricSale1, BagQty) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    runSql(db, ins, {"P001", "P001", QStringLiteral("钢笔"), QStringLiteral("支"), "6900001", "6", "10", "8", "9",
                     "6900001-12", "108", "12"});
    runSql(db, ins, {"P002", "P002", QStringLiteral("笔记本"), QStringLiteral("本"), "6900002", "3", "5", "4", "4.5",
                     "", "0", "0"});
    runSql(db, ins, {"P003", "P003", QStringLiteral("墨水"), QStringLiteral("瓶"), "6900003", "2", "2.5", "2", "2",
                     "", "0", "0"});
    runSql(db, QStringLiteral("INSERT INTO StockMaster (StocId, EditStocId, SuppId, WareName, RetuTag, ConfTag, "
                              "CancTag) VALUES ('CG1', 'CG1', 'S01', '主仓库', ?, ?, ?)"),
           {Dialect::flag(false), Dialect::flag(true), Dialect::flag(false)});
    runSql(db, QStringLiteral("INSERT INTO StockDetail (StocId, ProdId, EditProdId, Quantity, UnitPric) VALUES "
                              "('CG1', 'P001', 'P001', 4, 6.5), ('CG1', 'P001', 'P001', 6, 7)"));
}

inline void setPromotion(bool on, const QDate &begin, const QDate &end)
{
    runSql(cnn(), QStringLiteral("DELETE FROM CX_Set"));
    runSql(cnn(), QStringLiteral("INSERT INTO CX_Set (IsCX, bCX, eCX) VALUES (?, ?, ?)"),
           {Dialect::flag(on), Dialect::date(begin), Dialect::date(end)});
}

template <typename T>
T *child(QWidget *w, const QString &name)
{
    return w->findChild<T *>(name);
}

// Picks a customer in a bill's customer box, as a clerk would.
inline void chooseCustomer(QWidget *w, const QString &custId)
{
    auto *box = child<QComboBox>(w, QStringLiteral("CustId"));
    box->setCurrentIndex(box->findData(custId));
}

inline QPushButton *button(QWidget *w, const char *name)
{
    return w->findChild<QPushButton *>(QString::fromLatin1(name));
}

// Counter value stored for a bill table on this station (0 when none).
inline int counter(const QString &table)
{
    return scalarSql(cnn(), QStringLiteral("SELECT COALESCE(MAX(iID), 0) FROM BillId WHERE BillName = ?"), {table})
        .toInt();
}

// Makes every update of the SaleMaster counter fail, so that a save fails after everything else was sent.
// Makes every `event` ("INSERT" or "UPDATE") on `table` fail, for rows matching `when` (SQL over NEW)
// or all rows.
inline void breakWrites(const QString &table, const QString &event, const QString &when = {})
{
    const QSqlDatabase db = cnn();
    const QString name = QStringLiteral("fail_") + table.toLower();
    if (backendOf(db) == Backend::SQLite) {
        runSql(db, QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 %4 BEGIN SELECT RAISE(ABORT, 'write broken'); END")
                       .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN ") + when));
    } else {
        runSql(db, QStringLiteral("CREATE FUNCTION %1() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                                  "'write broken'; END $$ LANGUAGE plpgsql").arg(name));
        runSql(db, QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW %4 EXECUTE FUNCTION %1()")
                       .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN (") + when + u')'));
    }
}

inline void breakSaleCounter()
{
    breakWrites(QStringLiteral("BillId"), QStringLiteral("UPDATE"), QStringLiteral("NEW.BillName = 'SaleMaster'"));
}

} // namespace BillFixture
