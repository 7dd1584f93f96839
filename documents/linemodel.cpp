/*
 * Wraps a BillLineStore (an owned in-memory store unless another is set) as a Qt table model whose
 * columns come from a BillLineColumn list. The BillLines functions look products up in Products by
 * code or barcode. The model caches those look-ups, misses included, in m_products under the
 * trimmed, lower-cased code. enterProduct writes a line's code, product id and price, and
 * checkLine validates lines before storing. data() formats stored fields by kind and builds
 * calculated columns from the product or the m_calc callback. setData parses typed text and
 * reports refusals through valueRefused.
 */
#include "linemodel.h"
#include "productcatalogue.h"
#include "datagrid.h"
#include "db.h"
#include "schema.h"
#include <QRegularExpression>
#include "tdm.h"
#include <QSqlQuery>

Quantity ProductInfo::packageSize() const
{
    // A zero or negative BagQty counts as 1, so a price divided by the package size always has a
    // positive divisor.
    return bagQty > Quantity() ? bagQty : Quantity(1);
}

namespace BillLines {

namespace {

// Columns read for a line's product, in the order fromQuery reads them.
const QString ProductSelect = QStringLiteral(
    "SELECT ProdId, EditProdId, ProdName, Unit, Model, ProdSpec, ProdBarCode, ProdBarcode1, "
    "PricSale, PricStoc, TPrice, CPrice, PricSale1, BagQty FROM Products WHERE ");

ProductInfo fromQuery(const QSqlQuery &q)
{
    ProductInfo p;
    // Indices follow the column order of ProductSelect; text columns are trimmed.
    p.prodId = q.value(0).toString().trimmed();
    p.editProdId = q.value(1).toString().trimmed();
    p.name = q.value(2).toString().trimmed();
    p.unit = q.value(3).toString().trimmed();
    p.model = q.value(4).toString().trimmed();
    p.prodSpec = q.value(5).toString().trimmed();
    p.barcode = q.value(6).toString().trimmed();
    p.packageBarcode = q.value(7).toString().trimmed();
    p.pricSale = moneyOf(q.value(8));
    p.pricStoc = moneyOf(q.value(9));
    p.tPrice = moneyOf(q.value(10));
    p.cPrice = moneyOf(q.value(11));
    p.pricSale1 = moneyOf(q.value(12));
    p.bagQty = qtyOf(q.value(13));
    return p;
}

// column comes from the fixed list of look-up columns below, never from input.
std::optional<ProductInfo> findBy(const QSqlDatabase &db, const QString &column, const QString &value)
{
    const QString v = value.trimmed();
    // A blank value or a closed database finds nothing without running a query.
    if (v.isEmpty() || !db.isOpen()) return std::nullopt;
    if (column == QLatin1String("EditProdId"))
        if (const ProductCatalogue *catalogue = ProductCatalogue::on(db)) return catalogue->byCode(v);
    try {
        // The value is passed as a bound parameter; ordering by EditProdId makes the first of
        // several matching products, for example a shared barcode, the same on every call, and
        // only that first row is read.
        QSqlQuery q = runSql(db, ProductSelect + Dialect::textEquals(column) + QStringLiteral(" ORDER BY EditProdId"),
                             {v});
        if (q.next()) return fromQuery(q);
    } catch (const DbError &) {
        // A look-up that cannot run finds nothing.
    }
    return std::nullopt;
}

} // namespace

// These expose the same column list and row reader to code that runs its own product queries.
QString productSelect() { return ProductSelect; }
ProductInfo productFromQuery(const QSqlQuery &q) { return fromQuery(q); }

std::optional<ProductInfo> productByCode(const QSqlDatabase &db, const QString &editProdId)
{
    return findBy(db, QStringLiteral("EditProdId"), editProdId);
}

std::optional<ProductInfo> productByBarcode(const QSqlDatabase &db, const QString &barcode)
{
    return findBy(db, QStringLiteral("ProdBarCode"), barcode);
}

std::optional<ProductInfo> productByPackageBarcode(const QSqlDatabase &db, const QString &barcode)
{
    return findBy(db, QStringLiteral("ProdBarcode1"), barcode);
}

// Collector lines always take PricStoc. A package barcode on the sale side takes PricSale1 per
// unit; for example, 12 with a BagQty of 6 gives 2, and a failed division keeps 12. Every other
// path takes PricSale on the sale side and PricStoc otherwise.
Money defaultUnitPrice(const ProductInfo &p, PriceSide side, EntryPath path)
{
    switch (path) {
    case EntryPath::Collector:
        return p.pricStoc;
    case EntryPath::PackageBarcode:
        if (side == PriceSide::Sale) return divide(p.pricSale1, p.packageSize()).value_or(p.pricSale1);
        return p.pricStoc;
    default:
        return side == PriceSide::Sale ? p.pricSale : p.pricStoc;
    }
}

bool quantityRoundsToZero(Quantity q)
{
    // Half to even: |q| <= 0.50 rounds to 0.
    const std::int64_t u = q.units() < 0 ? -q.units() : q.units();
    // Taking the magnitude first makes -0.50 and 0.50 give the same answer; units() is the scaled
    // integer, so factor / 2 is 0.50 in units.
    return u <= Quantity::factor / 2;
}

QString checkLine(const QSqlDatabase &db, const QString &prodId, const QString &editProdId, Quantity quantity)
{
    // The checks run in a fixed order and the first failure is returned; an empty string means the
    // line passes.
    if (prodId.trimmed().isEmpty()) return BlankProductText;
    if (!productByCode(db, editProdId)) return UnknownProductPrefix + editProdId.trimmed() + UnknownProductSuffix;
    if (quantityRoundsToZero(quantity)) return ZeroQuantityText;
    return {};
}

} // namespace BillLines

