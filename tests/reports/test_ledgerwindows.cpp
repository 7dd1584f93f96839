// The stock movement windows, the outstanding amounts, the account statement and the price and cost look-ups,
// opened through their commands' factories and run through their query dialogs on the fixture with warehouses.
#include "billeditor.h"
#include "clock.h"
#include "commandtable.h"
#include "datagrid.h"
#include "ledgerfixture.h"
#include "ledgerwindows.h"
#include "pricewindows.h"
#include "reportquerydialog.h"
#include "reportswindows.h"
#include "reportwindow.h"
#include "reportwindowchecks.h"
#include "scriptedprompter.h"
#include "session.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmstockedit.h"
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace test_ledgerwindows {

namespace {

using namespace ReportWindowChecks;

// Attaches a QAbstractItemModelTester to the model and parents it to that model, so it dies with
// the model and reports through QtTest. Windows built here with createWindow need this because
// only ReportWindowTest::open attaches one on its own.
void tester(QAbstractItemModel *m)
{
    new QAbstractItemModelTester(m, QAbstractItemModelTester::FailureReportingMode::QtTest, m);
}


// A query dialog script: fills the boxes, then confirms through the dialog's own check.
ScriptedPrompter::DialogScript confirm(const QString &party, const QString &product = {}, const QString &ware = {})
{
    // The lambda captures by value, so it can sit queued after confirm returns. A dialog that is
    // not a ReportQueryDialog is rejected, and boxes the dialog lacks are skipped. Returning
    // result() after accept() lets a refusal by the dialog's own check become the script's answer,
    // as the unknown-party and unknown-product steps expect.
    return [=](QDialog *dialog) {
        auto *d = qobject_cast<ReportQueryDialog *>(dialog);
        if (!d) return int(QDialog::Rejected);
        if (d->partyEdit()) d->partyEdit()->setText(party);
        if (d->productEdit()) d->productEdit()->setText(product);
        if (d->wareBox()) d->wareBox()->setEditText(ware);
        d->accept();
        return d->result();
    };
}

// Copies every row and column in EditRole so listings can be compared as a whole. rowCount counts
// only the rows fetched so far, which the paging tests rely on.
QList<QVariantList> rowsOf(const ReportModel *m)
{
    QList<QVariantList> out;
    for (int r = 0; r < m->rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < m->columnCount(); ++c) row << m->data(m->index(r, c), Qt::EditRole);
        out << row;
    }
    return out;
}

// Reads a money cell by field name from the given model row.
Money money(const ReportModel *m, int row, const char *field) { return moneyOf(m->value(row, QString::fromLatin1(field))); }
// Parses a decimal string, so expected figures are written exactly as in the hand calculations.
Money m(const char *v) { return Money::fromVariant(QString::fromLatin1(v)); }

} // namespace

// The member p is the prompter installed in init. Tests read its recorded dialog names and
// messages, and queue dialog scripts on it that answer the next query dialogs.
class TestLedgerWindows : public QObject {
    Q_OBJECT
    ScriptedPrompter *p = nullptr;

private slots:
    // Every test below runs once per backend row.
    void initTestCase_data() { TestDb::addBackendRows(); }
    // The window factories are registered once for the run; createWindow then finds them by window
    // id.
    void initTestCase()
    {
        registerStockEditWindows();
        registerReportWindows();
    }
    void init()
    {
        TESTDB_SETUP();
        p = ScriptedPrompter::install();
        // resetHandOver here clears the hand-over values and bill flags but leaves the clock
        // alone, so the next line sets "now" to the fixture's last day, 10:00, before the fixture
        // is seeded.
        resetHandOver();
        Clock::setNow(QDateTime(LedgerFixture::E, QTime(10, 0)));
        LedgerFixture::seed();
    }
    void cleanup()
    {
        // Drill-down windows still alive are deleted first. The clock is then emptied and the
        // database torn down.
        closeOpenedWindows();
        Clock::setNow({});
        TestDb::tearDown();
    }

