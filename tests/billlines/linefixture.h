#pragma once
// Products for the bill-line tests: the barcodes of the fixture sheets and collector files, a product
// sold by packages of 12, and the line columns of a sales-style grid.
#include "billdescriptor.h"
#include "db.h"
#include "tdm.h"
#include <QDir>
#include <QFile>
#include <QString>

namespace LineFixture {

inline QSqlDatabase cnn() { return dm().Cnn(); }

inline void addProduct(const QString &code, const QString &name, const QString &barcode, const QString &pricSale,
                       const QString &pricStoc, const QString &packageBarcode = {}, const QString &pricSale1 = "0",
                       const QString &bagQty = "0")
{
    runSql(cnn(),
           QStringLiteral("INSERT INTO Products (ProdId, EditProdId, ProdName, Unit, Model, ProdSpec, ProdBarCode, "
                          "PricSale, PricStoc, TPrice, CPrice, ProdBarcode1, PricSale1, BagQty) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {code, code, name, QStringLiteral("件"), QStringLiteral("M-") + code, QStringLiteral("S-") + code, barcode,
            pricSale, pricStoc, "0", "0", packageBarcode, pricSale1, bagQty});
}

// The products the fixture files refer to, plus a package product.
inline void seed()
{
    addProduct("A001", QStringLiteral("长袖衬衫"), "6901234567892", "2.5", "1.2");
    addProduct("A002", QStringLiteral("全棉T恤"), "6901234567908", "7.3", "4.1");
    addProduct("A003", QStringLiteral("保温杯"), "6901234567915", "15", "9.9");
    addProduct("C12", QStringLiteral("采集品一"), "12345", "3", "2");
    addProduct("C67", QStringLiteral("采集品二"), "67890", "5", "4");
    addProduct("PK1", QStringLiteral("矿泉水"), "6900000000011", "2", "1.1", "6900000000028", "18", "12");
}

// Sales-style line columns: code, barcode, name, quantity, price, amount.
inline QList<BillLineColumn> columns()
{
    return {{QStringLiteral("货品编号"), "EditProdId"},
            {QStringLiteral("商品条码"), "ProdBarCode", true},
            {QStringLiteral("商品名称"), "ProdName", true},
            {QStringLiteral("数量"), "Quantity", false, true},
            {QStringLiteral("单价"), "UnitPric", false, false, "0.00"},
            {QStringLiteral("金额"), "Amt", true, true, "0.00"},
            {QStringLiteral("备注"), "Remark"}};
}

inline QString fixture(const QString &name)
{
    return QDir(qEnvironmentVariable("STOCKDESK_FIXTURES")).filePath(name);
}

// A writable copy of a fixture in dir (imports rename the file they read).
inline QString copyFixture(const QString &name, const QString &dir, const QString &as = {})
{
    const QString target = QDir(dir).filePath(as.isEmpty() ? name : as);
    QFile::remove(target);
    if (!QFile::copy(fixture(name), target)) return {};
    QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

} // namespace LineFixture
