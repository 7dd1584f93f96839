#pragma once
// Helpers of the report window tests: opening a window through its factory, finding the windows a drill-down
// opened, choosing and reading grid rows.
#include "clock.h"
#include "commandtable.h"
#include "datagrid.h"
#include "reportfixture.h"
#include "reportwindow.h"
#include "session.h"
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QPointer>
#include <QTest>

namespace ReportWindowTest {

template <class T = QWidget>
T *topLevel(const QString &objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName)
            if (auto *t = qobject_cast<T *>(w)) return t;
    return nullptr;
}

// Opens the window of a factory as its command (commandId) or a drill-down ("") would.
inline ReportWindow *open(const QString &id, const QString &commandId = {})
{
    auto *w = qobject_cast<ReportWindow *>(createWindow(id, {commandId, nullptr, nullptr}));
    if (w) new QAbstractItemModelTester(w->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, w);
    return w;
}

// Makes the grid's current row the one whose field shows value.
inline void select(DataGrid *grid, const ReportModel *model, const char *field, const QString &value)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (model->value(grid->sourceRow(r), QString::fromLatin1(field)).toString().trimmed() == value) {
            grid->view()->setCurrentIndex(grid->view()->model()->index(r, 0));
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no row with %1 = %2").arg(QLatin1String(field), value)));
}

inline void select(ReportWindow *w, const char *field, const QString &value)
{
    select(w->grid(), w->model(), field, value);
}

// The trimmed values of a column over the rows shown.
inline QStringList column(ReportWindow *w, const char *field)
{
    QStringList out;
    for (int r = 0; r < w->grid()->rowCount(); ++r)
        out << w->model()->value(w->grid()->sourceRow(r), QString::fromLatin1(field)).toString().trimmed();
    return out;
}

// The hand-over values and bill flags as after start-up.
inline void resetSession()
{
    Session &s = session();
    s.RepBeginDate = s.RepEndDate = QString();
    s.RepRelaId = s.RepItemKey = s.RepSaleName = s.RepWareName = QStringLiteral("*ALL");
    s.clearBillFlags();
}

// No hand-over values or bill flags left from an earlier test; "now" is the fixture's last day, 10:00.
inline void resetHandOver()
{
    resetSession();
    Clock::setNow(QDateTime(ReportFixture::E, QTime(10, 0)));
}

// Windows opened by drill-down; one may own another, so each is deleted only while it still lives.
inline void deleteOpenWindows()
{
    QList<QPointer<QWidget>> opened;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith(u"TFrm")) opened << w;
    for (const QPointer<QWidget> &w : opened) delete w.data();
}

} // namespace ReportWindowTest
