/*
 * Charts posted sales per month as bars for one period, one product key and one customer key, each
 * "*ALL" until a look-up picks a record. Typing in a box reruns the chart, but only an emptied box
 * changes its key, back to "*ALL". A look-up goes through choose, which writes the shown name
 * under the m_choosing guard, then sets the key and refreshes once. Every change of date, text or
 * choice ends in refresh, which refills only the bar chart.
 */
#include "tfrmsalechartprd.h"
#include "clock.h"
#include "db.h"
#include "procedures/grossprofit.h"
#include "prompter.h"
#include "reportwindow.h"
#include "salecharts.h"
#include "session.h"
#include "tdm.h"
#include "tfrmfiltcust.h"
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>


TFrmSaleChart_Prd::TFrmSaleChart_Prd(QWidget *parent) : TFrm(parent)
{
    setObjectName(QStringLiteral("TFrmSaleChart_Prd"));
    setWindowTitle(QStringLiteral("商品销售统计图"));
    std::tie(m_begin, m_end) = SaleCharts::periodPickers(this);
    m_prod = new QLineEdit(this);
    m_prod->setObjectName(QStringLiteral("ProdBox"));
    m_cust = new QLineEdit(this);
    m_cust->setObjectName(QStringLiteral("CustBox"));
    auto *prodButton = new QToolButton(this);
    prodButton->setObjectName(QStringLiteral("ProdLookUp"));
    prodButton->setText(QStringLiteral("..."));
    auto *custButton = new QToolButton(this);
    custButton->setObjectName(QStringLiteral("CustLookUp"));
    custButton->setText(QStringLiteral("..."));
    auto *print = new QPushButton(QStringLiteral("打印"), this);
    print->setObjectName(QStringLiteral("PrintButton"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("起始"), this));
    top->addWidget(m_begin);
    top->addWidget(new QLabel(QStringLiteral("结束"), this));
    top->addWidget(m_end);
    top->addWidget(new QLabel(QStringLiteral("货品"), this));
    top->addWidget(m_prod);
    top->addWidget(prodButton);
    top->addWidget(new QLabel(QStringLiteral("客户"), this));
    top->addWidget(m_cust);
    top->addWidget(custButton);
    top->addStretch();
    top->addWidget(print);
    m_bars = new QChart;
    m_bars->setTitle(QStringLiteral("销售金额图"));
    m_view = new QChartView(m_bars, this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    resize(800, 500);

    // Either date changing reruns the chart with the current keys.
    for (QDateEdit *d : {m_begin, m_end}) connect(d, &QDateEdit::dateChanged, this, [this] { refresh(); });
    // Typing changes the chart too; an emptied box stands for every product or customer again.
    connect(m_prod, &QLineEdit::textChanged, this, [this](const QString &t) {
        // While choose writes the name, this handler neither touches the key nor refreshes; choose
        // does both itself afterwards, so a look-up costs one query.
        if (m_choosing) return;
        // Non-empty typed text keeps the previous key, so the chart reruns for that same key.
        if (t.trimmed().isEmpty()) m_prodId = QStringLiteral("*ALL");
        refresh();
    });
    connect(m_cust, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (m_choosing) return;
        if (t.trimmed().isEmpty()) m_custId = QStringLiteral("*ALL");
        refresh();
    });
    connect(prodButton, &QToolButton::clicked, this, [this] {
        const QString code = TFrmFiltCust::lookUpCode(this, TFrmFiltCust::Kind::Products);
        // An empty code, as from a look-up that picked nothing, leaves the box, the key and the
        // chart as they were.
        if (!code.isEmpty()) chooseProductCode(code);
    });
    connect(custButton, &QToolButton::clicked, this, [this] {
        const QString code = TFrmFiltCust::lookUpCode(this, TFrmFiltCust::Kind::Customers);
        if (!code.isEmpty()) chooseCustomerCode(code);
    });
    connect(print, &QPushButton::clicked, this, [this] { SaleCharts::printCharts(this, windowTitle(), {m_view}); });
    refresh();
}

void TFrmSaleChart_Prd::chooseProductCode(const QString &code)
{
    // The record is (key, shown name); an empty key marks a code with no record.
    choose(m_prod, &m_prodId, TFrmFiltCust::recordForCode(TFrmFiltCust::Kind::Products, code));
}

void TFrmSaleChart_Prd::chooseCustomerCode(const QString &code)
{
    choose(m_cust, &m_custId, TFrmFiltCust::recordForCode(TFrmFiltCust::Kind::Customers, code));
}

void TFrmSaleChart_Prd::choose(QLineEdit *box, QString *key, const std::pair<QString, QString> &record)
{
    // Unknown code: the box, the key and the chart all stay unchanged.
    if (record.first.isEmpty()) return;
    m_choosing = true;
    box->setText(record.second);
    m_choosing = false;
    *key = record.first;
    refresh();
}

void TFrmSaleChart_Prd::refresh()
{
    try {
        // Both keys go straight to the query, "*ALL" included; a database failure is reported in a
        // message box and not passed on.
        SaleCharts::fillMonthBars(m_bars, GrossProfit::salesByMonth(dm().Cnn(), m_begin->date(), m_end->date(), m_prodId, m_custId));
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
    }
}
