/*
 * Builds the pieces the sales chart windows share: the period pickers, a monthly bar chart, a pie
 * series coloured from a fixed palette, and printing. printCharts opens a preview whose paint
 * requests call paintCharts, which draws the title and then renders every given chart view side by
 * side on one page. releaseLegend is meant to be called on a chart before that chart is destroyed.
 */
#include "salecharts.h"
#include "clock.h"
#include "prompter.h"
#include "reportwindow.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QGraphicsItemGroup>
#include <QLegend>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QValueAxis>

namespace SaleCharts {

std::pair<QDateEdit *, QDateEdit *> periodPickers(QWidget *parent)
{
    // Both pickers start on the default period, from the first day of today's month through today.
    const auto [b, e] = Reports::defaultPeriod(Clock::today());
    auto *begin = new QDateEdit(b, parent);
    begin->setObjectName(QStringLiteral("BeginDate"));
    auto *end = new QDateEdit(e, parent);
    end->setObjectName(QStringLiteral("EndDate"));
    for (QDateEdit *d : {begin, end}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    return {begin, end};
}

void fillMonthBars(QChart *chart, const QList<GrossProfit::MonthAmount> &months)
{
    // Clearing the old series and every axis first lets the same chart be refilled on each run
    // without stacking bars or axes.
    chart->removeAllSeries();
    for (QAbstractAxis *a : chart->axes()) chart->removeAxis(a);
    auto *set = new QBarSet(QStringLiteral("销售金额"));
    set->setColor(Qt::red);
    QStringList labels;
    for (const GrossProfit::MonthAmount &m : months) {
        labels << m.ym;
        *set << m.amt.toString().toDouble();   // drawing only
    }
    // The axes are attached only after the series is in the chart. An empty month list gives an
    // empty bar set with no categories.
    auto *bars = new QBarSeries;
    bars->append(set);
    chart->addSeries(bars);
    auto *x = new QBarCategoryAxis;
    x->append(labels);
    chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    auto *y = new QValueAxis;
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(y);
}

QPieSeries *pieSeries(const QList<std::pair<QString, double>> &parts)
{
    static const QList<QColor> palette{QColor(0x20, 0x9f, 0xdf), QColor(0x99, 0xca, 0x53), QColor(0xf6, 0xa6, 0x25),
                                       QColor(0x6d, 0x5f, 0xd5), QColor(0xbf, 0x59, 0x3e), QColor(0x38, 0xad, 0x6b),
                                       QColor(0xd9, 0x4f, 0x86), QColor(0x8c, 0x8c, 0x8c)};
    QList<QPieSlice *> slices;
    slices.reserve(parts.size());
    for (const auto &[label, value] : parts) {
        auto *slice = new QPieSlice(label, value);
        // Colours cycle through the eight palette entries by slice index, so the ninth slice
        // (index 8) takes the first colour again.
        slice->setBrush(palette.at(slices.size() % palette.size()));
        slice->setPen(QPen(Qt::white));
        slice->setLabelBrush(Qt::black);
        slice->setLabelFont(QFont());
        slices << slice;
    }
    // The slices go in at once: appended one by one, each would share out the whole pie again.
    auto *pie = new QPieSeries;
    pie->append(slices);
    return pie;
}

void releaseLegend(QChart *chart)
{
    QLegend *legend = chart->legend();
    // childItems returns a copy of the list, so reparenting markers during the loop does not
    // disturb it. Only children that are item groups are emptied.
    for (QGraphicsItem *child : legend->childItems())
        if (auto *group = qgraphicsitem_cast<QGraphicsItemGroup *>(child))
            for (QGraphicsItem *marker : group->childItems()) marker->setParentItem(legend);
}

void paintCharts(QPrinter *printer, const QString &title, const QList<QChartView *> &views)
{
    QPainter painter(printer);
    // When the painter cannot start on the printer, nothing is drawn.
    if (!painter.isActive()) return;
    // The painter's origin is the printable area's corner.
    const QRect page(QPoint(0, 0), printer->pageLayout().paintRectPixels(printer->resolution()).size());
    QFont f = painter.font();
    f.setBold(true);
    f.setPointSize(16);
    painter.setFont(f);
    // The title band is two lines of the bold 16-point font. The charts share the page height
    // below it.
    const int titleHeight = painter.fontMetrics().height() * 2;
    painter.drawText(QRect(page.left(), page.top(), page.width(), titleHeight), Qt::AlignCenter, title);
    if (views.isEmpty()) return;
    // Each view gets an equal share of the page width: two views on a 3000-pixel page get 1500
    // each. Any remainder of the division is left blank, and KeepAspectRatio may leave more space
    // empty.
    const int width = page.width() / int(views.size());
    const int height = page.height() - titleHeight;
    for (int i = 0; i < views.size(); ++i) {
        const QRect target(page.left() + i * width, page.top() + titleHeight, width, height);
        views[i]->render(&painter, QRectF(target), views[i]->viewport()->rect(), Qt::KeepAspectRatio);
    }
}

void printCharts(QWidget *parent, const QString &title, const QList<QChartView *> &views)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(title);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("ChartPrintPreview"));
    preview.setWindowTitle(title);
    // The lambda copies the title and the view pointers, so the views must outlive the preview.
    // The preview is the connection's context, and each paint request repaints the whole page.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [title, views](QPrinter *p) { paintCharts(p, title, views); });
    prompter().exec(&preview);
}

} // namespace SaleCharts
