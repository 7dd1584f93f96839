#pragma once
// The sales chart: posted sales including tax per month as bars, and the shares by product or customer as a pie.
#include "tfrm.h"
#include <QDate>

class QChart;
class QChartView;
class QDateEdit;
class QHBoxLayout;
class QRadioButton;

class TFrmSaleChart : public TFrm {
    Q_OBJECT
public:
    explicit TFrmSaleChart(QWidget *parent = nullptr);
    ~TFrmSaleChart() override;
    QChart *barChart() const { return m_bars; }
    QChart *pieChart() const { return m_pie; }
    QDateEdit *beginEdit() const { return m_begin; }
    // Reruns both charts for the period and the pie's grouping; the pie is a new chart each time.
    void refresh();

private:
    QDateEdit *m_begin;
    QDateEdit *m_end;
    QRadioButton *m_byProduct;
    QChart *m_bars;
    QChartView *m_barView;
    QHBoxLayout *m_charts;
    QChart *m_pie = nullptr;
    QChartView *m_pieView = nullptr;
};
