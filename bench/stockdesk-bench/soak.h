#pragma once
// The multi-workstation soak: bill kinds the workers save, the journal each worker keeps, and the check of the
// books against the journals.
#include "billdescriptor.h"
#include "billlist.h"
#include "money.h"
#include <QJsonObject>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <memory>

namespace Soak {

// One bill kind the workers save, and what the check reads of it.
struct Kind {
    enum class Ledger { None, Receivable, Settlement };
    QString name;
    std::function<std::unique_ptr<BillDocument>()> make;
    std::function<const BillListSpec &()> list;   // the list whose delete the workers use
    QString priceColumn;   // detail price multiplied by Quantity into the total ("" = none)
    QString amountColumn;  // master money column taken as the total instead ("" = none)
    bool needsLines = true;
    bool isReturn = false;
    bool cashSale = false;
    Ledger ledger = Ledger::None;
    BillDescriptor desc() const;
};
const QList<Kind> &kinds();
const Kind *kindNamed(const QString &name);

// What a bill is: as the worker saved it and as the database holds it.
struct BillShape {
    bool exists = false;
    QString number;
    int lines = 0;
    Quantity qty;      // Σ line Quantity
    Money total;       // Σ price × quantity, or the master amount
    bool posted = false;
    bool voided = false;

    QJsonObject toJson() const;
    static BillShape fromJson(const QJsonObject &o);
    // Equal in everything but the number (a new bill's number is drawn inside its save).
    bool sameContent(const BillShape &o) const;
    bool operator==(const BillShape &o) const { return sameContent(o) && number == o.number; }
};
BillShape shapeOf(const Kind &kind, const BillDocument &doc);

// Remark that marks a soak bill: "sk<worker>-<sequence>".
QString tokenFor(int worker, qint64 seq);

// Appends one line of JSON and forces it to disk before returning.
class Journal {
public:
    explicit Journal(const QString &path);
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;
    void append(const QJsonObject &record);
    static QList<QJsonObject> read(const QString &path);
private:
    int m_fd = -1;
};

struct Summary {
    qint64 acknowledged = 0;   // acknowledged actions (saves, postings, deletions …)
    qint64 whole = 0;          // bills whose stored shape is what the journals say
    qint64 missing = 0;        // acknowledged bills not found
    qint64 partial = 0;        // found, but not as acknowledged (lines, totals, flags)
    qint64 withoutLines = 0;   // masters of lined kinds without any line
    qint64 orphanLines = 0;    // lines without a master
    qint64 duplicates = 0;     // numbers held by more than one bill of a table
    qint64 postedNoLedger = 0; // posted bills without their ledger rows
    qint64 orphanLedger = 0;   // ledger rows without a posted bill
    qint64 overSettled = 0;    // bills settled beyond their total
    qint64 unacknowledged = 0; // soak bills no journal knows of (saves that reported failure yet landed)
    qint64 failed = 0;         // saves reported as failed by the database
    qint64 refused = 0;        // refusals the rules gave (not faults)
    bool stockConsistent = false;
    QString firstProblem;
    bool ok() const;
    QString line() const;
};
Summary check(const QSqlDatabase &db, const QStringList &journals);

int workerMain(const QStringList &args);

} // namespace Soak
