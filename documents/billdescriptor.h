#pragma once
// What a bill kind is made of (tables, keys, numbering, header fields, line columns) and the cached bill
// that an editor works on: master row, lines and the side rows its posting writes, saved in one transaction.
#include "db.h"
#include "money.h"
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

enum class BillState { Open, Voided, Posted, Reversed };

// One column of the line grid.
struct BillLineColumn {
    QString caption;
    QString field;            // stored detail column or calculated field name
    bool calculated = false;  // filled by the bill's rules, read-only
    bool footerSum = false;   // Σ in the footer row
    QString format;           // display format, e.g. "0.00"
};

struct BillDescriptor {
    QString masterTable;      // e.g. "SaleMaster"
    QString detailTable;      // e.g. "SaleDetail"
    QString keyColumn;        // internal id, e.g. "SaleId"
    QString numberColumn;     // editable number, e.g. "EditSaleId"
    QString normalKind;       // NewBillId kind of a normal bill
    QString returnKind;       // and of a return bill
    QString functionId;       // rights of the normal variant
    QString returnFunctionId; // and of the return variant
    QString partyColumn;      // "CustId" / "SuppId" ("" when the bill has no party)
    QString partyMessage;
    QString warehouseColumn;  // "WareName" ("" when none)
    QString warehouseMessage;
    QString detailMessage;
    QString lineNumberColumn; // "Cs" ("" when the detail has none)
    QString confManFrom = QStringLiteral("Operater"); // master column posting copies into ConfMan ("" = none)
    QStringList headerFields; // master columns the header edits
    QList<BillLineColumn> lineColumns;
    bool startsWithLine = true; // a new bill starts with one empty line

    QString kind(bool isReturn) const { return isReturn ? returnKind : normalKind; }
    QString function(bool isReturn) const
    { return isReturn && !returnFunctionId.isEmpty() ? returnFunctionId : functionId; }
};

// A save refused for a reason the user can act on (the bill changed meanwhile, a value that does not fit
// its column); the message says why. Nothing was written.
class SaveRefused : public DbError {
public:
    using DbError::DbError;
};

// Rows of other tables that a bill's posting adds or removes; sent with the bill in its transaction.
struct SideRows {
    struct Insert {
        QString table;
        QVariantMap values;
    };
    struct Delete {
        QString table;
        QString where;        // fixed condition text from code, "?" placeholders
        QVariantList params;
    };
    QList<Insert> inserts;
    QList<Delete> deletes;
    QStringList counters;     // bill counters (tables) consumed with the inserts
    // Ids of other bills (e.g. a cash sale's receipt) drawn inside the save's transaction: values equal to the
    // placeholder are replaced by NewBillId(table, kind) and that counter is consumed.
    struct FreshId {
        QString table;
        QString kind;
        QString placeholder;
    };
    QList<FreshId> freshIds;

    bool isEmpty() const
    { return inserts.isEmpty() && deletes.isEmpty() && counters.isEmpty() && freshIds.isEmpty(); }
    int pendingInserts(const QString &table) const;
    // Drops the pending inserts of a table; returns how many.
    int dropInserts(const QString &table);
    // A placeholder for an id of `table` drawn when the bill is saved (see freshIds).
    QString drawId(const QString &table, const QString &kind);
    // Drops the ids still to be drawn for a table.
    void dropFreshIds(const QString &table);
    void clear() { inserts.clear(); deletes.clear(); counters.clear(); freshIds.clear(); }
};

class BillDocument;

// A save refused by a check against the stored state; nothing was written.
class BillRefused : public std::runtime_error {
public:
    explicit BillRefused(const QString &msg) : std::runtime_error(msg.toStdString()), m_msg(msg) {}
    QString message() const { return m_msg; }
private:
    QString m_msg;
};

