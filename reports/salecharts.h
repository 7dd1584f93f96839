#pragma once
// What the sales chart windows share: the monthly bars and printing the charts with a preview.
#include "procedures/grossprofit.h"
#include <QList>
#include <QString>
#include <utility>

class QChart;
class QChartView;
class QPieSeries;
class QDateEdit;
class QPrinter;
class QWidget;

namespace SaleCharts {

// The "起始" and "结束" pickers on this month up to today.
std::pair<QDateEdit *, QDateEdit *> periodPickers(QWidget *parent);

// Replaces the chart's series with one red bar per month.
void fillMonthBars(QChart *chart, const QList<GrossProfit::MonthAmount> &months);

// A pie of one slice per (label, value), each slice coloured here: left to the theme, every slice's colours would be
// set with signals that the chart answers by searching all of its connections to the slices, quadratic in the slices.
QPieSeries *pieSeries(const QList<std::pair<QString, double>> &parts);

// Takes the legend's markers out of the legend's item group before the chart goes. Qt Charts removes the markers one
// by one from that group, which measures the whole group again after each: quadratic in the legend's entries (over
// 20 s for a pie of 10,000 slices). Out of the group, each marker goes at once.
void releaseLegend(QChart *chart);

// The title and the charts side by side on one page.
void paintCharts(QPrinter *printer, const QString &title, const QList<QChartView *> &views);
// "打印": the print preview of the charts (run through the prompter), printed from there.
void printCharts(QWidget *parent, const QString &title, const QList<QChartView *> &views);

} // namespace SaleCharts