    // Summary of one warehouse → the product's detail with the summary's period and warehouse → the bill.
    void inOutSummaryToDetailToBill()
    {
        // The unique_ptr deletes the summary at the end of the test, before cleanup. The QPointers
        // in closeOpenedWindows then skip it.
        std::unique_ptr<ReportWindow> sum(open(WindowIds::StockMoveSummary));
        QVERIFY(sum);
        QCOMPARE(sum->model()->rowCount(), 0);   // runs on "查询"
        // An end date one day after the last, set before the begin date is moved back to B, gives
        // an inverted period. run refuses it and shows the message.
        sum->beginEdit()->setDate(LedgerFixture::E.addDays(1));
        QVERIFY(!sum->run());
        QCOMPARE(p->lastText(), Reports::InvertedPeriodMessage);
        sum->beginEdit()->setDate(LedgerFixture::B);
        LedgerWindows::wareBox(sum.get())->setEditText(LedgerFixture::One);
        QVERIFY(sum->run());
        // Warehouse One holds the two products P001 and P002.
        QCOMPARE(sum->model()->rowCount(), 2);
        // Closing 287.62 + 196.30; the two-level title.
        QCOMPARE(sum->grid()->footerText(sum->model()->columnOf("eAmt")), QStringLiteral("483.92"));
        // A two-level column title is given with its levels joined by "|".
        QCOMPARE(sum->grid()->columnTitle(sum->model()->columnOf("iCQty")), QStringLiteral("本期收入|数量"));

        select(sum->grid(), sum->model(), "ProdName", QStringLiteral("钢笔"));
        // The detail opens as a top-level window and is found by its object name. Its product,
        // warehouse and begin date come from the summary's hand-over.
        sum->drillDown();
        auto *detail = topLevel<ReportWindow>(WindowIds::StockMoveDetail);
        QVERIFY(detail);
        QCOMPARE(detail->handOver().itemKey, QStringLiteral("钢笔"));
        QCOMPARE(LedgerWindows::wareBox(detail)->currentText(), LedgerFixture::One);
        QCOMPARE(detail->beginDate(), LedgerFixture::B);
        QCOMPARE(detail->model()->rowCount(), 8);   // opening, six bills, closing
        // The closing row's amount equals the summary's eAmt for the pen.
        QCOMPARE(money(detail->model(), 7, "Amt"), m("287.62"));

        select(detail->grid(), detail->model(), "BillId", QStringLiteral("JT1"));
        detail->drillDown();
        auto *editor = topLevel<BillEditor>(WindowIds::PurchaseEdit);
        QVERIFY(editor);
        // JT1 is a purchase return, so the purchase editor opens in return mode.
        QVERIFY(editor->IsReturnBill());
        QCOMPARE(editor->document().billId(), QStringLiteral("JT1"));
    }

    // Opened from the menu the detail waits for "查询", which asks for the product; none chosen lists them all.
    void inOutDetailAsksForProduct()
    {
        // The hand-over period is written to the session in ISO form before the window is created,
        // so it covers the fixture's month.
        session().RepBeginDate = LedgerFixture::B.toString(Qt::ISODate);
        session().RepEndDate = LedgerFixture::E.toString(Qt::ISODate);
        std::unique_ptr<ReportWindow> w(open(WindowIds::StockMoveDetail));
        QVERIFY(w);
        QCOMPARE(w->model()->rowCount(), 0);
        // No dialog script is queued for this query.
        w->findChild<QPushButton *>("QueryButton")->click();
        QCOMPARE(p->dialogs, QStringList{"TFrmFind"});
        // Every product in every warehouse: P001 opening, 7 bills (the transfer twice), closing; P002 opening,
        // 3 bills, closing.
        QCOMPARE(w->model()->rowCount(), 14);
    }