using namespace BillLines;

namespace {

enum class FieldKind { Text, Qty, Money };

// Detail columns by name: quantities and tax rates have 2 decimals, prices and amounts 4.
FieldKind kindOf(const QString &field)
{
    const QString f = field.toLower();
    // Names are matched case-insensitively against these suffixes. For example, "BagQty" is a
    // quantity, "SaleAmt" is money and "ProdName" is text.
    if (f == u"quantity" || f == u"tax" || f.endsWith(u"qty") || f == u"nowstrore" || f == u"computerstore")
        return FieldKind::Qty;
    if (f.endsWith(u"pric") || f.endsWith(u"price") || f.endsWith(u"amt") || f.endsWith(u"amount"))
        return FieldKind::Money;
    return FieldKind::Text;
}

// Any field outside productFields() gives an empty string.
QString productField(const ProductInfo &p, const QString &field)
{
    const QString f = field.toLower();
    if (f == u"prodname") return p.name;
    if (f == u"unit") return p.unit;
    if (f == u"model") return p.model;
    if (f == u"prodspec") return p.prodSpec;
    if (f == u"prodbarcode") return p.barcode;
    if (f == u"cprice") return p.cPrice.toString();
    if (f == u"tprice") return p.tPrice.toString();
    return {};
}

} // namespace

const QStringList &BillLineModel::productFields()
{
    // displayValue answers these fields from the product record itself instead of asking m_calc.
    static const QStringList f{QStringLiteral("ProdName"), QStringLiteral("Unit"), QStringLiteral("Model"),
                               QStringLiteral("ProdSpec"), QStringLiteral("ProdBarCode"), QStringLiteral("Cprice"),
                               QStringLiteral("TPrice")};
    return f;
}

