/*
 * Defines two look-up windows on top of LookUpWindow and registers their factories. TFrmFindPric
 * lists purchase or sale prices, chosen by IsReturnBill at construction. It loads a first page
 * that also carries the average-price outputs and leaves a whole-listing source for later loading.
 * TFrmFindCost lists the stock movements behind a cost query, with a read-only panel of stock,
 * reference prices, last dates and averages. In each window makeDialog builds the dialog that
 * find() shows, and runQuery reads it to fill the model and the labels.
 */
#include "pricewindows.h"
#include "clock.h"
#include "commandtable.h"
#include "datagrid.h"
#include "db.h"
#include "procedures.h"
#include "procedures/pricelookups.h"
#include "procedures/reportsql.h"
#include "procedures/stock.h"
#include "reportquerydialog.h"
#include "session.h"
#include "tdm.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>

namespace {

using Kind = ReportColumn::Kind;

// Formats a money value with datagrid::formatNumber and an empty second argument; the labels and
// panel fields both use this text.
QString plain(const QVariant &money)
{
    return datagrid::formatNumber(moneyOf(money), QString());
}

// Keeps only the date part. An invalid value gives an empty string, which leaves the field blank.
QString dateText(const QVariant &v)
{
    const QDateTime d = dateTimeOf(v);
    return d.isValid() ? d.date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace

// ---- TFrmFindPric ----

TFrmFindPric::TFrmFindPric(QWidget *parent)
    : LookUpWindow(QStringLiteral("TFrmFindPric"), session().IsReturnBill ? QStringLiteral("销价查询") : QStringLiteral("进价查询"),
                   session().IsReturnBill ? QStringLiteral("销价查询表") : QStringLiteral("进价查询表"), parent),
      m_sales(session().IsReturnBill)
{
    // The three value labels share one row, and the stretch after them keeps them to the left.
    auto *labels = new QHBoxLayout;
    m_avgTax = addValueLabel(labels, QStringLiteral("含税均价:"), QStringLiteral("AvgTaxLabel"));
    m_avg = addValueLabel(labels, QStringLiteral("不含税均价:"), QStringLiteral("AvgLabel"));
    m_party = addValueLabel(labels, QStringLiteral("往来单位:"), QStringLiteral("PartyLabel"));
    labels->addStretch();
    body()->addLayout(labels);
    m_model = new ReportModel(this);
    // Passing nullptr stops addGrid from adding the grid to a layout. The grid is then reparented
    // and placed in the body with stretch 1.
    m_grid = addGrid(m_model,
                     {{"ConfDate", "记帐日期", Kind::Date},
                      {"Ywname", "业务名称"},
                      {"SuppId", "往来单位"},
                      {"ProdName", "货品名称"},
                      {"AvgTaxPric", m_sales ? "含税售价" : "含税进价", Kind::Money},
                      {"AvgPric", m_sales ? "不含税售价" : "不含税进价", Kind::Money},
                      {"BillId", "", Kind::Text, false, true}},
                     nullptr);
    m_grid->setParent(this);
    m_grid->setObjectName(QStringLiteral("PriceGrid"));
    body()->addWidget(m_grid, 1);
    // The Ywname text is passed to openBill as the bill kind, together with the hidden BillId.
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this](int row) {
        ReportWindow::openBill(m_model->value(row, QStringLiteral("Ywname")).toString(),
                               m_model->value(row, QStringLiteral("BillId")).toString());
    });
    // A sort orders every row, not only the first page's.
    connect(m_grid->header(), &QHeaderView::sortIndicatorChanged, m_model, [this] { m_model->loadAll(); });
}

QString TFrmFindPric::avgTaxText() const { return m_avgTax->text(); }
QString TFrmFindPric::avgText() const { return m_avg->text(); }
QString TFrmFindPric::partyText() const { return m_party->text(); }

