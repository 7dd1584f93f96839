#pragma once
// Finding the windows a report opens and the report windows its commands create.
#include "commandtable.h"
#include "datagrid.h"
#include "reportwindow.h"
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QPointer>
#include "session.h"
#include <QTest>

namespace ReportWindowChecks {

template <class T = QWidget>
T *topLevel(const QString &objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName)
            if (auto *t = qobject_cast<T *>(w)) return t;
    return nullptr;
}

// The hand-over values and bill flags as after start-up.
inline void resetHandOver()
{
    Session &s = session();
    s.RepBeginDate = s.RepEndDate = QString();
    s.RepRelaId = s.RepItemKey = s.RepSaleName = s.RepWareName = QStringLiteral("*ALL");
    s.clearBillFlags();
}

// Deletes the windows left open (drill-downs and bills); one may own another, so each only while it lives.
inline void closeOpenedWindows()
{
    QList<QPointer<QWidget>> opened;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith(u"TFrm")) opened << w;
    for (const QPointer<QWidget> &w : opened) delete w.data();
}

// The report window of a command's factory with a model tester attached.
inline ReportWindow *open(const QString &id)
{
    auto *w = qobject_cast<ReportWindow *>(createWindow(id, {}));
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

} // namespace ReportWindowChecks
