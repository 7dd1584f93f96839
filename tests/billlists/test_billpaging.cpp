// Bill lists longer than a page: every bill once and in order, sorting in the database, figures of the whole
// list, and the commands that reach beyond the rows fetched so far.
#include "billlist.h"
#include "clock.h"
#include "datagrid.h"
#include "db.h"
#include "paylists.h"
#include "salelists.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include <QAbstractItemModelTester>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <optional>

namespace test_billpaging {

namespace {

QSqlDatabase cnn() { return dm().Cnn(); }

using Text = std::optional<QString>;

struct Bill {
    QString id;
    QString number;
    Text made;   // stored date text
    Text man;
    Text party;  // the customer's name through the join
    bool ret = false;
};

// More than two pages of credit sales with ties in every sort column, empty and NULL values, numbers that
// run against the ids, and times with fractions of a second; some return bills in between.
QList<Bill> makeBills(int n)
{
    QList<Bill> out;
    for (int i = 0; i < n; ++i) {
        Bill b;
        b.id = QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0'));
        b.number = QStringLiteral("N%1").arg(n - i, 4, 10, QLatin1Char('0'));
        if (i % 9 != 0)
            b.made = QStringLiteral("2026-03-0%1 10:00:00%2").arg(1 + i % 5).arg(i % 7 == 0 ? QStringLiteral(".250") : QString());
        if (i % 6 == 1) b.man = QStringLiteral("");
        else if (i % 6 != 0) b.man = QStringLiteral("M%1").arg(i % 4);
        if (i % 3 == 1) b.party = QStringLiteral("Alpha Co");
        else if (i % 3 == 2) b.party = QStringLiteral("Beta Co");
        b.ret = i % 10 == 3;
        out << b;
    }
    return out;
}

QVariant nullable(const Text &t) { return t ? QVariant(*t) : QVariant(QMetaType::fromType<QString>()); }

void store(const QList<Bill> &bills)
{
    runSql(cnn(), QStringLiteral("INSERT INTO Customers (CustId, EditCustId, CustName) VALUES "
                                 "('C1', 'K1', 'Alpha Co'), ('C2', 'K2', 'Beta Co')"));
    Transaction tx(cnn());
    for (const Bill &b : bills) {
        const QVariant cust = !b.party ? QVariant(QMetaType::fromType<QString>())
                                       : QVariant(*b.party == QLatin1String("Alpha Co") ? QStringLiteral("C1") : QStringLiteral("C2"));
        runSql(cnn(),
               QStringLiteral("INSERT INTO SaleMaster (SaleId, EditSaleId, CustId, MakeDate, SaleMan, RetuTag, CashTag) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {b.id, b.number, cust, nullable(b.made), nullable(b.man), Dialect::flag(b.ret), Dialect::flag(false)});
    }
    tx.commit();
}

// Empty values first in ascending order, last in descending order; ties by id in the same direction.
int compareText(const Text &a, const Text &b)
{
    if (!a || !b) return a ? 1 : b ? -1 : 0;
    return a->compare(*b);
}

QStringList expectedIds(QList<Bill> bills, const QString &field, Qt::SortOrder order)
{
    bills.erase(std::remove_if(bills.begin(), bills.end(), [](const Bill &b) { return b.ret; }), bills.end());
    const auto key = [&](const Bill &b) -> Text {
        if (field == QLatin1String("SaleMan")) return b.man;
        if (field == BillListSpec::PartyNameField) return b.party;
        return b.made;
    };
    std::sort(bills.begin(), bills.end(), [&](const Bill &a, const Bill &b) {
        if (field.isEmpty()) {   // the list's own order: date, number, id
            if (const int c = compareText(a.made, b.made)) return c < 0;
            if (const int c = a.number.compare(b.number)) return c < 0;
            return a.id < b.id;
        }
        int c = compareText(key(a), key(b));
        if (c == 0) c = a.id.compare(b.id);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QStringList out;
    for (const Bill &b : bills) out << b.id;
    return out;
}

QStringList loadedIds(const BillListModel *m)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) out << m->billId(r);
    return out;
}

// Scrolls through the list the way a view does: one page per request.
int fetchEveryPage(BillListModel *m)
{
    int pages = 0;
    while (m->canFetchMore({})) {
        m->fetchMore({});
        ++pages;
    }
    return pages;
}

const int Bills = 700;

} // namespace

class TestBillPaging : public QObject {
    Q_OBJECT
    ScriptedPrompter *p = nullptr;
    QList<Bill> m_bills;

    // The model tester asks for more rows after every change, so a list it watches soon holds every row:
    // tests of what one page holds open the list without it.
    std::unique_ptr<BillList> openSales(bool tester = false)
    {
        std::unique_ptr<BillList> list(new BillList(SaleLists::listDef(), {}));
        list->setAttribute(Qt::WA_DeleteOnClose, false);
        if (tester)
            new QAbstractItemModelTester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, list.get());
        return list;
    }

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        TESTDB_SETUP();
        p = ScriptedPrompter::install();
        Clock::setNow(QDateTime(QDate(2026, 3, 15), QTime(16, 30)));
        m_bills = makeBills(Bills);
        store(m_bills);
    }
    void cleanup()
    {
        Clock::setNow({});
        TestDb::tearDown();
    }

