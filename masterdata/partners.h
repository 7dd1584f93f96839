#pragma once
// Rules of the trading partners (customers and suppliers) and of their classification trees
// (ClientKind, SuppKind): codes, checks, storing, searching, over the account-set connection.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace Partners {

enum class Family { Customer, Supplier };

struct Def {
    Family family;
    QString table;       // "Customers" / "Suppliers"
    QString key;         // internal key column
    QString number;      // partner number column
    QString name;        // short name column
    QString allName;     // full name column
    QString email;       // e-mail column (spelt differently in the two tables)
    QString prefix;      // "K" / "G"
    QString codeColumn;  // column given to NextMasterCode
    QString funId;       // "0101" / "0102"
    QString listCaption, editCaption, findCaption;
    QString numberMissing, nameMissing;
    QStringList columns; // every column the edit dialog writes (key first)
};

const Def &def(Family family);

// One row: column name (as in Def::columns) -> value.
using Record = QHash<QString, QVariant>;

inline const QString CheckCaption = QStringLiteral("系统提示");
inline const QString DeleteQuestion = QStringLiteral("您确实要删除吗？\r删除后将不能恢复!!!");
inline const QString DuplicateNumber = QStringLiteral("编号重复，请重新输入");
inline const QString SaveFailed = QStringLiteral("数据保存失败，请重试！");
// Discount of a customer saved without one.
inline constexpr int DefaultDiscount = 100;

// The next partner code: prefix and at least three digits, taken from the keys (not the typed numbers).
QString nextCode(Family family);
// A new row: the next code in the key and the number, everything else empty.
Record newRecord(Family family);

enum class Field { None, Number, Name };
struct Check {
    QString message;
    Field field = Field::None;
    bool ok() const { return message.isEmpty(); }
};
// Empty number first, then empty name (texts trimmed).
Check validate(Family family, const Record &row);

// Trims texts, cuts them to their column widths, refills the mnemonic code from the name and, for
// customers, sets an empty discount to 100.
Record normalized(Family family, const Record &row);

enum class SaveResult { Saved, DuplicateNumber, Missing };
// Inserts a new row (normalized). When another workstation took the key meanwhile, the next free key is
// used; the typed number is kept. The key actually stored is returned through storedKey.
// DuplicateNumber when another row holds the number (ignoring case and trailing blanks).
// Other database errors throw DbError.
SaveResult insert(Family family, const Record &row, QString *storedKey = nullptr);
// Updates the row stored under key (the key never changes); Missing when no row has that key any more.
SaveResult update(Family family, const QString &key, const Record &row);
void remove(Family family, const QString &key);
// The stored row, empty when there is none.
Record load(Family family, const QString &key);

// The search dialog's boxes; every box is a prefix match and an empty box matches everything.
struct Filter {
    QString number, mnemonic, name, region, contact;
};
struct Query {
    QString sql;
    QVariantList params;
};
// The list statement (key first, then the grid's columns), narrowed by filter when given.
Query listQuery(Family family, const Filter *filter = nullptr);
// Grid titles of listQuery's columns (the key's title first; the grid hides it).
QStringList listTitles(Family family);
// Index of the address column in listQuery (its footer counts the rows).
inline constexpr int AddressColumn = 5;
// A bound LIKE pattern (escape '!') that matches text starting with value; wildcards in value match themselves.
QString likePrefix(const QString &value);

// The condition a main-menu search hands to the list window it opens. Cleared when a search dialog is
// shown and when a list window is destroyed.
void storeCondition(Family family, const Filter &filter);
std::optional<Filter> storedCondition(Family family);
void clearCondition(Family family);

} // namespace Partners