// What a bill kind adds to the shared lifecycle. Default: nothing.
class BillRules {
public:
    virtual ~BillRules() = default;
    // Columns of a fresh master row beyond key, number, date and flags.
    virtual void initMaster(BillDocument &) {}
    // Columns of a fresh line beyond key and line number (e.g. the default tax rate).
    virtual void initLine(BillDocument &, QVariantMap &) {}
    // Checks every line before it is stored; the message of the first refusal, "" when all pass.
    // `line` receives the offending line's index.
    virtual QString checkLines(const BillDocument &, int *line) { Q_UNUSED(line); return {}; }
    // Side rows of a posting (step 4 of the posting).
    virtual void addPostingRows(BillDocument &) {}
    // Removes the side rows of a posting before a reversal; a refusal message stops the reversal.
    virtual QString removePostingRows(BillDocument &) { return {}; }
    // Checks of the bill kind after the shared ones; the first refusal ("" when all pass) and in *column
    // the master column to put the focus on.
    virtual QString checkBill(const BillDocument &, QString *column) { Q_UNUSED(column); return {}; }
    // Refusal of "作废" ("" when the bill may be voided).
    virtual QString voidRefusal(const BillDocument &) { return {}; }
    // Checked against the stored rows inside the save's transaction before anything is written; a refusal
    // stops the save.
    virtual QString checkStored(const BillDocument &, const QSqlDatabase &) { return {}; }
    // Checks of header fields the descriptor does not name (a second warehouse, a kit), run after the
    // warehouse check and before the detail check; the message and the failing master column, "" when passed.
    virtual QString checkHeader(const BillDocument &, QString *column) { Q_UNUSED(column); return {}; }
    // Value of a calculated line field.
    virtual QVariant calculated(const BillDocument &, int line, const QString &field) const
    { Q_UNUSED(line); Q_UNUSED(field); return {}; }
    // What other bills have done to this one in the database (e.g. receipts against it), read inside a save's
    // transaction; a save is refused when it differs from what it was when the bill was loaded.
    virtual QString settlementState(const BillDocument &) const { return {}; }
};

// The cached bill. Every change stays here until save() sends it in one transaction.
class BillDocument {
public:
    struct Line {
        QVariantMap values;   // stored detail columns
        bool touched = false; // an appended line the user has not touched is dropped at save
    };
    enum class Field { None, Number, Party, Warehouse, Detail, Line, Column, Date };

    // Refusals of a save whose bill changed in the database since it was loaded.
    static inline const QString DeletedMeanwhile = QStringLiteral("此单已被删除，不能保存！");
    static inline const QString PostedMeanwhile = QStringLiteral("此单已被过帐，不能保存！");
    static inline const QString VoidedMeanwhile = QStringLiteral("此单已被作废，不能保存！");
    static inline const QString SettledMeanwhile = QStringLiteral("此单已有收付款，不能保存！");
    static inline const QString ChangedMeanwhile = QStringLiteral("此单已被他人修改，请重新打开！");
    static inline const QString DateOutOfRange = QStringLiteral("单据日期必须在2000-01-01至2099-12-31之间！");
    static inline const QString AmountOverflow = QStringLiteral("金额超出范围！");
    static inline const QString NumberTaken = QStringLiteral("单号重复！");
    // A save that found the database busy every time it was tried (nothing was written).
    static inline const QString DatabaseBusy = QStringLiteral("数据库正忙，单据没有保存，请稍后再保存！");
    // Bill dates the editors and the save accept.
    static QDate firstDate() { return {2000, 1, 1}; }
    static QDate lastDate() { return {2099, 12, 31}; }
    struct Check {
        QString message;      // "" when passed
        Field field = Field::None;
        int line = -1;
        QString column;       // Field::Column: the master column
        bool ok() const { return message.isEmpty(); }
    };

    BillDocument(BillDescriptor descriptor, std::shared_ptr<BillRules> rules, bool isReturnBill = false,
                 bool isCashSale = false);

    const BillDescriptor &descriptor() const { return m_desc; }
    BillRules &rules() const { return *m_rules; }

    // Mode: copied at creation, never read from the process-wide flags again.
    bool isReturnBill() const { return m_isReturn; }
    bool isCashSale() const { return m_isCash; }
    bool openExisting() const { return m_openExisting; }
    int lineCounter() const { return m_lineCounter; }
    BillState state() const { return m_state; }
    // A posted bill: its header and lines stay as they are until it is reversed.
    bool isReadOnly() const { return m_state == BillState::Posted && !m_inRules; }

