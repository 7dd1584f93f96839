#pragma once
// Rules of the small catalogues (warehouses, units, employees, stock in/out types) and of the
// category and region trees: codes, checks, storing and searching over the account-set connection.
#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Catalogues {

enum class Kind { Warehouse, Unit, Employee, StorIOType };

struct Def {
    Kind kind;
    QString table;
    QString key;        // internal code (primary key)
    QString number;     // the number the user sees and types (== key for units and types)
    QString name;
    QString prefix;     // of new codes
    QString codeColumn; // column given to NextMasterCode
    QString funId;      // rights function code
    QString nameMissing;   // message for a blank name
    bool nameLocked;       // the name never changes once stored (bills store it)
    QStringList columns;   // every column the windows write
};

const Def &def(Kind kind);

// One row: column name (as in Def::columns) -> value.
using Record = QHash<QString, QVariant>;

inline const QString CodeMissing = QStringLiteral("编号必须填写！");
inline const QString DuplicateCode = QStringLiteral("编号重复，请重新输入");
inline const QString CheckCaption = QStringLiteral("系统提示");
inline const QString DeleteQuestion = QStringLiteral("您确实要删除吗？\r删除后将不能恢复!!!");

// The next code of a catalogue: prefix followed by at least three digits.
QString nextCode(Kind kind);
// A new row: the next code in the key and the number.
Record newRecord(Kind kind);

enum class Field { None, Number, Name };
struct Check {
    QString message;
    Field field = Field::None;
    bool ok() const { return message.isEmpty(); }
};
// Blank number first, then blank name.
Check validate(Kind kind, const Record &row);

// Trims texts and fills derived values (mnemonic code of warehouses and employees from the name).
Record normalized(Kind kind, const Record &row);

enum class SaveResult { Saved, Duplicate };
// Inserts a new row. Duplicate when its key or number is already taken (compared as the old server did:
// ignoring case and trailing blanks). Other database errors throw DbError.
SaveResult insert(Kind kind, const Record &row);
// Updates the row stored under oldKey. A locked name is never written. For units and types the key is the
// number and may change; for warehouses and employees the key stays.
SaveResult update(Kind kind, const QString &oldKey, const Record &row);
void remove(Kind kind, const QString &key);
// The stored row, empty when there is none.
Record load(Kind kind, const QString &key);

// Whether another row than exceptKey holds value as key or number.
bool numberTaken(Kind kind, const QString &value, const QString &exceptKey = QString());

// List statements (first column the key).
QString listSql(Kind kind);
QStringList listTitles(Kind kind);

// Employee query: every box is a prefix match; an empty box matches everything.
struct EmployeeFilter {
    QString number, mnemonic, name, nativePlace, sex;
};
struct Query {
    QString sql;
    QVariantList params;
};
Query employeeQuery(const EmployeeFilter *filter = nullptr);
// A bound LIKE pattern that matches text starting with value (wildcards in value match themselves).
QString likePrefix(const QString &value);

// Texts shown in the editors' choice lists.
QStringList educationLevels();

// Rows read once into memory for a grid; the first column usually holds the key.
class RowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowsModel(QObject *parent = nullptr);
    // Throws DbError; the old rows stay when the query fails.
    void load(const QString &sql, const QVariantList &params, const QStringList &titles);
    void load(const Query &q, const QStringList &titles) { load(q.sql, q.params, titles); }
    void setDateColumns(const QList<int> &columns) { m_dateColumns = columns; }
    QVariant value(int row, int column) const;
    // The row whose first column equals key, -1 when none.
    int findKey(const QString &key) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_titles;
    QList<QVariantList> m_rows;
    QList<int> m_dateColumns;
};

} // namespace Catalogues

// Category and region trees: Id (counter), name, FatherId (0 at the top).
namespace CatalogueTrees {

enum class Tree { Categories, Regions };

struct Node {
    qint64 id = 0;
    QString name;
    qint64 fatherId = 0;
};

QString tableOf(Tree tree);
// Every row, parents before their children, siblings in Id order; rows whose parent is missing or that
// would form a loop are left out.
QList<Node> loadAll(Tree tree);
QList<Node> children(Tree tree, qint64 fatherId);
// Inserts a row and returns its new Id. Throws DbError.
qint64 addNode(Tree tree, qint64 fatherId, const QString &name);
void renameNode(Tree tree, qint64 id, const QString &name);
bool hasChildren(Tree tree, qint64 id);
enum class RemoveResult { Removed, HasChildren };
RemoveResult removeNode(Tree tree, qint64 id);

inline const QString HasChildrenMessage = QStringLiteral("本记录包含下级记录，不能删除！");

}