// m_store starts at the owned memory store, so the model is usable before setStore is called.
BillLineModel::BillLineModel(QList<BillLineColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_memory(std::make_unique<MemoryLineStore>()),
      m_store(m_memory.get())
{
}

BillLineModel::~BillLineModel() = default;

void BillLineModel::setStore(BillLineStore *store)
{
    beginResetModel();
    // A null store goes back to the owned memory store; the cache is cleared because the new
    // store's codes may be different.
    m_store = store ? store : m_memory.get();
    m_products.clear();
    endResetModel();
}

void BillLineModel::reload()
{
    beginResetModel();
    m_products.clear();
    endResetModel();
}

QSqlDatabase BillLineModel::database() const
{
    // The model's own connection wins when valid; otherwise the shared connection is used.
    return m_db.isValid() ? m_db : dm().Cnn();
}

int BillLineModel::columnOf(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString BillLineModel::fieldOf(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).field : QString();
}

int BillLineModel::lineCount() const
{
    return m_store->count();
}

QVariant BillLineModel::lineValue(int line, const QString &field) const
{
    if (line < 0 || line >= lineCount()) return {};
    return m_store->value(line, field);
}

void BillLineModel::setLineValue(int line, const QString &field, const QVariant &value)
{
    // Read-only models and out-of-range lines are ignored silently; otherwise the whole row is
    // announced as changed.
    if (m_readOnly || line < 0 || line >= lineCount()) return;
    m_store->setValue(line, field, value);
    lineChanged(line);
}

int BillLineModel::appendLine()
{
    if (m_readOnly) return -1;
    const int n = lineCount();
    // The insert notifications assume the store appends at index n; a read-only model returns -1
    // and adds nothing.
    beginInsertRows({}, n, n);
    const int line = m_store->append();
    endInsertRows();
    return line;
}

void BillLineModel::removeLine(int line)
{
    if (m_readOnly || line < 0 || line >= lineCount()) return;
    beginRemoveRows({}, line, line);
    m_store->remove(line);
    endRemoveRows();
}

bool BillLineModel::isBlankLine(int line) const
{
    // A line is blank when it has no code, no product id and a zero quantity; an out-of-range line
    // is never blank, so addLines appends instead.
    if (line < 0 || line >= lineCount()) return false;
    return lineValue(line, CodeField).toString().trimmed().isEmpty()
        && lineValue(line, ProdIdField).toString().trimmed().isEmpty()
        && Quantity::fromVariant(lineValue(line, QuantityField)).isZero();
}

std::optional<ProductInfo> BillLineModel::lookUp(const QString &code) const
{
    const QString key = code.trimmed().toLower();
    if (key.isEmpty()) return std::nullopt;
    auto it = m_products.constFind(key);
    if (it != m_products.constEnd()) return *it;
    auto p = productByCode(database(), key);
    // Misses are cached too, so an unknown code is not queried again until its entry is removed or
    // the cache is cleared.
    m_products.insert(key, p);
    return p;
}

std::optional<ProductInfo> BillLineModel::product(int line) const
{
    return lookUp(lineValue(line, CodeField).toString());
}

std::optional<ProductInfo> BillLineModel::enterProduct(int line, const QString &code, EntryPath path,
                                                       std::optional<Money> price)
{
    if (m_readOnly || line < 0 || line >= lineCount()) return std::nullopt;
    const QString c = code.trimmed();
    // The cached entry is dropped first, so a code entered here is always looked up again.
    m_products.remove(c.toLower());
    auto p = lookUp(c);
    if (p) {
        enterProduct(line, *p, path, price);
    } else {
        // An unknown code is stored as both code and product id; the price is left unchanged and
        // productEntered is not emitted.
        m_store->setValue(line, CodeField, c);
        m_store->setValue(line, ProdIdField, c);
        lineChanged(line);
    }
    return p;
}

void BillLineModel::enterProduct(int line, const ProductInfo &product, EntryPath path, std::optional<Money> price)
{
    if (m_readOnly || line < 0 || line >= lineCount()) return;
    // Caching under the product's own code lets product(line) find it later without a query.
    m_products.insert(product.editProdId.toLower(), product);
    m_store->setValue(line, CodeField, product.editProdId);
    m_store->setValue(line, ProdIdField, m_internalProdId ? product.prodId : product.editProdId);
    if (!m_priceField.isEmpty()) {
        // Price order: the explicit price, then m_pricer, then defaultUnitPrice for the model's
        // side. No price is written when no price field is set.
        std::optional<Money> unit = price;
        if (!unit && m_pricer) unit = m_pricer(line, product, path);
        if (!unit) unit = defaultUnitPrice(product, m_side, path);
        m_store->setValue(line, m_priceField, unit->toString());
    }
    lineChanged(line);
    emit productEntered(line, product.editProdId, path);
}

QString BillLineModel::checkLine(int line) const
{
    if (line < 0 || line >= lineCount()) return {};
    // A custom check replaces every built-in check.
    if (m_lineCheck) return m_lineCheck(line);
    const QString code = lineValue(line, CodeField).toString();
    QString prodId = lineValue(line, ProdIdField).toString();
    // The product id falls back to the code, so a line with only a code passes the blank check.
    if (prodId.trimmed().isEmpty()) prodId = code;
    if (prodId.trimmed().isEmpty()) return BlankProductText;
    if (!lookUp(code)) {
        // Not cached as missing for good: the product may have been added meanwhile.
        m_products.remove(code.trimmed().toLower());
        // The second look-up runs against the database because the cached miss was just removed.
        if (!lookUp(code)) return UnknownProductPrefix + code.trimmed() + UnknownProductSuffix;
    }
    if (quantityRoundsToZero(Quantity::fromVariant(lineValue(line, QuantityField)))) return ZeroQuantityText;
    return {};
}

int BillLineModel::checkLines(QString *message) const
{
    // Returns the index of the first failing line and its message, or -1 with the message cleared;
    // message may be null.
    for (int i = 0; i < lineCount(); ++i) {
        const QString m = checkLine(i);
        if (!m.isEmpty()) {
            if (message) *message = m;
            return i;
        }
    }
    if (message) message->clear();
    return -1;
}

void BillLineModel::refreshCalculated()
{
    // Clearing the cache makes calculated columns re-read their products; one dataChanged covers
    // every cell.
    m_products.clear();
    if (lineCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(lineCount() - 1, columnCount() - 1));
}

void BillLineModel::lineChanged(int line)
{
    if (columnCount() > 0) emit dataChanged(index(line, 0), index(line, columnCount() - 1));
}

int BillLineModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no rows.
    return parent.isValid() ? 0 : lineCount();
}

int BillLineModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant BillLineModel::displayValue(int line, const BillLineColumn &c) const
{
    // Stored values are reformatted by field kind; null or invalid values show as empty.
    if (!c.calculated) {
        const QVariant v = lineValue(line, c.field);
        if (v.isNull() || !v.isValid()) return {};
        switch (kindOf(c.field)) {
        case FieldKind::Qty: return Quantity::fromVariant(v).toString();
        case FieldKind::Money: return Money::fromVariant(v).toString();
        case FieldKind::Text: return v.toString();
        }
        return v;
    }
    // Models without product lines never look products up; m_calc gets an empty ProductInfo
    // instead.
    if (!m_productLines) return m_calc ? m_calc(line, c.field, ProductInfo{}) : QVariant();
    // Calculated columns stay empty while the code is not a known product.
    const auto p = product(line);
    if (!p) return {};
    // Product fields are answered from the product; the other calculated fields come from m_calc,
    // or stay empty without it.
    if (productFields().contains(c.field, Qt::CaseInsensitive)) return productField(*p, c.field);
    return m_calc ? m_calc(line, c.field, *p) : QVariant();
}

QVariant BillLineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= lineCount() || index.column() >= m_columns.size()) return {};
    const BillLineColumn &c = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // An amount too large for money must not escape a paint.
        try {
            return displayValue(index.row(), c);
        } catch (const FixedOverflow &) {
            return datagrid::OverflowText;
        }
    case Qt::TextAlignmentRole:
        // Quantity and money columns are right-aligned; text keeps the view's default alignment.
        if (kindOf(c.field) != FieldKind::Text) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

