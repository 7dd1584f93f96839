/*
 * Header-only helpers that seed the test database over the connection from dm() with plain SQL,
 * bypassing the ProductRules checks so tests can set up any numbers or states. count and
 * productCount read values back through scalarSql; product builds an unsaved Product for tests
 * that go through ProductRules::save. barcodeClasses builds on addClassAttribute and addValue to
 * give the barcode tests a fixed two-class layout.
 */
#pragma once
// Small fixtures for the product tests: products, categories, classes and attribute values.
#include "db.h"
#include "products.h"
#include "tdm.h"
#include <QSqlQuery>
#include <QTest>

namespace fixture {

inline QSqlDatabase cnn() { return dm().Cnn(); }

inline int count(const QString &sql, const QVariantList &params = {})
{
    // toInt turns a NULL or non-numeric result into 0.
    return scalarSql(cnn(), sql, params).toInt();
}

inline int productCount() { return count(QStringLiteral("SELECT COUNT(*) FROM Products")); }

// A product row with the required columns filled.
inline ProductRules::Product product(const QString &id, const QString &name, const QString &category = QString())
{
    // prodId and editProdId start equal; renumbering tests change editProdId alone. Unit and both
    // prices are filled because saves without them are refused.
    ProductRules::Product p;
    p.prodId = id;
    p.editProdId = id;
    p.name = name;
    p.unit = QStringLiteral("个");
    p.priceSale = Money(10);
    p.priceStock = Money(6);
    p.category = category;
    return p;
}

// Inserts a product directly (any number, no rules).
inline void insertProduct(const QString &id, const QString &name, const QString &barcode = QString(),
                          const QString &category = QString(), bool inUse = true)
{
    // An empty barcode or category is bound as a typed null QString, so the column gets NULL
    // instead of an empty string; inUse goes through Dialect::flag before it is stored.
    runSql(cnn(),
           QStringLiteral("INSERT INTO Products (ProdId, EditProdId, ProdName, ProdBarCode, Category, Unit, "
                          "PricSale, PricStoc, UseStat) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {id, id, name, barcode.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(barcode),
            category.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(category), QStringLiteral("个"),
            QStringLiteral("1.0000"), QStringLiteral("1.0000"), Dialect::flag(inUse)});
}

// Adds a category and returns its Id.
inline int addCategory(const QString &name, int fatherId = 0)
{
    runSql(cnn(), QStringLiteral("INSERT INTO Cotegories (name, FatherId) VALUES (?, ?)"), {name, fatherId});
    // Takes the largest Id as the new row's, so Ids must grow with each insert.
    return scalarSql(cnn(), QStringLiteral("SELECT MAX(Id) FROM Cotegories")).toInt();
}

inline void addUnit(const QString &id, const QString &name)
{
    runSql(cnn(), QStringLiteral("INSERT INTO Units (UnitId, UnitName) VALUES (?, ?)"), {id, name});
}

inline void addClassAttribute(int cateId, const QString &cateName, const QString &property, const QString &field,
                              int width)
{
    runSql(cnn(),
           QStringLiteral("INSERT INTO ProdCate (CateId, CateName, Property, FieldName, Width) VALUES (?, ?, ?, ?, ?)"),
           {cateId, cateName, property, field, width});
}

inline void addValue(int cateId, const QString &field, const QString &content)
{
    // Rows are added in call order; the barcode tests read a value's code from its position.
    runSql(cnn(), QStringLiteral("INSERT INTO ProdKind_D (CateId, FieldName, Content) VALUES (?, ?, ?)"),
           {cateId, field, content});
}

// Two classes: "服装" (1: one attribute) and "鞋类" (2: widths 2, 2 and 1 with values).
inline void barcodeClasses()
{
    // Class 1 has one width-1 attribute and no values; class 2 has widths 2, 2 and 1, five digits
    // in all.
    addClassAttribute(1, QStringLiteral("服装"), QStringLiteral("颜色"), QStringLiteral("F1"), 1);
    addClassAttribute(2, QStringLiteral("鞋类"), QStringLiteral("使用部位"), QStringLiteral("F1"), 2);
    addClassAttribute(2, QStringLiteral("鞋类"), QStringLiteral("产品功能"), QStringLiteral("F2"), 2);
    addClassAttribute(2, QStringLiteral("鞋类"), QStringLiteral("产品用途"), QStringLiteral("F3"), 1);
    // Three values for F1, two for F2 and one for F3, in this order.
    for (const char *v : {"头部", "手部", "足部"}) addValue(2, QStringLiteral("F1"), QString::fromUtf8(v));
    for (const char *v : {"防滑", "保暖"}) addValue(2, QStringLiteral("F2"), QString::fromUtf8(v));
    addValue(2, QStringLiteral("F3"), QStringLiteral("运动"));
}

} // namespace fixture