    // Pages read one after another give every bill of the variant exactly once, in the order of the list or of
    // the header clicked, with empty values first going up and last going down on both backends.
    void pagesGiveEveryBillOnceInOrder_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::newRow("list order") << QString() << Qt::AscendingOrder;
        QTest::newRow("salesman up") << QStringLiteral("SaleMan") << Qt::AscendingOrder;
        QTest::newRow("salesman down") << QStringLiteral("SaleMan") << Qt::DescendingOrder;
        QTest::newRow("customer up") << BillListSpec::PartyNameField << Qt::AscendingOrder;
        QTest::newRow("date down") << QStringLiteral("MakeDate") << Qt::DescendingOrder;
    }
    void pagesGiveEveryBillOnceInOrder()
    {
        QFETCH(QString, field);
        QFETCH(Qt::SortOrder, order);
        QVERIFY(scalarSql(cnn(), QStringLiteral("SELECT COUNT(*) FROM SaleMaster WHERE SaleMan = ''")).toInt() > 0);
        auto list = openSales();
        BillListModel *m = list->model();
        if (!field.isEmpty()) {
            // The header click sorts in the database: one page in the new order, not every row.
            list->grid()->header()->setSortIndicator(m->columnOf(field), order);
            QCOMPARE(m->rowCount(), PagedTableModel::PageSize);
        }
        const QStringList expected = expectedIds(m_bills, field, order);
        QCOMPARE(loadedIds(m), expected.mid(0, PagedTableModel::PageSize));
        QCOMPARE(fetchEveryPage(m), 2);
        const QStringList got = loadedIds(m);
        QCOMPARE(QSet<QString>(got.begin(), got.end()).size(), got.size());
        QCOMPARE(got, expected);
    }

    // Under the model tester, which fetches after every change, a header click and "刷新" still give every
    // bill once in order.
    void testerSeesConsistentPages()
    {
        auto list = openSales(true);
        BillListModel *m = list->model();
        QCOMPARE(loadedIds(m), expectedIds(m_bills, {}, Qt::AscendingOrder));
        list->grid()->header()->setSortIndicator(m->columnOf(QStringLiteral("SaleMan")), Qt::DescendingOrder);
        fetchEveryPage(m);
        QCOMPARE(loadedIds(m), expectedIds(m_bills, QStringLiteral("SaleMan"), Qt::DescendingOrder));
        list->refresh();
        fetchEveryPage(m);
        QCOMPARE(loadedIds(m), expectedIds(m_bills, QStringLiteral("SaleMan"), Qt::DescendingOrder));
    }

    // A view asking for more while a page is being inserted gets nothing then: pages land in order.
    void fetchDuringInsertWaits()
    {
        auto list = openSales();
        BillListModel *m = list->model();
        int nested = 0;
        connect(m, &QAbstractItemModel::rowsAboutToBeInserted, this, [&] {
            QVERIFY(!m->canFetchMore({}));
            m->fetchMore({});
            ++nested;
        });
        fetchEveryPage(m);
        QVERIFY(nested >= 2);
        QCOMPARE(loadedIds(m), expectedIds(m_bills, {}, Qt::AscendingOrder));
    }

    // The count comes from the whole list while one page is fetched; a grid filter counts the rows it shows,
    // all of them.
    void countOfWholeList()
    {
        auto list = openSales();
        const QStringList expected = expectedIds(m_bills, {}, Qt::AscendingOrder);
        const int man = list->model()->columnOf(QStringLiteral("SaleMan"));
        QCOMPARE(list->model()->rowCount(), PagedTableModel::PageSize);
        QCOMPARE(list->grid()->footerText(man), QStringLiteral("记录数：%1").arg(expected.size()));
        // The whole count shows, not its last digits behind "…", also once the window is on screen.
        const auto countFits = [&] {
            DataGrid *g = list->grid();
            return g->header()->sectionSize(man) - 6 >= g->footerBar()->fontMetrics().horizontalAdvance(g->footerText(man));
        };
        QVERIFY(countFits());
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        QVERIFY(countFits());

        int m2 = 0;
        for (const Bill &b : m_bills) m2 += !b.ret && b.man == QStringLiteral("M2");
        list->grid()->setFilter(man, QStringLiteral("M2"));
        QTRY_COMPARE(list->grid()->footerText(man), QStringLiteral("记录数：%1").arg(m2));
        QCOMPARE(list->grid()->rowCount(), m2);
        list->grid()->setFilter(man, QString());
        QCOMPARE(list->grid()->footerText(man), QStringLiteral("记录数：%1").arg(expected.size()));
    }

