#pragma once
// Product rules over the data layer: numbering, the save checks, category subtrees, search
// conditions, deletes and pictures. No widgets here; TFrmProd and TFrmProdEdit show them.
#include "money.h"
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace ProductRules {

// Texts shown by the product windows.
namespace Text {
inline const QString Caption = QStringLiteral("Zorvan软件提示");
inline const QString NumberInSales = QStringLiteral("此货品编号不允许修改,因为他已经在发生的销售业务中使用.");
inline const QString NumberInPurchases =
    QStringLiteral("此货品编号不允许修改,因为他已经在发生的采购进货业务中使用.");
inline const QString DuplicateName = QStringLiteral("商品名称同名，不可重复.");
inline const QString SaveFailed = QStringLiteral("保存时出错,有星号的是必填项;货品编号不可重复.");
inline const QString Saved = QStringLiteral("保存成功!");
inline const QString DeleteQuestion = QStringLiteral("您确实要删除吗？\r删除后将不能恢复!!!");
inline const QString Loading = QStringLiteral("正从数据库获取数据...");
}

// One row of Products as the edit dialog holds it. Empty texts and unset numbers are stored as NULL.
struct Product {
    QString prodId;
    QString editProdId;
    QString barcode;
    QString memoCode;
    QString name;
    QString prodSpec;
    QString model;
    QString category;   // Cotegories.Id as text
    QString area;
    QString unit;
    std::optional<Money> priceSale;
    std::optional<Money> priceStock;
    std::optional<Money> specialPrice;   // TPrice
    std::optional<Money> promoPrice;     // CPrice
    bool specialOn = false;              // IsTj
    bool promoOn = false;                // IsCj
    std::optional<int> stockUpper;
    std::optional<int> stockLower;
    bool inUse = true;
    QString features;   // CharAc
    QString remark;     // Remark1
    QByteArray picture; // JPEG bytes
    QString bagBarcode; // ProdBarcode1
    std::optional<qint64> bagQty;
    QString bagUnit;    // Unit1
    std::optional<Money> bagPrice; // PricSale1 (2 decimals)
};

// Next product number: NextMasterCode over Products.ProdID without prefix ("001", "010", "100",
// or "P..." when some number is not all digits). Throws DbError when no number can be made.
QString nextNumber();

// Mnemonic code of a name: lower-case pinyin initials, at most 10 characters.
QString memoCodeOf(const QString &name);

// 13 random decimal digits.
QString randomBarcode();

// Reads one product; nullopt when there is none with that key.
std::optional<Product> load(const QString &prodId);

enum class SaveStatus { Saved, NumberInSales, NumberInPurchases, DuplicateName, Failed };
struct SaveResult {
    SaveStatus status = SaveStatus::Failed;
    QString error;   // the database's message when Failed
};

// Saves p (new or modified). originalId is the key the product was opened with (modify mode).
// In new mode an empty barcode becomes the product number. ProdId is set to EditProdId.
// Runs in one transaction; on success p holds what was written.
SaveResult save(Product &p, bool newMode, const QString &originalId = QString());

// The message for a refused or failed save ("" when saved).
QString messageOf(SaveStatus s);

// Deletes the products in one transaction; false (nothing deleted) on a database error.
bool remove(const QStringList &prodIds);

// Moves the products into a category in one transaction; false on a database error.
bool setCategory(const QStringList &prodIds, const QString &categoryId);

// Picture bytes of a product ("" when none).
QByteArray pictureOf(const QString &prodId);

// Categories.
struct Category {
    int id = 0;
    QString name;   // trimmed
    int fatherId = 0;
};
QList<Category> categories();
// Ids of every category below id (depth first, pre-order) followed by id itself.
QList<int> subtreeIds(const QList<Category> &all, int id);

// Unit names in table order.
QStringList unitNames();

// Search boxes of the product finder, in their order.
struct Criteria {
    QString barcode;     // exact
    QString name;        // contains
    QString number;      // exact EditProdId
    QString memoCode;    // contains
    QString bagBarcode;  // exact ProdBarcode1
    QString area;        // contains
    QString remark;      // contains
    bool isEmpty() const;
};

// A list filter: a WHERE clause with placeholders and its bound values.
struct Filter {
    QString where;       // "" = all products
    QVariantList params;
};
// Products in use matching every non-empty (trimmed) box; texts are matched literally.
Filter searchFilter(const Criteria &c);
// Products of a category and everything below it.
Filter categoryFilter(const QList<Category> &all, int id);

// The list columns, in grid order.
struct ListColumn {
    QString column;
    QString title;
};
const QList<ListColumn> &listColumns();

// One product row of the list: values by column name.
using ListRow = QMap<QString, QVariant>;
// Products matching filter, ordered by number.
QList<ListRow> list(const Filter &filter = {});

} // namespace ProductRules