bool BillLineModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only EditRole writes are accepted, and calculated columns refuse every write.
    if (m_readOnly || role != Qt::EditRole || !index.isValid() || index.row() >= lineCount()) return false;
    const BillLineColumn &c = m_columns.at(index.column());
    if (c.calculated) return false;
    const int line = index.row();
    const QString text = value.toString().trimmed();
    if (c.field.compare(CodeField, Qt::CaseInsensitive) == 0) {
        // Retyping the same code is accepted without re-entering it, so the line's price is not
        // reset.
        if (text == lineValue(line, CodeField).toString().trimmed()) return true;
        // Clearing the code empties only the code and product id; quantity and other values stay.
        if (text.isEmpty()) {
            m_store->setValue(line, CodeField, QString());
            m_store->setValue(line, ProdIdField, QString());
            lineChanged(line);
            return true;
        }
        enterProduct(line, text, EntryPath::Typed);
        return true;
    }
    QString why;
    const std::optional<QString> v = typedValue(c, text, &why);
    // A refused value leaves the line unchanged and records the reason in m_lastRefusal.
    if (!v) return refuse(line, c.field, why);
    // A successful write clears the reason left by an earlier refusal.
    m_lastRefusal.clear();
    setLineValue(line, c.field, *v);
    return true;
}

QString BillLineModel::outOfRangeText(const QString &caption, const QString &max)
{
    // %1 takes the caption and both %2 take the same maximum, giving the negative and positive
    // bound.
    return QStringLiteral("%1超出范围！只能输入 -%2 至 %2 之间的数。").arg(caption, max);
}

bool BillLineModel::refuse(int line, const QString &field, const QString &message)
{
    m_lastRefusal = message;
    emit valueRefused(line, field, message);
    return false;
}

std::optional<QString> BillLineModel::typedValue(const BillLineColumn &c, const QString &text, QString *why) const
{
    const Schema::Table *t = m_detailTable.isEmpty() ? nullptr : Schema::findTable(m_detailTable);
    const Schema::Column *col = t ? t->column(c.field) : nullptr;
    // The kind is first guessed from the name, and a known schema column's kind then overrides the
    // guess.
    FieldKind kind = kindOf(c.field);
    if (col) {
        switch (col->kind) {
        case Schema::Kind::Qty: kind = FieldKind::Qty; break;
        case Schema::Kind::Money: kind = FieldKind::Money; break;
        case Schema::Kind::Text: kind = FieldKind::Text; break;
        default: break;
        }
    }
    if (kind == FieldKind::Text) {
        // Cut to the column's width (the cell editor stops typing there already).
        return col && col->width > 0 ? text.left(col->width) : text;
    }
    // Blank numeric input stores zero in the column's format.
    if (text.isEmpty()) return kind == FieldKind::Qty ? Quantity().toString() : Money().toString();
    // Accepts forms like "12", "-3.", ".5" and "+1.25"; rejects "1e3", "1,000" and inner spaces.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!number.match(text).hasMatch()) {
        *why = c.caption + NotANumberText;
        return std::nullopt;
    }
    // Without a schema column, a column of the derived kind sets the allowed range, and a
    // placeholder table named "-" stands in when no detail table is set.
    const Schema::Column fallback{c.field, kind == FieldKind::Qty ? Schema::Kind::Qty : Schema::Kind::Money};
    const Schema::Column &range = col ? *col : fallback;
    const Schema::Table none{m_detailTable.isEmpty() ? QStringLiteral("-") : m_detailTable, {}, {}, {}, {}};
    const bool fits = Schema::fitError(t ? *t : none, range, text).isEmpty();
    std::optional<QString> value;
    if (fits) {
        if (kind == FieldKind::Qty) {
            if (auto q = Quantity::parse(text)) value = q->toString();
        } else if (auto m = Money::parse(text)) {
            value = m->toString();
        }
    }
    // Text that does not fit the range, or fits but does not parse, gets the out-of-range message.
    if (!value) *why = outOfRangeText(c.caption, Schema::maxMagnitude(range));
    return value;
}

Qt::ItemFlags BillLineModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Cells are editable unless the model is read-only or the column is calculated.
    if (!m_readOnly && index.column() < m_columns.size() && !m_columns.at(index.column()).calculated)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant BillLineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns.at(section).caption;
    // Rows are numbered from 1 in the vertical header.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
    return {};
}
