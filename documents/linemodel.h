#pragma once
// Bill lines without widgets: the product a line refers to, the unit price of each entry path, the line
// checks, and BillLineModel, the detail lines of a bill as a table model. Stored columns come from a line
// store (the bill's cached lines); product columns (name, unit, model, ProdSpec, barcode, special
// and promotion prices) are read from Products by EditProdId; the bill's own calculated columns
// (amounts) come from a callback.
#include "billdescriptor.h"
#include "money.h"
#include <QAbstractTableModel>
#include <QHash>
#include <QSqlDatabase>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <QSqlQuery>
#include <optional>

// What a line shows of its product and the prices its entry paths take.
struct ProductInfo {
    QString prodId;
    QString editProdId;
    QString name;           // ProdName
    QString unit;
    QString model;
    QString prodSpec;           // ProdSpec
    QString barcode;        // ProdBarCode (the unit barcode)
    QString packageBarcode; // ProdBarcode1
    Money pricSale;
    Money pricStoc;
    Money tPrice;           // special price
    Money cPrice;           // promotion price
    Money pricSale1;        // package price
    Quantity bagQty;        // pieces per package

    // Pieces per package: BagQty when positive, else 1.
    Quantity packageSize() const;
};

namespace BillLines {

// Texts of the line checks.
inline const QString BlankProductText = QStringLiteral("商品不能为空!!");
inline const QString UnknownProductPrefix = QStringLiteral("查无商品:");
inline const QString UnknownProductSuffix = QStringLiteral("!!!");
inline const QString ZeroQuantityText = QStringLiteral("数量不能为0!!");

// Which price list a bill takes its prices from.
enum class PriceSide { Sale, Purchase };

// How a product came into a line.
enum class EntryPath {
    Typed,          // code typed into the first column
    LookUp,         // chosen in the product look-up window
    UnitBarcode,    // scanner, ProdBarCode
    PackageBarcode, // scanner, ProdBarcode1
    Spreadsheet,    // "导入EXCEL"
    Collector,      // "采集器导入"
    Other           // set by the bill itself (e.g. an order drawn in)
};

// Look-ups in Products (trimmed value, compared without regard to case or trailing blanks).
// "SELECT <product columns> FROM Products WHERE " and the reader of one such row.
QString productSelect();
ProductInfo productFromQuery(const QSqlQuery &q);
std::optional<ProductInfo> productByCode(const QSqlDatabase &db, const QString &editProdId);
std::optional<ProductInfo> productByBarcode(const QSqlDatabase &db, const QString &barcode);
std::optional<ProductInfo> productByPackageBarcode(const QSqlDatabase &db, const QString &barcode);

// The unit price an entry path gives when the bill has no rule of its own: the side's price list
// (PricSale / PricStoc); a package scan on the sales side PricSale1 / package size; the collector
// PricStoc on either side.
Money defaultUnitPrice(const ProductInfo &product, PriceSide side, EntryPath path);

// Whether a quantity rounds (half to even) to the whole number 0: 0.4 and 0.5 do, 0.6 does not.
bool quantityRoundsToZero(Quantity q);

// The line checks in order: blank product, code unknown in Products, quantity rounding to 0.
// Returns the message of the first refusal, "" when the line may be stored.
QString checkLine(const QSqlDatabase &db, const QString &prodId, const QString &editProdId, Quantity quantity);

} // namespace BillLines


// Where the lines live. The model reads and writes through it and never keeps copies of its own.
class BillLineStore {
public:
    virtual ~BillLineStore() = default;
    virtual int count() const = 0;
    virtual QVariant value(int line, const QString &field) const = 0;
    virtual void setValue(int line, const QString &field, const QVariant &value) = 0;
    // Appends an empty line (with the bill's defaults); returns its index.
    virtual int append() = 0;
    virtual void remove(int line) = 0;
};

// Lines held in memory (used when no bill store is given, and by tests).
class MemoryLineStore : public BillLineStore {
public:
    int count() const override { return int(lines.size()); }
    QVariant value(int line, const QString &field) const override { return lines.at(line).value(field); }
    void setValue(int line, const QString &field, const QVariant &v) override { lines[line].insert(field, v); }
    int append() override { lines.append(defaults); return int(lines.size()) - 1; }
    void remove(int line) override { lines.removeAt(line); }

    QList<QVariantMap> lines;
    QVariantMap defaults;   // values of every appended line
};

// Adapter over any cached bill offering lineCount / lineValue / setLineValue / appendLine / removeLine
// (e.g. BillDocument).
template <class Document>
class DocumentLineStore : public BillLineStore {
public:
    explicit DocumentLineStore(Document &doc) : m_doc(doc) {}
    int count() const override { return m_doc.lineCount(); }
    QVariant value(int line, const QString &field) const override { return m_doc.lineValue(line, field); }
    void setValue(int line, const QString &field, const QVariant &v) override { m_doc.setLineValue(line, field, v); }
    int append() override { return m_doc.appendLine(); }
    void remove(int line) override { m_doc.removeLine(line); }

private:
    Document &m_doc;
};

class BillLineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Names of the fields the model knows.
    static inline const QString CodeField = QStringLiteral("EditProdId");
    static inline const QString ProdIdField = QStringLiteral("ProdId");
    static inline const QString QuantityField = QStringLiteral("Quantity");
    static inline const QString PriceField = QStringLiteral("UnitPric");
    static inline const QString TaxField = QStringLiteral("Tax");
    static inline const QString RemarkField = QStringLiteral("Remark");
    // Calculated product fields filled by the model itself.
    static const QStringList &productFields();   // ProdName, Unit, Model, ProdSpec, ProdBarCode, Cprice, TPrice

    // Value of one of the bill's calculated fields of a line whose product was found (e.g. Amt).
    // Return an invalid QVariant to leave the cell empty.
    using Calculator = std::function<QVariant(int line, const QString &field, const ProductInfo &product)>;
    // The bill's unit price for a product entered by a path; nullopt keeps the default price.
    using Pricer = std::function<std::optional<Money>(int line, const ProductInfo &product, BillLines::EntryPath path)>;

    explicit BillLineModel(QList<BillLineColumn> columns, QObject *parent = nullptr);
    ~BillLineModel() override;

    // The store (not owned); nullptr goes back to the model's own memory store.
    void setStore(BillLineStore *store);
    BillLineStore *store() const { return m_store; }
    MemoryLineStore *memoryStore() const { return m_memory.get(); }
    // Re-reads everything after the store changed behind the model's back (a bill loaded or saved).
    void reload();

    // The account-set connection to use (default: dm().Cnn()).
    void setDatabase(const QSqlDatabase &db) { m_db = db; }
    QSqlDatabase database() const;

    void setPriceSide(BillLines::PriceSide side) { m_side = side; }
    BillLines::PriceSide priceSide() const { return m_side; }
    void setCalculator(Calculator c) { m_calc = std::move(c); }
    void setPricer(Pricer p) { m_pricer = std::move(p); }
    // Stored price field ("" when the bill's lines have none).
    void setPriceField(const QString &field) { m_priceField = field; }
    // Warehouse bills store the product's internal ProdId; the others the code as entered (default).
    void setInternalProdId(bool on) { m_internalProdId = on; }
    // Lines that are not products (e.g. the allocations of a receipt): calculated columns come from the
    // calculator whether or not a product is found.
    void setProductLines(bool on) { m_productLines = on; }
    QString priceField() const { return m_priceField; }

    const QList<BillLineColumn> &columns() const { return m_columns; }
    int columnOf(const QString &field) const;
    QString fieldOf(int column) const;

    // Lines.
    int lineCount() const;
    QVariant lineValue(int line, const QString &field) const;
    void setLineValue(int line, const QString &field, const QVariant &value);
    // Appends an empty line; returns its index.
    int appendLine();
    void removeLine(int line);
    // Whether a line has neither a product nor a quantity (an appended line nobody filled).
    bool isBlankLine(int line) const;

    // Enters a product into a line: EditProdId and ProdId := code (ProdId := the product's own id with
    // setInternalProdId), the unit price as the path gives it
    // (explicit price first, then the bill's pricer, then the default). Returns the product, nullopt when the
    // code is unknown (the code is written all the same and the price is left alone).
    std::optional<ProductInfo> enterProduct(int line, const QString &code, BillLines::EntryPath path,
                                            std::optional<Money> price = std::nullopt);
    // Same, for a product already read.
    void enterProduct(int line, const ProductInfo &product, BillLines::EntryPath path,
                      std::optional<Money> price = std::nullopt);

    // The product of a line (cached per code until reload()), nullopt when blank or unknown.
    std::optional<ProductInfo> product(int line) const;
    // Line checks of one line; "" when it may be stored.
    QString checkLine(int line) const;
    // First failing line, -1 when all pass; message in *message.
    int checkLines(QString *message = nullptr) const;

    // Recomputes every calculated column (e.g. after a master value such as the discount changed).
    void refreshCalculated();

    // QAbstractItemModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // A product was entered into a line (after the price was set); the bill may add its own values.
    void productEntered(int line, const QString &code, BillLines::EntryPath path);

private:
    QVariant displayValue(int line, const BillLineColumn &c) const;
    void lineChanged(int line);
    std::optional<ProductInfo> lookUp(const QString &code) const;

    QList<BillLineColumn> m_columns;
    std::unique_ptr<MemoryLineStore> m_memory;
    BillLineStore *m_store;
    QSqlDatabase m_db;
    BillLines::PriceSide m_side = BillLines::PriceSide::Sale;
    QString m_priceField = PriceField;
    bool m_internalProdId = false;
    bool m_productLines = true;
    Calculator m_calc;
    Pricer m_pricer;
    mutable QHash<QString, std::optional<ProductInfo>> m_products;
};
