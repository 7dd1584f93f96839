/*
 * Builds the warehouse ledger report windows, a bill-line query and two look-up windows. The
 * warehouse stream and in/out summary put an editable warehouse box in the period panel; its text,
 * mapped to ReportChoice::All when empty, goes to the procedure. The summary's drill-down hands
 * the warehouse and product name to the in/out detail, which otherwise asks for a product at each
 * "查询". TFrmTotaPay shows payables and receivables on two tabs; TFrmSuppTotaD shows one partner's
 * statement and, on its second tab, the current bill's lines from statementLines. Both take
 * parameters from the ReportQueryDialog made by makeDialog and passed to runQuery.
 */
#include "ledgerwindows.h"
#include "../documents/salebill.h"
#include "../documents/tfrmfind.h"
#include "clock.h"
#include "commandtable.h"
#include "datagrid.h"
#include "db.h"
#include "procedures.h"
#include "prompter.h"
#include "reportbinding.h"
#include "reportquerydialog.h"
#include "session.h"
#include "tdm.h"
#include "tfrmshow.h"
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace LedgerWindows {

namespace {

using Kind = ReportColumn::Kind;

// Trims and maps an empty result to ReportChoice::All; e.g. "  " gives All, " A1 " gives "A1".
QString allIfEmpty(const QString &s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? ReportChoice::All : t;
}

ReportWindow *make(const QString &objectName, const QString &caption)
{
    auto *w = new ReportWindow(caption);
    w->setObjectName(objectName);
    return w;
}

// Inserts widgets into the period panel before the run button.
void addToPanel(ReportWindow *w, const QList<QWidget *> &widgets)
{
    auto *panel = w->findChild<QFrame *>(QStringLiteral("PeriodPanel"));
    auto *layout = panel ? qobject_cast<QHBoxLayout *>(panel->layout()) : nullptr;
    // Without the panel or its horizontal layout nothing is inserted and the widgets are not
    // reparented.
    if (!layout) return;
    // E.g. five items (three period widgets, run button, stretch) give at = 3; each later widget
    // goes one place further, so the list keeps its order ahead of the last two items.
    int at = layout->count() - 2;   // before the run button and the stretch
    for (QWidget *x : widgets) {
        x->setParent(panel);
        layout->insertWidget(at++, x);
    }
}

// The editable warehouse box beside the period, filled from WareHouse.
QComboBox *addWareBox(ReportWindow *w, const QString &initial)
{
    // Created without a parent; addToPanel gives it the panel. ReportChoice::All shows as an empty
    // box, which allIfEmpty turns back into All at run time.
    QComboBox *box = ReportQueryDialog::newWarehouseBox(nullptr);
    box->setEditText(initial == ReportChoice::All ? QString() : initial);
    addToPanel(w, {new QLabel(QStringLiteral("仓库")), box});
    return box;
}

// A movement row opens its bill; opening and closing rows have none.
void openRowBill(ReportWindow *w, int row)
{
    const QString id = w->model()->value(row, QStringLiteral("BillId")).toString().trimmed();
    if (id.isEmpty()) return;
    ReportWindow::openBill(w->model()->value(row, QStringLiteral("YwName")).toString().trimmed(), id);
}

} // namespace

// Finds the child combo box named WareName, or null if there is none.
QComboBox *wareBox(ReportWindow *w)
{
    return w->findChild<QComboBox *>(QStringLiteral("WareName"));
}

ReportWindow *wareStream()
{
    ReportWindow *w = make(WindowIds::WarehouseStream, QStringLiteral("仓库流水帐"));
    w->setColumns({{"YwName", "业务类型"},
                   {"ConfDate", "记帐日期", Kind::Date},
                   {"BillNo", "单号"},
                   {"ProdName", "货品名称"},
                   {"Unit", "单位"},
                   {"Quantity", "数量", Kind::Qty},
                   {"UnitPric", "单价", Kind::Money},
                   {"Amt", "金额", Kind::Money},
                   {"WareName", "仓库"},
                   {"BillId", "", Kind::Text, false, true}});
    QComboBox *box = addWareBox(w, ReportChoice::All);
    // The box text is read at each run, not when the window is built.
    w->setProcedure(QStringLiteral("WareStream"), [box](const ReportParams &p) {
        QVariantMap m = ReportBinding::period(p);
        m.insert(QStringLiteral("@WareName"), allIfEmpty(box->currentText()));
        return m;
    });
    w->setRunOnDateChange(true);
    // Every change of the warehouse box reruns it; an emptied box lists every warehouse.
    QObject::connect(box, &QComboBox::currentTextChanged, w, [w] {
        // Clears the product-name filter before the refresh for the new warehouse.
        w->applyFilter(QString());
        w->refresh();
    });
    w->setFilter(ReportWindow::FilterKind::ProductName, QStringLiteral("ProdName"));
    w->setDrillDown([w](int row) { openRowBill(w, row); });
    return w;
}

ReportWindow *inOutSummary()
{
    ReportWindow *w = make(WindowIds::StockMoveSummary, QStringLiteral("进出仓库汇总表"));
    w->setColumns({{"ProdName", "货品名称"},
                   {"Unit", "单位"},
                   {"iBQty", "期初结存|数量", Kind::Qty, true},
                   {"iBAmt", "期初结存|金额", Kind::Money, true},
                   {"iCQty", "本期收入|数量", Kind::Qty, true},
                   {"iCAmt", "本期收入|金额", Kind::Money, true},
                   {"oCQty", "本期发出|数量", Kind::Qty, true},
                   {"oCAmt", "本期发出|金额", Kind::Money, true},
                   {"eQty", "期末结存|数量", Kind::Qty, true},
                   {"eAmt", "期末结存|金额", Kind::Money, true},
                   {"ProdId", "", Kind::Text, false, true}});
    QComboBox *box = addWareBox(w, ReportChoice::All);
    w->setProcedure(QStringLiteral("CRAcc"), [box](const ReportParams &p) {
        QVariantMap m = ReportBinding::period(p);
        m.insert(QStringLiteral("@WareName"), allIfEmpty(box->currentText()));
        return m;
    });
    // No handler is connected to the warehouse box here; the procedure binding reads the box
    // whenever the run button, relabelled "查询", runs the report.
    w->setRunButtonText(QStringLiteral("查询"));
    w->setFilter(ReportWindow::FilterKind::ProductName, QStringLiteral("ProdName"));
    // Checked once, when this window is built: the detail button is enabled only if a
    // StockMoveDetail factory is registered by then.
    const bool built = hasWindowFactory(WindowIds::StockMoveDetail);
    if (auto *b = w->findChild<QPushButton *>(QStringLiteral("DetailButton"))) b->setEnabled(built);
    w->setDrillDown([w, box](int row) {
        // The warehouse goes through session().RepWareName and the product name, not ProdId, is
        // the item key; inOutDetail starts from handOver().wareName and handOver().itemKey.
        session().RepWareName = allIfEmpty(box->currentText());
        w->openDetail(WindowIds::StockMoveDetail, HandOverKey::ItemKey,
                      w->model()->value(row, QStringLiteral("ProdName")).toString().trimmed());
    });
    return w;
}

ReportWindow *inOutDetail()
{
    ReportWindow *w = make(WindowIds::StockMoveDetail, QStringLiteral("进出仓库明细表"));
    w->setColumns({{"ProdName", "货品名称"},
                   {"YwName", "业务类型"},
                   {"BillNo", "单号"},
                   {"ConfDate", "记帐日期", Kind::Date},
                   {"RelaName", "往来名称"},
                   {"Qty", "数量", Kind::Qty},
                   {"CostPric", "单价", Kind::Money},
                   {"Amt", "金额", Kind::Money},
                   {"BillId", "", Kind::Text, false, true},
                   {"Cs", "", Kind::Text, false, true}});
    w->setPeriodDefault(ReportWindow::PeriodDefault::HandOver);
    // A handed-over All shows as an empty box.
    QComboBox *box = addWareBox(w, w->handOver().wareName);
    // The product of the runs: handed over by the summary, else chosen at each "查询".
    auto product = std::make_shared<QString>(w->handOver().itemKey);
    w->setProcedure(QStringLiteral("CRAccDetail"), [box, product](const ReportParams &p) {
        QVariantMap m = ReportBinding::period(p);
        m.insert(QStringLiteral("@ProdName"), *product);
        m.insert(QStringLiteral("@WareName"), allIfEmpty(box->currentText()));
        return m;
    });
    // "查询" asks for the product first.
    auto *query = new QPushButton(QStringLiteral("查询"));
    query->setObjectName(QStringLiteral("QueryButton"));
    addToPanel(w, {query});
    QObject::connect(query, &QPushButton::clicked, w, [w, product] {
        // An inverted period is refused before the product look-up is shown.
        if (w->endDate() < w->beginDate()) {
            prompter().inform(Reports::InvertedPeriodMessage, session().BoxCaption, Prompter::Icon::Warning);
            return;
        }
        static const QStringList captions{QStringLiteral("货品名称"), QStringLiteral("货品编号"), QStringLiteral("助记码"),
                                          QStringLiteral("型号"),     QStringLiteral("规格"),     QStringLiteral("售价")};
        static const QStringList fields{QStringLiteral("ProdName"), QStringLiteral("EditProdId"), QStringLiteral("MemoCode"),
                                        QStringLiteral("Model"),    QStringLiteral("ProdSpec"),   QStringLiteral("Pricsale")};
        // Only the chosen ProdName is used; an empty result sets the product to ReportChoice::All,
        // which covers every product.
        const QString name = TFrmFind::lookUp(
            w, captions, fields, QStringLiteral("Select ProdName,EditProdId,memoCode,Model,ProdSpec,Pricsale From Products"));
        *product = allIfEmpty(name);
        // The wait guard lives until the run returns.
        TFrmShowGuard wait(w);
        w->run();
    });
    w->setFilter(ReportWindow::FilterKind::ProductName, QStringLiteral("ProdName"));
    w->setDrillDown([w](int row) { openRowBill(w, row); });
    return w;
}

ReportData statementLines(bool customers, const QString &billId)
{
    // The table and key column come only from two fixed pairs chosen by the flag; the bill id is
    // bound as a parameter.
    const QString sql =
        QStringLiteral("SELECT d.EditProdId, p.ProdSpec, p.Model, p.ProdName, d.Quantity, d.Tax, d.UnitPric FROM %1 d "
                       "LEFT JOIN Products p ON p.EditProdId = d.EditProdId WHERE d.%2 = ? ORDER BY d.Cs")
            .arg(customers ? QStringLiteral("SaleDetail") : QStringLiteral("StockDetail"),
                 customers ? QStringLiteral("SaleId") : QStringLiteral("StocId"));
    QSqlQuery q = runSql(dm().Cnn(), sql, {billId.trimmed()});
    ReportData d;
    // Ten columns: the seven selected plus Price, Amt and TaxAmt computed per line.
    d.columns = {"EditProdId", "ProdSpec", "Model", "ProdName", "Quantity", "Tax", "UnitPric", "Price", "Amt", "TaxAmt"};
    while (q.next()) {
        const Quantity qty = qtyOf(q.value(4));
        const Quantity tax = qtyOf(q.value(5));
        const Money unit = moneyOf(q.value(6));
        SaleBill::Amounts a;
        try {
            // Each row's amounts come from SaleBill::lineAmounts with the unit price, quantity and
            // tax rate.
            a = SaleBill::lineAmounts(unit, qty, tax, 100);
        } catch (const std::exception &) {
            // An amount beyond the money range shows empty.
        }
        // Only EditProdId is trimmed; the quantity, tax and amounts are passed as their text
        // forms.
        d.rows << QVariantList{q.value(0).toString().trimmed(), q.value(1), q.value(2), q.value(3), qty.toString(),
                               tax.toString(), unit.toString(), a.price.toString(), a.amt.toString(), a.taxAmt.toString()};
    }
    return d;
}

void registerWindows()
{
    registerWindowFactory(WindowIds::WarehouseStream, [](const WindowRequest &) { return ReportBinding::running(wareStream()); });
    // The summary opens without running; it runs from its "查询" button.
    registerWindowFactory(WindowIds::StockMoveSummary, [](const WindowRequest &) -> QWidget * { return inOutSummary(); });
    registerWindowFactory(WindowIds::StockMoveDetail, [](const WindowRequest &) -> QWidget * {
        ReportWindow *w = inOutDetail();
        // Opened by the summary's drill-down it runs at once.
        if (w->handOver().itemKey != ReportChoice::All) w->run();
        return w;
    });
    // The look-up windows are created without ReportBinding::running.
    registerWindowFactory(WindowIds::OpenPayments, [](const WindowRequest &) -> QWidget * { return new TFrmTotaPay; });
    registerWindowFactory(WindowIds::SupplierAccountDetail, [](const WindowRequest &) -> QWidget * { return new TFrmSuppTotaD; });
}

} // namespace LedgerWindows

