#pragma once
// Month-end costing rules: opening the books, closing a month with the whole-month weighted average,
// the month balance figures, their hand correction and reopening closed months. No widgets, no prompter.
#include "db.h"
#include "money.h"
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace MonthEnd {

namespace Text {
inline const QString BadDate = QStringLiteral("日期格式不对!");
inline const QString BadCode = QStringLiteral("确认码不正确!");
inline const QString NotOver = QStringLiteral("这个月还没有结束，不能结存");
inline const QString Stopped = QStringLiteral("用户终止了运行!");
inline const QString Closed = QStringLiteral("结算成功!");
inline const QString Opened = QStringLiteral("开账成功!");
inline const QString Adjusted = QStringLiteral("调价成功!");
inline const QString Reopened = QStringLiteral("成功激活重新做结存!");
inline const QString NotOpened = QStringLiteral("还没有开账，不能结存!");
inline const QString AlreadyOpened = QStringLiteral("已经开账，不能再开账!");
// Another run holds the books (on the embedded store also any other write in progress).
inline const QString Busy = QStringLiteral("另一工作站正在结存或写入数据，请稍后再试!");
inline const QString NotNumber = QStringLiteral("成本价和数量必须是数字!");
inline const QString OutOfRange = QStringLiteral("成本价或数量超出范围!");
// "%1年%2月": the month that may be closed now.
inline const QString NotNext = QStringLiteral("只能结存 %1年%2月，请按顺序结存!");
}

// The code typed to confirm a closing run.
inline const QString ConfirmCode = QStringLiteral("2963");

// Where the books stand.
struct Books {
    QDate openedOn;     // invalid: not opened
    QDate lastClosed;   // first day of the last closed month; invalid: none closed
    bool opened() const { return openedOn.isValid(); }
    // First day of the first month not yet closed (invalid when not opened).
    QDate nextMonth() const;
};
Books readBooks(const QSqlDatabase &db);

enum class OpenResult { Opened, AlreadyOpened };
// Writes the opening date once; a second opening (also from another workstation) is refused.
OpenResult openBooks(const QSqlDatabase &db, const QDate &date);

// First day of year-month from the typed texts; invalid when they make no date.
QDate monthOf(const QString &year, const QString &month);
// The checks before a closing run in their order (month text, code, month over); "" when it may run.
QString checkRequest(const QString &year, const QString &month, const QString &code, const QDateTime &now,
                     QDate *monthStart = nullptr);

// The month's average: (q0 × p0 + a1) / (q0 + q1), or the purchase price when q0 + q1 = 0, rounded to three
// decimals with halves away from zero. q0 × p0 is rounded to four decimals first, as every product is.
Money weightedAverage(Quantity q0, Money p0, Quantity q1, Money a1, Money purchasePrice);
// Rounds to `decimals` (0..4) with halves away from zero.
Money roundHalfAway(Money value, int decimals);
// Shortest decimal text ("5.75", "40", "-1.5").
QString shortest(Money value);
QString shortest(Quantity value);

// One product's result of a run.
struct Figure {
    QString prodId;
    Money average;         // three decimals
    Quantity closingQty;   // stock over all warehouses at the end of the month
    bool fromPurchasePrice = false;   // q0 + q1 = 0: the product's purchase price stands
};
// The log line of a product: "ProdId:… StockPrice:… Qty:…".
QString logLine(const Figure &f);

struct RunResult {
    enum class Status { Closed, Stopped, Failed, Busy, NotOpened, NotNext, NotOver };
    Status status = Status::Failed;
    QString message;        // the text to show
    QString failedProduct;  // Failed: the product that could not be costed ("" when the database failed)
    int products = 0;
};

// Called with the product count before the first product, then for each product (index from 1) and once more
// between write steps with figure == nullptr. Returning false stops the run.
using Progress = std::function<bool(int index, int total, const Figure *figure)>;

// Closes the month starting at monthStart in one transaction: every product's average, the month's sales
// lines' cost, the closing figures, the purchase price and the MonthTotal row, or nothing at all.
// The month must be the next one to close and over by Clock::now(); one workstation at a time.
RunResult closeMonth(const QSqlDatabase &db, const QDate &monthStart, const Progress &progress = {});

// Month balance table.
struct BalanceRow {
    QString prodId;
    QString barcode;
    QString name;
    QVariant qty;     // null for a product never closed
    QVariant price;
    QVariant amount;  // qty × price, four decimals
};
QList<BalanceRow> balanceRows(const QSqlDatabase &db);

enum class AdjustResult { Adjusted, Empty, NotNumber, OutOfRange };
// Sets one product's closing quantity and cost from typed text (bound as numbers); adds its row when missing.
AdjustResult adjust(const QSqlDatabase &db, const QString &prodId, const QString &priceText, const QString &qtyText);

enum class ReopenResult { Reopened, BadDate };
// Deletes the closing records of the month year-month and every later one, and puts back the closing figures
// and purchase prices that the earliest of those months started from, so that closing again counts nothing twice.
ReopenResult reopen(const QSqlDatabase &db, const QString &year, const QString &month, int *deleted = nullptr);

}