    // Runs on opening for every warehouse; picking one reruns, clearing the box lists them all again.
    void warehouseJournal()
    {
        std::unique_ptr<ReportWindow> w(open(WindowIds::WarehouseStream));
        QVERIFY(w);
        // Ten rows: the nine movement lines of warehouse One plus the transfer's receiving leg in
        // warehouse Two.
        QCOMPARE(w->model()->rowCount(), 10);
        QComboBox *box = LedgerWindows::wareBox(w.get());
        // Changing the box's text reruns the query without a run call. Warehouse Two has only the
        // transfer leg.
        box->setEditText(LedgerFixture::Two);
        QCOMPARE(w->model()->rowCount(), 1);
        QCOMPARE(w->model()->value(0, "YwName").toString(), QStringLiteral("仓库调拔"));
        box->setEditText(QString());
        QCOMPARE(w->model()->rowCount(), 10);
    }

    // A listing without column sums opens on its first rows and reads the rest when the view reaches its end, when
    // filtered or sorted, and for export; bills posted in between give the whole listing anew.
    void firstPageThenTheRest()
    {
        std::unique_ptr<ReportWindow> w(open(WindowIds::WarehouseStream));
        QVERIFY(w);
        // No model tester here: it calls fetchMore itself, which reads the rest at once.
        delete w->findChild<QAbstractItemModelTester *>();
        ReportModel *model = w->model();
        QCOMPARE(model->rowCount(), 10);
        // With the default page size the whole listing is read at once, so nothing is left to
        // fetch.
        QVERIFY(!model->canFetchMore({}));
        const QList<QVariantList> whole = rowsOf(model);

        // A page of 4 rows makes refresh read only the first 4 of the 10. fetchMore then reads the
        // other 6 in order.
        w->setFirstPageRows(4);
        QVERIFY(w->refresh());
        QCOMPARE(rowsOf(model), whole.mid(0, 4));
        QVERIFY(model->canFetchMore({}));
        model->fetchMore({});
        QCOMPARE(rowsOf(model), whole);
        QVERIFY(!model->canFetchMore({}));

        QVERIFY(w->refresh());
        w->applyFilter(QStringLiteral("钢笔"));
        // Filtering reads the rest first, so the model holds all 10 rows while the grid shows only
        // the pen rows.
        QCOMPARE(model->rowCount(), 10);
        const int pens = int(std::count_if(whole.cbegin(), whole.cend(), [&](const QVariantList &r) {
            return r[model->columnOf("ProdName")].toString() == QStringLiteral("钢笔");
        }));
        QVERIFY(pens > 0 && pens < 10);
        QCOMPARE(w->grid()->rowCount(), pens);
        w->applyFilter(QString());

        QVERIFY(w->refresh());
        // Sorting on a column also reads the rest.
        w->grid()->header()->setSortIndicator(model->columnOf("Quantity"), Qt::DescendingOrder);
        QCOMPARE(model->rowCount(), 10);

        // The sort is cleared so refresh pages again. Export then still yields all 10 rows.
        w->grid()->header()->setSortIndicator(-1, Qt::AscendingOrder);
        QVERIFY(w->refresh());
        QCOMPARE(w->grid()->exportRows().size(), 10);

        // A stock check posted before every line of the listing: the rest read later starts differently.
        QVERIFY(w->refresh());
        // The stock check PD0 is dated B and confirmed, so it sorts before every line. Reading the
        // rest then gives the whole listing anew, with PD0 at row 0 and the earlier 10 rows after
        // it.
        runSql(ReportFixture::cnn(), "INSERT INTO StoreCheckMaster (ChecId, EditChecId, WareName, MakeDate, ConfDate, ConfTag, CancTag) "
                      "VALUES ('PD0', 'PD0', '一号库', ?, ?, ?, ?)",
               {ReportFixture::at(LedgerFixture::B), ReportFixture::at(LedgerFixture::B), Dialect::flag(true), Dialect::flag(false)});
        runSql(ReportFixture::cnn(), "INSERT INTO StoreCheckDetail (ChecId, ProdId, EditProdId, Quantity, UnitPric) "
                      "VALUES ('PD0', 'P001', 'P001', 4, 3.2)");
        model->fetchMore({});
        QCOMPARE(model->rowCount(), 11);
        QCOMPARE(model->value(0, "BillId").toString(), QStringLiteral("PD0"));
        QCOMPARE(rowsOf(model).mid(1), whole);

        // The rest cannot be read: the error is shown once and the view stops asking.
        w->setFirstPageRows(3);
        QVERIFY(w->refresh());
        // Renaming the detail table makes the read of the rest fail. It is renamed back at the end
        // of the test.
        runSql(ReportFixture::cnn(), "ALTER TABLE StoreCheckDetail RENAME TO StoreCheckDetailGone");
        const qsizetype before = p->messages.size();
        // One failing fetchAll shows one message, keeps the 3 rows read, and stops canFetchMore.
        w->grid()->fetchAll();
        QCOMPARE(p->messages.size(), before + 1);
        QCOMPARE(model->rowCount(), 3);
        QVERIFY(!model->canFetchMore({}));
        runSql(ReportFixture::cnn(), "ALTER TABLE StoreCheckDetailGone RENAME TO StoreCheckDetail");
    }