// ---- TFrmTotaPay ----

TFrmTotaPay::TFrmTotaPay(QWidget *parent)
    : LookUpWindow(QStringLiteral("TFrmTotaPay"), QStringLiteral("待收付款汇总"), QStringLiteral("待收付款汇总表"), parent)
{
    using Kind = ReportColumn::Kind;
    // Two tabs in the order of pageNames, each with its own model in m_models and grid in m_grids.
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("Pages"));
    const char *pageNames[] = {"待付款列表", "待收款列表"};
    for (int i = 0; i < 2; ++i) {
        // The tab whose index equals Receivables gets customer columns and captions, the other
        // supplier ones.
        const bool customers = i == Receivables;
        auto *page = new QWidget(m_pages);
        page->setLayout(new QVBoxLayout);
        m_models[i] = new ReportModel(this);
        m_grids[i] = addGrid(m_models[i],
                             {{customers ? "CustName" : "SuppName", customers ? "客户" : "供应商", Kind::Text, false, false,
                               {}, QStringLiteral("应付款")},
                              {"bAmt", customers ? "期初应收款" : "期初应付款", Kind::Money, true},
                              {"bQAmt", customers ? "本期应收款" : "本期应付款", Kind::Money, true},
                              {"eAmt", customers ? "期末应收款" : "期末应付款", Kind::Money, true},
                              {"RelaId", "", Kind::Text, false, true}},
                             page);
        m_grids[i]->setObjectName(QString::fromLatin1(customers ? "ReceivablesGrid" : "PayablesGrid"));
        m_pages->addTab(page, QString::fromUtf8(pageNames[i]));
    }
    // IsReturnBill starts on the Payables tab, otherwise on Receivables.
    m_pages->setCurrentIndex(session().IsReturnBill ? Payables : Receivables);
    body()->addWidget(m_pages);
}