ReportQueryDialog *TFrmFindPric::makeDialog()
{
    auto *d = new ReportQueryDialog(QStringLiteral("TFrmFindPricF"), QStringLiteral("期    初"), QStringLiteral("期    未"), this);
    const auto [b, e] = Reports::defaultPeriod(Clock::today());
    d->setPeriod(b, e);
    d->addParty(m_sales ? TFrmFiltCust::Kind::Customers : TFrmFiltCust::Kind::Suppliers);
    d->addProduct(QStringLiteral("货   品"));
    return d;
}

void TFrmFindPric::runQuery(const ReportQueryDialog &d)
{
    // Both dates are sent at the start of their day. The end date is not moved forward as it is in
    // TFrmFindCost.
    const Procedures::Params params{{QStringLiteral("@bDate"), d.beginDate().startOfDay()},
                                    {QStringLiteral("@eDate"), d.endDate().startOfDay()},
                                    {QStringLiteral("@RelaId"), d.partyKey()},
                                    {QStringLiteral("@ProdId"), d.productKey()},
                                    {QStringLiteral("@Tag"), m_sales}};
    // The first page, with the averages of the whole listing; the rest when the rows are scrolled to or sorted.
    Procedures::Params firstPage = params;
    firstPage.insert(ReportSql::FirstRowsParam, m_firstPageRows);
    const ProcResult r = Procedures::call(QStringLiteral("FindPric"), firstPage);
    m_model->setData(ReportData::fromProcedure(r));
    // The lambda copies params, which has no row limit, so a later whole load repeats this run's
    // query even after the dialog is gone.
    m_model->setWholeSource([params] { return ReportData::fromProcedure(Procedures::call(QStringLiteral("FindPric"), params)); });
    m_avgTax->setText(plain(r.outputs.value(QStringLiteral("@@AvgTaxPric"))));
    m_avg->setText(plain(r.outputs.value(QStringLiteral("@@AvgPric"))));
    // The party label shows the name chosen in the dialog, not a value from the result.
    m_party->setText(d.partyName());
}

// ---- TFrmFindCost ----

TFrmFindCost::TFrmFindCost(QWidget *parent)
    : LookUpWindow(QStringLiteral("TFrmFindCost"), QStringLiteral("查找成本"), QStringLiteral("货品成本表"), parent)
{
    auto *panel = new QGridLayout;
    const char *captions[] = {"仓库",     "货品",         "库存数",         "参考进价",       "进价调整日期",
                              "含税进价均价", "参考售价", "售价调整日期", "不含税进价均价"};
    // The nine captions fill a grid three pairs wide. Caption i goes to row i/3, with its label in
    // column (i%3)*2 and its edit in the next column. For example, i = 4 (进价调整日期) lands at row 1,
    // columns 2 and 3.
    int i = 0;
    for (const char *c : captions) {
        auto *edit = new QLineEdit(this);
        edit->setReadOnly(true);
        edit->setObjectName(QStringLiteral("Field%1").arg(i));
        // The caption text is the key that field() looks up, so runQuery must use exactly the same
        // text.
        m_fields.insert(QString::fromUtf8(c), edit);
        panel->addWidget(new QLabel(QString::fromUtf8(c), this), i / 3, (i % 3) * 2);
        panel->addWidget(edit, i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    body()->addLayout(panel);
    m_model = new ReportModel(this);
    m_grid = addGrid(m_model,
                     {{"ConfDate", "记帐日期", Kind::Date},
                      {"YwName", "业务名称"},
                      {"TaxUnitPric", "含税价", Kind::Money},
                      {"UnitPric", "不含税价", Kind::Money},
                      {"iQty", "入库数", Kind::Qty},
                      {"oQty", "出库数", Kind::Qty},
                      {"EditStocId", "单号"},
                      {"StocId", "", Kind::Text, false, true}},
                     nullptr);
    m_grid->setParent(this);
    m_grid->setObjectName(QStringLiteral("CostGrid"));
    body()->addWidget(m_grid, 1);
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this](int row) {
        ReportWindow::openBill(m_model->value(row, QStringLiteral("YwName")).toString(),
                               m_model->value(row, QStringLiteral("StocId")).toString());
    });
}