    // Opens on the page of the command, runs "查找" once when first shown, reruns only the page shown.
    void outstandingAmounts()
    {
        // With the session's return flag set, the window opens on its payables page, as the next
        // checks show.
        session().IsReturnBill = true;
        auto *w = qobject_cast<TFrmTotaPay *>(createWindow(WindowIds::OpenPayments, {}));
        QVERIFY(w);
        tester(w->model(TFrmTotaPay::Payables));
        QCOMPARE(w->currentPage(), TFrmTotaPay::Payables);
        QCOMPARE(w->pages()->tabText(TFrmTotaPay::Payables), QStringLiteral("待付款列表"));
        // Showing, hiding and showing again asks only once. No script is queued, so that dialog is
        // cancelled and the payables stay empty.
        w->show();
        QCoreApplication::processEvents();
        w->hide();
        w->show();
        QCoreApplication::processEvents();
        QCOMPARE(p->dialogs, QStringList{"TFrmFindTotaPay"});   // cancelled: nothing ran
        QCOMPARE(w->model(TFrmTotaPay::Payables)->rowCount(), 0);

        p->dialogScripts.enqueue(confirm(QStringLiteral("永和文具厂")));
        QVERIFY(w->find());
        const ReportModel *pay = w->model(TFrmTotaPay::Payables);
        QCOMPARE(pay->rowCount(), 1);
        QCOMPARE(money(pay, 0, "bQAmt"), m("-26.43"));   // 51.75 − 3.45 + 25.27 − 100
        QCOMPARE(w->grid(TFrmTotaPay::Payables)->footerText(0), QStringLiteral("应付款"));
        // Only the page shown reruns; the receivables page stays empty.
        QCOMPARE(w->model(TFrmTotaPay::Receivables)->rowCount(), 0);

        w->pages()->setCurrentIndex(TFrmTotaPay::Receivables);
        // An empty party lists every customer: three rows.
        p->dialogScripts.enqueue(confirm(QString()));
        QVERIFY(w->find());
        const ReportModel *rec = w->model(TFrmTotaPay::Receivables);
        QCOMPARE(rec->rowCount(), 3);
        // 80.45 + 25.7906 + 123.
        QCOMPARE(w->grid(TFrmTotaPay::Receivables)->footerText(rec->columnOf("eAmt")), QStringLiteral("229.24"));
        // Rerunning the receivables leaves the payables' row in place.
        QCOMPARE(pay->rowCount(), 1);

        // A typed name that is no partner is refused and changes nothing.
        p->dialogScripts.enqueue(confirm(QStringLiteral("无此客户")));
        QVERIFY(!w->find());
        QCOMPARE(p->lastText(), ReportQueryDialog::UnknownParty);
        QCOMPARE(rec->rowCount(), 3);
    }