    // Master row. Text is cut to its column's width; ignored while the bill is read-only.
    QVariant value(const QString &column) const { return m_master.value(column); }
    void setValue(const QString &column, const QVariant &v);
    QString text(const QString &column) const { return m_master.value(column).toString(); }
    bool flag(const QString &column) const { return m_master.value(column).toBool(); }
    QString billId() const { return text(m_desc.keyColumn); }
    const QVariantMap &master() const { return m_master; }

    // Lines.
    int lineCount() const { return int(m_lines.size()); }
    const Line &line(int i) const { return m_lines.at(i); }
    QVariant lineValue(int i, const QString &column) const { return m_lines.at(i).values.value(column); }
    void setLineValue(int i, const QString &column, const QVariant &v);
    // Appends a line: the bill id, the next line number and the rules' defaults; returns its index.
    int appendLine();
    void removeLine(int i);
    // Drops appended lines nobody touched (the first line of a new bill counts as touched).
    void dropUntouchedLines();

    SideRows &sideRows() { return m_side; }
    const SideRows &sideRows() const { return m_side; }

    // Lifecycle (nothing reaches the database before save()).
    // A new, open bill: fresh id from the counter, one empty line. `now` is the bill date.
    void newBill(const QDateTime &now);
    // Loads an existing bill; false when no such bill.
    bool load(const QString &billId);
    // State from the flags (Posted, Voided or Open).
    BillState refreshState();
    bool voidBill();
    // The bill kind's refusal of voiding, "" when allowed.
    QString voidRefusal() const;
    bool reuseBill();
    // "" on success (or when already posted), else the line check's message.
    QString post();
    // "" on success, else the refusal.
    QString reverse();
    // Line checks of every line: the rules' checks, then values that do not fit their columns and amounts
    // that overflow.
    Check checkLines() const;
    // The bill-level checks, in order; ValueExists for the number of a new bill.
    Check validate() const;
    // Sends master, lines and side rows in one transaction and consumes the counters; throws DbError (or
    // BillRefused from the rules' stored-state check) and leaves the database as it was on failure. After success the bill is an existing, clean one.
    // Inside the transaction: a new bill's internal id is drawn afresh; an existing bill's stored flags and
    // settlement are read again and the save is refused (SaveRefused) when they changed since it was loaded;
    // every value is checked against its column (SaveRefused naming the field). A transaction that found the
    // database busy or deadlocked, or a new bill whose id another station took meanwhile, is run again whole;
    // when it never gets through, DbError starts with DatabaseBusy.
    void save();

    // Copy of the whole cached state, to put back after a failed save.
    struct Snapshot;
    std::shared_ptr<Snapshot> snapshot() const;
    void restore(const Snapshot &s);

    // Reads the columns of a row into natural values (flags bool, dates QDateTime, money and quantities exact text).
    static QVariantMap readRow(const QString &table, const class QSqlRecord &record);

private:
    QVariantMap freshLine();
    void checkStoredState(const QSqlDatabase &db);
    void drawFreshIds(const QSqlDatabase &db);

    BillDescriptor m_desc;
    std::shared_ptr<BillRules> m_rules;
    bool m_isReturn;
    bool m_isCash;
    bool m_openExisting = false;
    int m_lineCounter = 0;
    BillState m_state = BillState::Open;
    QVariantMap m_master;
    QList<Line> m_lines;
    SideRows m_side;
    QString m_loadedId;       // id of the bill in the database (existing bills)
    // The stored state when the bill was loaded or last saved, checked again inside the next save.
    bool m_storedConf = false;
    bool m_storedCanc = false;
    QString m_storedSettlement;
    bool m_inRules = false;   // posting or reversal rules are writing the bill
};

struct BillDocument::Snapshot {
    bool openExisting;
    int lineCounter;
    BillState state;
    QVariantMap master;
    QList<Line> lines;
    SideRows side;
    QString loadedId;
};

// Binds a natural value for a column of a schema table (flags, dates, money, quantities, text).
QVariant bindColumnValue(const QString &table, const QString &column, const QVariant &value);