// An unknown caption gives a null pointer.
QLineEdit *TFrmFindCost::field(const QString &caption) const
{
    return m_fields.value(caption);
}

ReportQueryDialog *TFrmFindCost::makeDialog()
{
    auto *d = new ReportQueryDialog(QStringLiteral("TFrmFindCostF"), QStringLiteral("起始"), QStringLiteral("结束"), this);
    const auto [b, e] = Reports::defaultPeriod(Clock::today());
    d->setPeriod(b, e);
    d->addWarehouse();
    d->addProduct();
    return d;
}

void TFrmFindCost::runQuery(const ReportQueryDialog &d)
{
    const QSqlDatabase db = dm().Cnn();
    // The end date is moved one day on and taken at the start of that day, so the whole last day
    // is covered. For example, an end on the 31st becomes midnight at the start of the next
    // month's 1st.
    const ProcResult r = PriceLookups::purchaseCosts(db, {d.beginDate().startOfDay(), d.endDate().addDays(1).startOfDay()},
                                                     d.wareName(), d.productKey());
    m_model->setData(ReportData::fromProcedure(r));
    // Comparing with ReportChoice::All decides whether the panel shows one product's stock, prices
    // and sale date; otherwise these stay empty.
    const bool oneProduct = d.productKey() != ReportChoice::All;
    const bool oneWare = d.wareName() != ReportChoice::All;
    QString stock, pricStoc, pricSale, saleDate;
    if (oneProduct) {
        // With one warehouse chosen, the stock is looked up for that warehouse's name. Otherwise
        // an empty name is passed to StockOnHand.
        stock = datagrid::formatNumber(toMoney(StockOnHand(db, d.productKey(), oneWare ? d.wareName() : QString())),
                                       QString());
        QSqlQuery q = runSql(db, QStringLiteral("SELECT PricStoc, PricSale FROM Products WHERE ProdId = ?"), {d.productKey()});
        // When no product row is found, both reference prices stay empty.
        if (q.next()) {
            pricStoc = plain(q.value(0));
            pricSale = plain(q.value(1));
        }
        // The latest posted sale of the product (returns are no sale price).
        saleDate = dateText(scalarSql(db,
                                      QStringLiteral("SELECT MAX(m.ConfDate) FROM SaleMaster m JOIN SaleDetail d ON d.SaleId = m.SaleId "
                                                     "WHERE %1 AND m.RetuTag = %2 AND d.ProdId = ?")
                                          .arg(ReportSql::counted(db), Dialect::flagLiteral(db, false)),
                                      {d.productKey()}));
    }
    field(QStringLiteral("仓库"))->setText(oneWare ? d.wareName() : QStringLiteral("所有仓库"));
    field(QStringLiteral("货品"))->setText(oneProduct ? d.productName() : QStringLiteral("所有货品"));
    field(QStringLiteral("库存数"))->setText(stock);
    field(QStringLiteral("参考进价"))->setText(pricStoc);
    field(QStringLiteral("参考售价"))->setText(pricSale);
    // The purchase adjustment date and both averages come from the procedure's outputs, so they
    // are filled even when all products were chosen.
    field(QStringLiteral("进价调整日期"))->setText(dateText(r.outputs.value(QStringLiteral("@@LastDate"))));
    field(QStringLiteral("售价调整日期"))->setText(saleDate);
    field(QStringLiteral("含税进价均价"))->setText(plain(r.outputs.value(QStringLiteral("@@AvgTaxPric"))));
    field(QStringLiteral("不含税进价均价"))->setText(plain(r.outputs.value(QStringLiteral("@@AvgPric"))));
}

void PriceWindows::registerWindows()
{
    registerWindowFactory(WindowIds::FindPrice, [](const WindowRequest &) -> QWidget * { return new TFrmFindPric; });
    registerWindowFactory(WindowIds::FindCost, [](const WindowRequest &) -> QWidget * { return new TFrmFindCost; });
}