    // The supplier statement over every supplier, then the lines of one bill worked out as the bill does; the
    // customer variant of one customer.
    void accountStatement()
    {
        // A line whose product is gone keeps its amounts: 2 × 10.00 at 17 %.
        runSql(LedgerFixture::cnn(), "INSERT INTO StockDetail (StocId, ProdId, EditProdId, Quantity, UnitPric, Tax, Cs) "
                                     "VALUES ('JH3', 'P999', 'P999', 2, 10, 17, 2)");
        // Without the return flag the window is the supplier variant.
        auto *w = qobject_cast<TFrmSuppTotaD *>(createWindow(WindowIds::SupplierAccountDetail, {}));
        QVERIFY(w);
        tester(w->statement());
        tester(w->lines());
        QCOMPARE(w->windowTitle(), QStringLiteral("供应商帐目明细表"));
        p->dialogScripts.enqueue(confirm(QString()));
        QVERIFY(w->find());
        QCOMPARE(w->partyText(), QStringLiteral("所有单位"));
        QCOMPARE(w->openingText(), QStringLiteral("0.00"));
        QCOMPARE(w->closingText(), QStringLiteral("-6.43"));   // 51.75 − 3.45 + 45.27 − 100
        QCOMPARE(w->statement()->rowCount(), 4);

        // Selecting JH3 on the statement and then turning to page 1 lists that bill's lines.
        select(w->statementGrid(), w->statement(), "StocId", QStringLiteral("JH3"));
        w->pages()->setCurrentIndex(1);
        const ReportModel *l = w->lines();
        QCOMPARE(l->rowCount(), 2);
        QCOMPARE(l->value(0, "ProdName").toString(), QStringLiteral("钢笔"));
        QCOMPARE(money(l, 0, "Price"), m("4.0793"));   // 3.61 × 1.13
        // 7 × 4.0793 = 28.5551.
        QCOMPARE(money(l, 0, "TaxAmt"), m("28.5551"));
        // The line with the missing product keeps its figures: price 10 × 1.17 = 11.7, amount 2 ×
        // 10 = 20, with tax 2 × 11.7 = 23.4.
        QCOMPARE(l->value(1, "ProdName").toString(), QString());
        QCOMPARE(money(l, 1, "Price"), m("11.7"));
        QCOMPARE(money(l, 1, "Amt"), m("20"));
        QCOMPARE(money(l, 1, "TaxAmt"), m("23.4"));

        // The return flag turns the same window id into the customer variant, with its own title
        // and first tab.
        session().IsReturnBill = true;
        auto *c = qobject_cast<TFrmSuppTotaD *>(createWindow(WindowIds::SupplierAccountDetail, {}));
        QVERIFY(c);
        QCOMPARE(c->windowTitle(), QStringLiteral("客户帐目明细表"));
        QCOMPARE(c->pages()->tabText(0), QStringLiteral("应收帐款表"));
        p->dialogScripts.enqueue(confirm(QStringLiteral("华东商行")));
        QVERIFY(c->find());
        QCOMPARE(c->partyText(), QStringLiteral("华东商行"));
        // The customer's balances come from the receivable book for that customer only.
        QCOMPARE(c->openingText(), QStringLiteral("70.00"));
        QCOMPARE(c->closingText(), QStringLiteral("80.45"));
        QCOMPARE(c->statement()->rowCount(), 3);
    }

    void priceLookUp()
    {
        // Without the return flag this is the purchase price look-up.
        auto *w = qobject_cast<TFrmFindPric *>(createWindow(WindowIds::FindPrice, {}));
        QVERIFY(w);
        tester(w->model());
        QCOMPARE(w->windowTitle(), QStringLiteral("进价查询"));
        p->dialogScripts.enqueue(confirm(QString(), QString()));
        QVERIFY(w->find());
        QCOMPARE(p->dialogs.last(), QStringLiteral("TFrmFindPricF"));
        // Three rows: JH1, JT1 and JH3, with the quantity-weighted averages over the two bills
        // that are not returns.
        QCOMPARE(w->model()->rowCount(), 3);
        QCOMPARE(w->avgTaxText(), QStringLiteral("4.0501"));
        QCOMPARE(w->avgText(), QStringLiteral("3.5009"));

        session().IsReturnBill = true;
        // With the return flag the same window id gives the sales price look-up.
        auto *s = qobject_cast<TFrmFindPric *>(createWindow(WindowIds::FindPrice, {}));
        QCOMPARE(s->windowTitle(), QStringLiteral("销价查询"));
        // One customer and one product leave the single bill XS2, at 3.25 × 1.17 = 3.8025.
        p->dialogScripts.enqueue(confirm(QStringLiteral("西城百货"), QStringLiteral("墨水")));
        QVERIFY(s->find());
        QCOMPARE(s->model()->rowCount(), 1);
        QCOMPARE(s->avgTaxText(), QStringLiteral("3.8025"));
        QCOMPARE(s->partyText(), QStringLiteral("西城百货"));
    }

