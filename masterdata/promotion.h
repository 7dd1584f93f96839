#pragma once
// The shop-wide promotion switch and its period (the single row of CX_Set).
#include <QDate>
#include <QString>
#include <optional>

namespace Promotion {

inline const QString EndBeforeStart = QStringLiteral("结束日期不能早于起始日期！");

struct Settings {
    bool on = false;   // IsCX
    QDate begin;       // bCX
    QDate end;         // eCX
    // Switched on and today not after the end date (the start date is shown, not tested).
    bool inForce(const QDate &today) const { return on && end.isValid() && today <= end; }
};

// The stored row; nullopt when CX_Set has none (counts as switched off).
std::optional<Settings> load();
// "" when the settings can be stored, else the message to show.
QString check(const Settings &s);
// Stores the settings: updates the row, or creates it when the table is empty. Throws DbError,
// also when check() refuses them.
void save(const Settings &s);

}