TFrmTotaPay::Page TFrmTotaPay::currentPage() const
{
    // Any index other than Payables counts as Receivables.
    return m_pages->currentIndex() == Payables ? Payables : Receivables;
}

ReportQueryDialog *TFrmTotaPay::makeDialog()
{
    // The page chooses the partners of the look-up.
    auto *d = new ReportQueryDialog(QStringLiteral("TFrmFindTotaPay"), QStringLiteral("期初"), QStringLiteral("期未"), this);
    // The dialog opens on Reports::defaultPeriod for today.
    const auto [b, e] = Reports::defaultPeriod(Clock::today());
    d->setPeriod(b, e);
    // The party list follows the tab current when the dialog is made.
    d->addParty(currentPage() == Payables ? TFrmFiltCust::Kind::Suppliers : TFrmFiltCust::Kind::Customers);
    return d;
}

void TFrmTotaPay::runQuery(const ReportQueryDialog &d)
{
    // The tab is read once; the result fills only its model, and the other tab keeps its last
    // data.
    const Page page = currentPage();
    const ProcResult r = Procedures::call(QStringLiteral("TotaPay"),
                                          {{QStringLiteral("@bDate"), d.beginDate().startOfDay()},
                                           {QStringLiteral("@eDate"), d.endDate().startOfDay()},
                                           {QStringLiteral("@RelaId"), d.partyKey()},
                                           {QStringLiteral("@Tag"), page == Receivables ? 1 : 0}});
    m_models[page]->setData(ReportData::fromProcedure(r));
}