    // Footer sums are the database's sum over every row of the filter, exact to the last decimal.
    void sumsOfWholeList()
    {
        BillListSpec def = PayLists::listDef(true);
        def.sumFields = {QStringLiteral("Amount")};
        Money total;
        {
            Transaction tx(cnn());
            for (int i = 0; i < 650; ++i) {
                const bool receipt = i % 5 != 0;
                const Money amount = Money::fromVariant(QStringLiteral("%1.%2").arg(i).arg(i % 10000, 4, 10, QLatin1Char('0')));
                if (receipt) total += amount;
                runSql(cnn(), QStringLiteral("INSERT INTO PayMent (PayId, EditPayId, MakeDate, IOTag, Amount) VALUES (?, ?, ?, ?, ?)"),
                       {QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')),
                        QStringLiteral("2026-03-01 09:00:00"), Dialect::flag(receipt), amount.toString()});
            }
            tx.commit();
        }
        BillList list(def, {});
        list.setAttribute(Qt::WA_DeleteOnClose, false);
        const int amount = list.model()->columnOf(QStringLiteral("Amount"));
        QCOMPARE(list.model()->rowCount(), PagedTableModel::PageSize);
        QCOMPARE(list.model()->totalRows(), 520);
        QCOMPARE(list.grid()->footerSum(amount), total);
        QCOMPARE(list.grid()->footerText(amount), datagrid::formatNumber(total, QStringLiteral("0.00")));
    }

    // Selecting a bill beyond the first page reads up to it, keeping every row before it in order.
    void selectBillBeyondFirstPage()
    {
        auto list = openSales();
        const QStringList expected = expectedIds(m_bills, {}, Qt::AscendingOrder);
        const QString far = expected.at(560);
        QVERIFY(list->selectBill(far));
        QCOMPARE(list->currentBillId(), far);
        QCOMPARE(loadedIds(list->model()), expected.mid(0, 561));
        // A return bill is not in this list: nothing is read for it.
        QVERIFY(!list->selectBill(QStringLiteral("S0003")));
        QCOMPARE(list->model()->rowCount(), 561);
        QVERIFY(list->selectBill(expected.at(20)));
        QCOMPARE(list->model()->rowCount(), 561);
    }

    // "刷新" after another window saved a bill: the current bill stays current even beyond the first page,
    // the new bill can be reached and is counted.
    void refreshAfterSave()
    {
        auto list = openSales();
        const QStringList expected = expectedIds(m_bills, {}, Qt::AscendingOrder);
        QVERIFY(list->selectBill(expected.at(450)));
        runSql(cnn(), QStringLiteral("INSERT INTO SaleMaster (SaleId, EditSaleId, CustId, MakeDate, RetuTag, CashTag) "
                                     "VALUES (?, ?, ?, ?, ?, ?)"),
               {QStringLiteral("XS9999"), QStringLiteral("XS9999"), QStringLiteral("C1"), QStringLiteral("2026-03-14 08:00:00"),
                Dialect::flag(false), Dialect::flag(false)});
        list->refresh();
        QCOMPARE(list->currentBillId(), expected.at(450));
        const int man = list->model()->columnOf(QStringLiteral("SaleMan"));
        QCOMPARE(list->grid()->footerText(man), QStringLiteral("记录数：%1").arg(expected.size() + 1));
        QVERIFY(list->selectBill(QStringLiteral("XS9999")));
        QCOMPARE(list->model()->rowCount(), expected.size() + 1);
    }

    // Export and Ctrl+End reach the last page.
    void exportAndCtrlEndReachEveryPage()
    {
        auto list = openSales();
        const QStringList expected = expectedIds(m_bills, {}, Qt::AscendingOrder);
        QHash<QString, QString> numberOf;
        for (const Bill &b : m_bills) numberOf.insert(b.id, b.number);
        const QList<QVariantList> rows = list->grid()->exportRows();
        QCOMPARE(rows.size(), expected.size());
        for (int i = 0; i < rows.size(); ++i) QCOMPARE(rows[i].value(0).toString(), numberOf.value(expected[i]));

        auto again = openSales();
        again->show();
        QCOMPARE(again->model()->rowCount(), PagedTableModel::PageSize);
        QTest::keyClick(again->grid()->view(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(again->model()->rowCount(), expected.size());
        QCOMPARE(again->currentBillId(), expected.last());
    }
};

SD_TEST_MAIN(TestBillPaging)
} // namespace test_billpaging
#include "test_billpaging.moc"