    // A first page of prices shows the whole listing's averages; a sort or the end of the page reads the rest.
    void priceLookUpFirstPage()
    {
        std::unique_ptr<TFrmFindPric> w(qobject_cast<TFrmFindPric *>(createWindow(WindowIds::FindPrice, {})));
        QVERIFY(w);
        p->dialogScripts.enqueue(confirm(QString(), QString()));
        QVERIFY(w->find());
        const QList<QVariantList> whole = rowsOf(w->model());
        QCOMPARE(whole.size(), 3);

        // With a one-row first page, the averages still cover all three bills, since they come
        // from the procedure's outputs and not from the rows shown.
        w->setFirstPageRows(1);
        p->dialogScripts.enqueue(confirm(QString(), QString()));
        QVERIFY(w->find());
        QCOMPARE(rowsOf(w->model()), whole.mid(0, 1));
        QCOMPARE(w->avgTaxText(), QStringLiteral("4.0501"));
        QCOMPARE(w->avgText(), QStringLiteral("3.5009"));
        // Sorting reads the two remaining rows.
        w->grid()->header()->setSortIndicator(w->model()->columnOf("AvgPric"), Qt::DescendingOrder);
        QCOMPARE(w->model()->rowCount(), 3);

        // With the sort cleared, a new find pages again, and fetchMore restores the whole listing.
        w->grid()->header()->setSortIndicator(-1, Qt::AscendingOrder);
        p->dialogScripts.enqueue(confirm(QString(), QString()));
        QVERIFY(w->find());
        QCOMPARE(w->model()->rowCount(), 1);
        w->model()->fetchMore({});
        QCOMPARE(rowsOf(w->model()), whole);
    }

    void costLookUp()
    {
        auto *w = qobject_cast<TFrmFindCost *>(createWindow(WindowIds::FindCost, {}));
        QVERIFY(w);
        tester(w->model());
        // The pen in warehouse One. The stock of 90 matches the closing quantity in the stock
        // movement detail, and 2026-03-15 is the date of the latest purchase bill, JH3.
        p->dialogScripts.enqueue(confirm({}, QStringLiteral("钢笔"), LedgerFixture::One));
        QVERIFY(w->find());
        QCOMPARE(w->model()->rowCount(), 3);
        const QList<std::pair<const char *, QString>> fields{
            {"仓库", LedgerFixture::One}, {"货品", "钢笔"},        {"库存数", "90"},         {"参考进价", "3.45"},
            {"含税进价均价", "4.0501"},     {"不含税进价均价", "3.5009"}, {"进价调整日期", "2026-03-15"},
            {"参考售价", "5"},             {"售价调整日期", "2026-03-05"}};
        for (const auto &[caption, value] : fields) QCOMPARE(w->field(QString::fromUtf8(caption))->text(), value);

        // An unknown product is refused with its message, and the rows of the earlier run stay.
        p->dialogScripts.enqueue(confirm({}, QStringLiteral("不存在的货品")));
        QVERIFY(!w->find());
        QCOMPARE(p->lastText(), ReportQueryDialog::UnknownProduct);
        QCOMPARE(w->model()->rowCount(), 3);

        // With every box empty, the warehouse field shows all warehouses and the stock field stays
        // empty.
        p->dialogScripts.enqueue(confirm({}, {}, {}));
        QVERIFY(w->find());
        QCOMPARE(w->field(QStringLiteral("仓库"))->text(), QStringLiteral("所有仓库"));
        QCOMPARE(w->field(QStringLiteral("库存数"))->text(), QString());
    }
};

SD_TEST_MAIN(TestLedgerWindows)
} // namespace test_ledgerwindows
#include "test_ledgerwindows.moc"