// ---- TFrmSuppTotaD ----

TFrmSuppTotaD::TFrmSuppTotaD(QWidget *parent)
    : LookUpWindow(QStringLiteral("TFrmSuppTotaD"),
                   session().IsReturnBill ? QStringLiteral("客户帐目明细表") : QStringLiteral("供应商帐目明细表"),
                   session().IsReturnBill ? QStringLiteral("客户帐目明细表") : QStringLiteral("供应商帐目明细表"), parent),
      m_customers(session().IsReturnBill)
{
    using Kind = ReportColumn::Kind;
    // Party, opening and closing balance labels above the tabs, filled by runQuery.
    auto *labels = new QHBoxLayout;
    m_party = addValueLabel(labels, QStringLiteral("往来单位:"), QStringLiteral("PartyLabel"));
    m_opening = addValueLabel(labels, QStringLiteral("期初余额:"), QStringLiteral("OpeningLabel"));
    m_closing = addValueLabel(labels, QStringLiteral("期末余额:"), QStringLiteral("ClosingLabel"));
    labels->addStretch();
    body()->addLayout(labels);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("Pages"));
    auto *first = new QWidget(m_pages);
    first->setLayout(new QVBoxLayout);
    m_statement = new ReportModel(this);
    // bAmt and eAmt have empty captions; runQuery reads them from the first row for the balance
    // labels.
    m_statementGrid = addGrid(m_statement,
                              {{"ConfDate", "记帐日期", Kind::Date},
                               {"EditStocId", "单据编号"},
                               {"memo", "摘要", Kind::Text, false, false, {}, QStringLiteral("本期发生额")},
                               {"jAmt", "借方金额", Kind::Money, true},
                               {"dAmt", "贷方金额", Kind::Money, true},
                               {"StocId", "", Kind::Text, false, true},
                               {"bAmt", "", Kind::Money, false, true},
                               {"eAmt", "", Kind::Money, false, true}},
                              first);
    m_statementGrid->setObjectName(QStringLiteral("StatementGrid"));
    m_pages->addTab(first, m_customers ? QStringLiteral("应收帐款表") : QStringLiteral("应付帐款表"));
    auto *second = new QWidget(m_pages);
    second->setLayout(new QVBoxLayout);
    m_lines = new ReportModel(this);
    m_linesGrid = addGrid(m_lines,
                          {{"EditProdId", "货品编号", Kind::Text, false, false, {}, QStringLiteral("合计：")},
                           {"ProdSpec", "规格"},
                           {"Model", "型号"},
                           {"ProdName", "货品名称"},
                           {"Quantity", "数量", Kind::Qty, true},
                           {"Tax", "税率(%)", Kind::Qty},
                           {"UnitPric", "不含税单价", Kind::Money},
                           {"Price", "含税单价", Kind::Money},
                           {"Amt", "不含税金额", Kind::Money, true},
                           {"TaxAmt", "含税金额", Kind::Money, true}},
                          second);
    m_linesGrid->setObjectName(QStringLiteral("LinesGrid"));
    m_pages->addTab(second, QStringLiteral("单据明细"));
    // Every switch to the second tab reloads the lines of the statement's current row.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1) loadLines();
    });
    body()->addWidget(m_pages);
}

