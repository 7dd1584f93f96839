#pragma once
// The product sales chart: posted sales including tax per month as bars, for one product and one customer
// (each "*ALL" until chosen).
#include "tfrm.h"
#include <utility>

class QChart;
class QChartView;
class QDateEdit;
class QLineEdit;

class TFrmSaleChart_Prd : public TFrm {
    Q_OBJECT
public:
    explicit TFrmSaleChart_Prd(QWidget *parent = nullptr);
    QChart *barChart() const { return m_bars; }
    QDateEdit *beginEdit() const { return m_begin; }
    QLineEdit *prodBox() const { return m_prod; }
    QLineEdit *custBox() const { return m_cust; }
    QString prodId() const { return m_prodId; }
    QString custId() const { return m_custId; }

    // A code chosen in a look-up: the key is kept, the name shown, the chart rerun. An unknown code changes nothing.
    void chooseProductCode(const QString &code);
    void chooseCustomerCode(const QString &code);
    // Reruns the chart for the period and the two keys.
    void refresh();

private:
    void choose(QLineEdit *box, QString *key, const std::pair<QString, QString> &record);

    QDateEdit *m_begin;
    QDateEdit *m_end;
    QLineEdit *m_prod;
    QLineEdit *m_cust;
    QString m_prodId = QStringLiteral("*ALL");
    QString m_custId = QStringLiteral("*ALL");
    QChart *m_bars;
    QChartView *m_view;
    bool m_choosing = false;
};
