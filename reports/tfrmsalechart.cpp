/*
 * Shows posted sales for a period as two charts side by side: monthly bars over every product and
 * customer, and a pie of shares grouped by product or by customer. The bar chart is made once and
 * refilled on each refresh. The pie chart and its view are replaced together, so m_pie and
 * m_pieView always name the current pair. Both date pickers and the grouping switch call refresh,
 * and the destructor passes the last pie to SaleCharts::releaseLegend.
 */
#include "tfrmsalechart.h"
#include "clock.h"
#include "db.h"
#include "prompter.h"
#include "procedures.h"
#include "procedures/grossprofit.h"
#include "reportwindow.h"
#include "salecharts.h"
#include "session.h"
#include "tdm.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPieSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QValueAxis>
#include <tuple>

TFrmSaleChart::TFrmSaleChart(QWidget *parent) : TFrm(parent)
{
    setObjectName(QStringLiteral("TFrmSaleChart"));
    setWindowTitle(QStringLiteral("销售统计图"));
    std::tie(m_begin, m_end) = SaleCharts::periodPickers(this);
    m_byProduct = new QRadioButton(QStringLiteral("按商品统计"), this);
    // Radio buttons with one parent are mutually exclusive, so m_byProduct's state alone decides
    // the grouping; checking it makes the first refresh group by product.
    m_byProduct->setChecked(true);
    auto *byCustomer = new QRadioButton(QStringLiteral("按客户统计"), this);
    auto *print = new QPushButton(QStringLiteral("打印"), this);
    print->setObjectName(QStringLiteral("PrintButton"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("起始"), this));
    top->addWidget(m_begin);
    top->addWidget(new QLabel(QStringLiteral("结束"), this));
    top->addWidget(m_end);
    top->addWidget(m_byProduct);
    top->addWidget(byCustomer);
    top->addStretch();
    top->addWidget(print);
    m_bars = new QChart;
    m_bars->setTitle(QStringLiteral("销售金额图"));
    m_charts = new QHBoxLayout;
    // The view takes ownership of m_bars, which is why the chart is created without a parent.
    m_barView = new QChartView(m_bars, this);
    m_charts->addWidget(m_barView, 1);
    connect(print, &QPushButton::clicked, this,
            [this] { SaleCharts::printCharts(this, windowTitle(), {m_barView, m_pieView}); });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(m_charts, 1);
    resize(900, 500);
    for (QDateEdit *d : {m_begin, m_end}) connect(d, &QDateEdit::dateChanged, this, [this] { refresh(); });
    // Choosing the customer button unchecks m_byProduct and emits toggled, so this one connection
    // serves both buttons.
    connect(m_byProduct, &QRadioButton::toggled, this, [this] { refresh(); });
    refresh();
}

TFrmSaleChart::~TFrmSaleChart()
{
    SaleCharts::releaseLegend(m_pie);
}

void TFrmSaleChart::refresh()
{
    // A new chart in a new view: with thousands of slices, emptying the old chart and filling it again costs many
    // times more than making a new one (Qt Charts takes the legend and the scene's items apart one by one).
    auto *pie = new QChart;
    pie->setTitle(m_byProduct->isChecked() ? QStringLiteral("按商品统计图") : QStringLiteral("按客户统计图"));
    auto *view = new QChartView(pie, this);
    if (m_pieView) {
        // The old pie's legend is released before its view is deleted; deleting the view also
        // deletes the chart it owns.
        m_charts->replaceWidget(m_pieView, view);
        SaleCharts::releaseLegend(m_pie);
        delete m_pieView;
    } else {
        m_charts->addWidget(view);
    }
    m_charts->setStretchFactor(view, 1);
    // Set before the query runs: if it throws, the new pie stays on screen empty.
    m_pie = pie;
    m_pieView = view;
    try {
        const QSqlDatabase db = dm().Cnn();
        SaleCharts::fillMonthBars(m_bars, GrossProfit::salesByMonth(db, m_begin->date(), m_end->date(),
                                                                    QStringLiteral("*ALL"), QStringLiteral("*ALL")));

        // @Tag is 1 for product grouping and 2 for customer grouping; both dates are sent as
        // midnight datetimes.
        const ProcResult r = Procedures::call(
            QStringLiteral("Tot_SaleChart"), {{QStringLiteral("@bDate"), m_begin->date().startOfDay()},
                                              {QStringLiteral("@eDate"), m_end->date().startOfDay()},
                                              {QStringLiteral("@Tag"), m_byProduct->isChecked() ? 1 : 2}});
        QList<std::pair<QString, double>> parts;
        for (const QVariantList &row : r.rows) {
            const Money amt = moneyOf(row.value(1));
            // Only positive amounts become slices, with trimmed labels: a row ("A01 ", 120.50)
            // gives ("A01", 120.5), and a row of zero or less is dropped.
            if (amt > Money()) parts.append({row.value(0).toString().trimmed(), amt.toString().toDouble()});
        }
        m_pie->addSeries(SaleCharts::pieSeries(parts));
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
    }
}