QString TFrmSuppTotaD::partyText() const { return m_party->text(); }
QString TFrmSuppTotaD::openingText() const { return m_opening->text(); }
QString TFrmSuppTotaD::closingText() const { return m_closing->text(); }

DataGrid *TFrmSuppTotaD::printedGrid() const
{
    // Printing follows the tab: the lines grid on the second, the statement grid otherwise.
    return m_pages->currentIndex() == 1 ? m_linesGrid : m_statementGrid;
}

ReportQueryDialog *TFrmSuppTotaD::makeDialog()
{
    auto *d = new ReportQueryDialog(QStringLiteral("TFrmFindSuppTotaD"), QStringLiteral("起始"), QStringLiteral("结束"), this);
    const auto [b, e] = Reports::defaultPeriod(Clock::today());
    d->setPeriod(b, e);
    d->addParty(m_customers ? TFrmFiltCust::Kind::Customers : TFrmFiltCust::Kind::Suppliers);
    return d;
}

void TFrmSuppTotaD::runQuery(const ReportQueryDialog &d)
{
    // m_customers picks the procedure and the name of its party parameter.
    const ProcResult r = Procedures::call(m_customers ? QStringLiteral("TotaCustDetail") : QStringLiteral("TotaSuppDetail"),
                                          {{QStringLiteral("@bDate"), d.beginDate().startOfDay()},
                                           {QStringLiteral("@eDate"), d.endDate().startOfDay()},
                                           {m_customers ? QStringLiteral("@CustId") : QStringLiteral("@SuppId"), d.partyKey()}});
    m_statement->setData(ReportData::fromProcedure(r));
    // Old bill lines are dropped, since they belong to the previous statement.
    m_lines->clear();
    // "*ALL" shows as "所有单位", otherwise the dialog's party name.
    m_party->setText(d.partyKey() == QStringLiteral("*ALL") ? QStringLiteral("所有单位") : d.partyName());
    const bool any = m_statement->rowCount() > 0;
    // The balances come from row 0 formatted with "0.00"; an empty result leaves both labels
    // empty.
    const auto shown = [this, any](const char *column) {
        return any ? datagrid::formatNumber(moneyOf(m_statement->value(0, QString::fromLatin1(column))), QStringLiteral("0.00"))
                   : QString();
    };
    m_opening->setText(shown("bAmt"));
    m_closing->setText(shown("eAmt"));
    // Back to the statement tab; switching to index 0 does not load lines.
    m_pages->setCurrentIndex(0);
}

void TFrmSuppTotaD::loadLines()
{
    const int row = m_statementGrid->currentSourceRow();
    const QString bill = row >= 0 ? m_statement->value(row, QStringLiteral("StocId")).toString() : QString();
    // A negative row or an empty StocId clears the lines.
    if (bill.isEmpty()) {
        m_lines->clear();
        return;
    }
    // Only DbError is caught; the lines are then cleared and the message shown.
    try {
        m_lines->setData(LedgerWindows::statementLines(m_customers, bill));
    } catch (const DbError &e) {
        m_lines->clear();
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
    }
}
