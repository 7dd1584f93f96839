#pragma once
// What the sales chart windows share: the monthly bars and printing the charts with a preview.
#include "procedures/grossprofit.h"
#include <QList>
#include <QString>
#include <utility>

class QChart;
class QChartView;
class QDateEdit;
class QPrinter;
class QWidget;

namespace SaleCharts {

// The "起始" and "结束" pickers on this month up to today.
std::pair<QDateEdit *, QDateEdit *> periodPickers(QWidget *parent);

// Replaces the chart's series with one red bar per month.
void fillMonthBars(QChart *chart, const QList<GrossProfit::MonthAmount> &months);

// The title and the charts side by side on one page.
void paintCharts(QPrinter *printer, const QString &title, const QList<QChartView *> &views);
// "打印": the print preview of the charts (run through the prompter), printed from there.
void printCharts(QWidget *parent, const QString &title, const QList<QChartView *> &views);

} // namespace SaleCharts
