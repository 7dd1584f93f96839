#pragma once
// Demo books: fills a freshly created account set with master data, opening stock and a stream of bills
// of every kind over some months, made and posted by the bills' own rules, then closes the months.
// The same options give the same books.
#include <QDate>
#include <QString>
#include <functional>

namespace Demo {

struct Options {
    int products = 200;
    int customers = 40;
    int suppliers = 15;
    qint64 lines = 20000;       // bill lines over the whole period (about)
    int months = 12;
    quint32 seed = 1;
    QDate start = QDate(2025, 1, 1);   // first day of the first month
    QDate until;                        // valid: no bill after this day (the month holding it ends there)
    // false: every bill is stored by BillDocument::save, one transaction each (the reference the bulk path
    // must match); true: the same rows gathered and written in batches inside one transaction per month.
    bool bulk = true;
};

struct Progress {
    qint64 lines = 0;
    qint64 totalLines = 0;
    qint64 bills = 0;
    QString stage;
};
using ProgressFn = std::function<void(const Progress &)>;

struct Summary {
    qint64 bills = 0;
    qint64 lines = 0;
    int closedMonths = 0;
};

// Checks of the options; "" when they can be used.
QString checkOptions(const Options &o);

// Fills the account set open on Cnn (fresh from creation). Moves the clock and the machine number while it
// runs and puts them back. Throws DbError (or BillRefused) on failure; completed months stay.
Summary generate(const Options &o, const ProgressFn &progress = {});

// One line of a progress bar: "[#####.....]  12345/20000 lines  312 bills  4567 lines/s  stage".
QString progressBar(const Progress &p, double seconds);

}
