// DataGrid: footer, formats, titles, sort, filter, lazy fetch, export and printing.
#include "clock.h"
#include "codecs/spreadsheet.h"
#include "datagrid.h"
#include "scriptedprompter.h"
#include "testmain.h"
#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

namespace test_datagrid {

namespace {

// Rows: name, quantity (double), amount (numeric text as PostgreSQL hands it back), rate.
struct Row { QString name; QVariant qty; QVariant amount; QVariant rate; };

// Builds a model with one column per title and one row per Row. Each of the four values goes in
// under DisplayRole exactly as given, so doubles stay doubles and numeric text stays a string. The
// tests can then check that the grid reads both as numbers.
std::unique_ptr<QStandardItemModel> makeModel(const QList<Row> &rows,
                                              const QStringList &titles = {QStringLiteral("名称"), QStringLiteral("数量"),
                                                                           QStringLiteral("金额"), QStringLiteral("折扣率")})
{
    // Starts with no rows but with every column, so the header titles exist before any row is
    // appended.
    auto m = std::make_unique<QStandardItemModel>(0, titles.size());
    m->setHorizontalHeaderLabels(titles);
    for (const Row &r : rows) {
        QList<QStandardItem *> items;
        // The order of this list fixes the columns: name is 0, quantity 1, amount 2 and rate 3.
        for (const QVariant &v : {QVariant(r.name), r.qty, r.amount, r.rate}) {
            auto *it = new QStandardItem;
            it->setData(v, Qt::DisplayRole);
            items << it;
        }
        // The model takes ownership of the items created above.
        m->appendRow(items);
    }
    return m;
}

// Quantities total 10 + 9 + 100 = 119 and amounts total 0.1 + 0.2 + 1234567.8 = 1234568.1. These
// are the figures the footer tests expect.
QList<Row> sampleRows()
{
    return {
        {QStringLiteral("苹果"), 10.0, QStringLiteral("0.1"), 95},
        {QStringLiteral("香蕉"), 9.0, QStringLiteral("0.2"), 88},
        {QStringLiteral("Apple pie"), 100.0, QStringLiteral("1234567.8"), 100},
    };
}

// A list that hands out its rows in batches, like a query model over a large result.
class LazyModel : public QAbstractTableModel {
public:
    // m_loaded starts at 0, so no row is visible until fetchMore runs.
    LazyModel(int total, int batch) : m_total(total), m_batch(batch) {}
    // Only the invisible root has children, and it reports the rows loaded so far, not m_total.
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : m_loaded; }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        // Column 1 holds row + 1. Over 1000 loaded rows, that column sums to 1000 × 1001 / 2 =
        // 500500.
        return i.column() == 0 ? QVariant(QStringLiteral("P%1").arg(i.row())) : QVariant(i.row() + 1);
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) return s == 0 ? QStringLiteral("编号") : QStringLiteral("数量");
        return QAbstractTableModel::headerData(s, o, role);
    }
    // Stays true until every row has been handed out.
    bool canFetchMore(const QModelIndex &p) const override { return !p.isValid() && m_loaded < m_total; }
    void fetchMore(const QModelIndex &p) override
    {
        if (p.isValid()) return;
        // The last batch can be short: a total of 250 in batches of 100 arrives as 100, 100 and
        // 50.
        const int n = qMin(m_batch, m_total - m_loaded);
        // The counter changes between beginInsertRows and endInsertRows, so proxies and views see
        // the new rows as an insertion.
        beginInsertRows({}, m_loaded, m_loaded + n - 1);
        m_loaded += n;
        endInsertRows();
    }
    int m_total, m_batch, m_loaded = 0;
};

// Counts page objects by searching the raw file for a page type entry. It returns -1 when the file
// cannot be opened. Latin-1 decoding maps each byte to one character, so binary streams in the
// file do not upset the search.
int pdfPageCount(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray data = f.readAll();
    // The negative lookahead keeps the "/Pages" tree node out of the count.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(QString::fromLatin1(data).count(page));
}

// Records the folder and filter the save dialog was asked for.
class RecordingPrompter : public ScriptedPrompter {
public:
    // Hold the folder and filter from the most recent saveFileName call. Both are empty until that
    // call happens.
    QString saveDir, saveFilter;
    QString saveFileName(const QString &caption, const QString &dir, const QString &filter) override
    {
        saveDir = dir;
        saveFilter = filter;
        // Still answers from the scripted queue, so an empty queue cancels the dialog just as it
        // does for the plain scripted prompter.
        return ScriptedPrompter::saveFileName(caption, dir, filter);
    }
};

} // namespace

// Each slot builds its own model and grid. init installs a fresh scripted prompter before every
// test, so its queues and records start empty.
class TestDataGrid : public QObject {
    Q_OBJECT

private:
    // Watches both the sorting/filtering proxy and the footer model. Failures are reported as
    // QtTest failures. Each tester is parented to the grid and goes away with it. The tests call
    // this before setModel so that the model switch itself is checked.
    void attachTesters(DataGrid &g)
    {
        new QAbstractItemModelTester(g.proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest, &g);
        new QAbstractItemModelTester(g.footerModel(), QAbstractItemModelTester::FailureReportingMode::QtTest, &g);
    }

private slots:
    void init() { m_prompter = ScriptedPrompter::install(); }
    // Resets the clock with a default date-time, so the time fixed by pageTexts does not carry
    // into later tests.
    void cleanup() { Clock::setNow({}); }

    // Format rules shown here: "0.00" fixes the decimals, and "," adds thousands grouping. "#%"
    // rounds to a whole number and appends %, without multiplying by 100 (88.6 becomes "89%"). A
    // "#" integer part still prints 0. An empty format prints the exact value with trailing zeros
    // dropped. Rounding is half away from zero, so 0.125 shows as 0.13.
    void formatNumber_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two decimals") << "1234.5" << "0.00" << "1234.50";
        QTest::newRow("grouped") << "1234567.891" << ",.00" << "1,234,567.89";
        QTest::newRow("grouped negative") << "-1234.5" << ",.00" << "-1,234.50";
        QTest::newRow("grouped small") << "12" << ",.00" << "12.00";
        QTest::newRow("shown half away from zero") << "0.125" << "0.00" << "0.13";
        QTest::newRow("percent whole number") << "88.6" << "#%" << "89%";
        QTest::newRow("percent zero") << "0" << "#%" << "0%";
        QTest::newRow("hash integer part") << "0.5" << "#.00" << "0.50";
        QTest::newRow("three decimals") << "2.0004" << "0.000" << "2.000";
        QTest::newRow("no format exact") << "0.3" << "" << "0.3";
        QTest::newRow("no format whole") << "12.0000" << "" << "12";
    }
    void formatNumber()
    {
        QFETCH(QString, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        // Values go through Money::parse so that decimal text stays exact. The dereference relies
        // on every value in the table parsing.
        QCOMPARE(datagrid::formatNumber(*Money::parse(value), format), expected);
    }

    void footerSumsAndCounts()
    {
        auto model = makeModel(sampleRows());
        DataGrid g;
        attachTesters(g);
        g.setModel(model.get());
        // Footer cells come in three kinds: fixed text, a formatted column sum, and a row count
        // with a prefix.
        g.setFooterText(0, QStringLiteral("合计："));
        g.setFooterSum(1, QStringLiteral("0.00"));
        g.setFooterSum(2, QStringLiteral(",.00"));
        g.setFooterCount(3, QStringLiteral("记录数："));
        QVERIFY(g.isFooterVisible());
        QCOMPARE(g.footerText(0), QStringLiteral("合计："));
        // Quantities 10 + 9 + 100 = 119, formatted with two decimals.
        QCOMPARE(g.footerText(1), QStringLiteral("119.00"));
        // Amounts total 1234568.1, which ",.00" shows as "1,234,568.10".
        QCOMPARE(g.footerText(2), QStringLiteral("1,234,568.10"));
        QCOMPARE(g.footerText(3), QStringLiteral("记录数：3"));
        // Sums are exact: 0.1 + 0.2 is 0.3, not a binary approximation.
        QCOMPARE(g.footerSum(2), *Money::parse(QStringLiteral("1234568.1")));

        // The footer follows edits, removals and appended rows.
        model->item(1, 1)->setData(19.5, Qt::DisplayRole);
        // Banana's quantity goes from 9 to 19.5, so the sum is 10 + 19.5 + 100 = 129.5.
        QCOMPARE(g.footerText(1), QStringLiteral("129.50"));
        // Removing Apple pie leaves quantities 29.5, amounts 0.1 + 0.2 = 0.3 and two rows.
        model->removeRow(2);
        QCOMPARE(g.footerText(1), QStringLiteral("29.50"));
        QCOMPARE(g.footerText(2), QStringLiteral("0.30"));
        QCOMPARE(g.footerText(3), QStringLiteral("记录数：2"));
        model->appendRow({new QStandardItem(QStringLiteral("梨")), new QStandardItem(QStringLiteral("1")),
                          new QStandardItem(QStringLiteral("abc")), new QStandardItem});
        // The pear adds 1 to the quantity. Its amount "abc" adds nothing.
        QCOMPARE(g.footerText(1), QStringLiteral("30.50"));
        QCOMPARE(g.footerText(2), QStringLiteral("0.30"));  // text that is no number counts as zero
        QCOMPARE(g.footerText(3), QStringLiteral("记录数：3"));

        // A figure too large to show marks the sum until its row goes; rows added after it keep the mark.
        model->appendRow({new QStandardItem(QStringLiteral("大")), new QStandardItem(datagrid::OverflowText),
                          new QStandardItem(QStringLiteral("0.7")), new QStandardItem});
        // The overflow marker in the quantity column replaces the whole sum. The amount column
        // still sums normally: 0.3 + 0.7 = 1.00.
        QCOMPARE(g.footerText(1), datagrid::OverflowText);
        QCOMPARE(g.footerText(2), QStringLiteral("1.00"));
        model->appendRow({new QStandardItem(QStringLiteral("小")), new QStandardItem(QStringLiteral("2")),
                          new QStandardItem(QStringLiteral("-0.25")), new QStandardItem});
        // The mark stays after a later row is added. Amount: 1.00 − 0.25 = 0.75.
        QCOMPARE(g.footerText(1), datagrid::OverflowText);
        QCOMPARE(g.footerText(2), QStringLiteral("0.75"));
        // Row 3 is the marked row. Without it, quantity is 10 + 19.5 + 1 + 2 = 32.5, amount is 0.1
        // + 0.2 + 0 − 0.25 = 0.05, and four rows remain.
        model->removeRow(3);
        QCOMPARE(g.footerText(1), QStringLiteral("32.50"));
        QCOMPARE(g.footerText(2), QStringLiteral("0.05"));
        QCOMPARE(g.footerText(3), QStringLiteral("记录数：4"));
    }

    void footerFollowsFilter()
    {
        auto model = makeModel(sampleRows());
        DataGrid g;
        attachTesters(g);
        g.setModel(model.get());
        g.setFooterSum(2, QStringLiteral("0.00"));
        // No prefix is given, so the footer shows the bare count.
        g.setFooterCount(0);

        // Only "Apple pie" (source row 2) matches. Footer sums and counts cover only the rows
        // still shown.
        g.setFilter(0, QStringLiteral("apple"));  // ignores case
        QCOMPARE(g.rowCount(), 1);
        QCOMPARE(g.sourceRow(0), 2);
        QCOMPARE(g.footerText(2), QStringLiteral("1234567.80"));
        QCOMPARE(g.footerText(0), QStringLiteral("1"));

        // The function and the column filter must both pass. Row 2 passes the text filter but has
        // quantity 100, so no row is left and the sum is 0.00.
        g.setFilterFunction([](const QAbstractItemModel *m, int row) {
            return m->index(row, 1).data().toDouble() < 50;
        });
        QCOMPARE(g.rowCount(), 0);
        QCOMPARE(g.footerText(2), QStringLiteral("0.00"));

        // Clearing the text filter keeps the function: apple and banana (quantities 10 and 9)
        // remain, with amounts 0.1 + 0.2 = 0.30.
        g.setFilter(0, QString());
        QCOMPARE(g.rowCount(), 2);
        QCOMPARE(g.footerText(2), QStringLiteral("0.30"));

        // clearFilter drops the filter function as well, bringing back all three rows.
        g.clearFilter();
        QCOMPARE(g.rowCount(), 3);
        QCOMPARE(g.footerText(0), QStringLiteral("3"));
    }

    void footerFollowsModelReset()
    {
        auto model = makeModel(sampleRows());
        DataGrid g;
        attachTesters(g);
        g.setModel(model.get());
        // With no format, the sum prints like an empty format: "119", not "119.00".
        g.setFooterSum(1);
        QCOMPARE(g.footerText(1), QStringLiteral("119"));
        auto other = makeModel({{QStringLiteral("x"), 2.25, QVariant(), QVariant()}});
        // Swapping models recomputes the footer from the new rows. The sum setting on column 1 is
        // kept across the switch.
        g.setModel(other.get());
        QCOMPARE(g.footerText(1), QStringLiteral("2.25"));
        // The model now has two columns, and the footer model's column count follows it when the
        // model is set again.
        model->setColumnCount(2);
        g.setModel(model.get());
        QCOMPARE(g.footerModel()->columnCount(), 2);
        QCOMPARE(g.footerText(1), QStringLiteral("119"));
    }

    void columnsWidenToRowsAsTheyArrive()
    {
        auto model = makeModel({});
        DataGrid g;
        g.setModel(model.get());
        QHeaderView *h = g.header();
        // The model is empty, so this is the width before any row is measured. It must start
        // narrower than the long name.
        const int before = h->sectionSize(0);
        const QString longName = QStringLiteral("一个很长很长的货品名称一二三四五六");
        const int need = g.view()->fontMetrics().horizontalAdvance(longName);
        QVERIFY(before < need);
        // Rows appended one at a time, as list windows fill their models: the third widens the column.
        for (const QString &name : {QStringLiteral("梨"), QStringLiteral("桃"), longName})
            model->appendRow({new QStandardItem(name), new QStandardItem, new QStandardItem, new QStandardItem});
        // Each appended row is measured as it arrives. The third row's name sets the minimum
        // width.
        QVERIFY(h->sectionSize(0) >= need);
        // An edit of a shown row widens too.
        const QString longer = longName + QStringLiteral("七八九十");
        // Row 1 is an existing row. Editing its text remeasures it.
        model->item(1, 0)->setText(longer);
        QVERIFY(h->sectionSize(0) >= g.view()->fontMetrics().horizontalAdvance(longer));
        // Rows past the first 500 are not measured: the column keeps its width.
        while (model->rowCount() < 500)
            model->appendRow({new QStandardItem(QStringLiteral("x")), new QStandardItem, new QStandardItem, new QStandardItem});
        // Width after the first 500 rows. The next row, index 500, is outside the measured range,
        // so even a name twice as long leaves the width unchanged.
        const int fitted = h->sectionSize(0);
        model->appendRow({new QStandardItem(longer + longer), new QStandardItem, new QStandardItem, new QStandardItem});
        QCOMPARE(h->sectionSize(0), fitted);
    }

    void columnFormatAndAlignment()
    {
        auto model = makeModel(sampleRows());
        DataGrid g;
        attachTesters(g);
        g.setModel(model.get());
        // Formats change only what the proxy displays.
        g.setColumnFormat(2, QStringLiteral(",.00"));
        g.setColumnFormat(3, QStringLiteral("#%"));
        const QModelIndex amount = g.proxy()->index(2, 2);
        QCOMPARE(amount.data().toString(), QStringLiteral("1,234,567.80"));
        // The stored value 88 becomes "88%": no scaling, as in formatNumber.
        QCOMPARE(g.proxy()->index(1, 3).data().toString(), QStringLiteral("88%"));
        // Formatted columns are right-aligned. The unformatted name column is not.
        QCOMPARE(amount.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
        QCOMPARE(g.proxy()->index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, 0);
        // The source value stays as it was.
        QCOMPARE(model->item(2, 2)->data(Qt::DisplayRole).toString(), QStringLiteral("1234567.8"));
    }

    void sortByTitleClick()
    {
        // Numbers as numbers and as text both sort by value, not by their characters.
        auto model = makeModel(sampleRows());
        // Stored as text, these would sort as "10", "100", "9". The expected order below is 9, 10,
        // 100.
        model->item(0, 2)->setData(QStringLiteral("10"), Qt::DisplayRole);
        model->item(1, 2)->setData(QStringLiteral("9"), Qt::DisplayRole);
        model->item(2, 2)->setData(QStringLiteral("100"), Qt::DisplayRole);
        DataGrid g;
        attachTesters(g);
        g.setModel(model.get());
        g.resize(600, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QHeaderView *h = g.view()->horizontalHeader();

        // Reads column c in the order the proxy currently shows, after sort and filter.
        auto column = [&](int c) {
            QStringList out;
            for (int r = 0; r < g.rowCount(); ++r) out << g.proxy()->index(r, c).data().toString();
            return out;
        };
        // Clicks the middle of the section. sectionViewportPosition accounts for horizontal
        // scrolling.
        auto clickTitle = [&](int c) {
            const QPoint p(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2);
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
        };
        // The first click sorts ascending and the second click on the same title sorts descending.
        // Unformatted whole numbers display without decimals.
        clickTitle(1);
        QCOMPARE(column(1), QStringList({"9", "10", "100"}));
        clickTitle(1);
        QCOMPARE(column(1), QStringList({"100", "10", "9"}));
        clickTitle(2);
        QCOMPARE(column(2), QStringList({"9", "10", "100"}));
        // The source rows behind the shown rows follow the sort.
        QCOMPARE(g.sourceRow(0), 1);
        g.view()->setCurrentIndex(g.proxy()->index(0, 0));
        QCOMPARE(g.currentSourceRow(), 1);
    }

    void wholeRowSelection()
    {
        auto model = makeModel(sampleRows());
        DataGrid g;
        g.setModel(model.get());
        // Making one cell current selects every cell of its row: four columns, all in row 1.
        g.view()->setCurrentIndex(g.proxy()->index(1, 2));
        const QModelIndexList sel = g.view()->selectionModel()->selectedIndexes();
        QCOMPARE(sel.size(), 4);
        for (const QModelIndex &i : sel) QCOMPARE(i.row(), 1);
    }

    void twoLevelTitles()
    {
        // A "|" in a title splits it into a group and a title. Adjacent columns with the same
        // group share one group cell, which gives span (1, 2) here.
        auto model = makeModel(sampleRows(), {QStringLiteral("名称"), QStringLiteral("金额|不含税"),
                                              QStringLiteral("金额|含税"), QStringLiteral("折扣率")});
        DataGrid g;
        attachTesters(g);
        g.setModel(model.get());
        g.resize(600, 300);
        // Header height for the same data with no bar in any title. Two-level titles must make the
        // header taller.
        const int plainHeight = [] {
            DataGrid p;
            auto m = makeModel(sampleRows());
            p.setModel(m.get());
            return p.header()->sizeHint().height();
        }();
        QCOMPARE(g.header()->groupOf(1), QStringLiteral("金额"));
        QCOMPARE(g.header()->titleOf(2), QStringLiteral("含税"));
        QCOMPARE(g.header()->groupOf(0), QString());
        QCOMPARE(g.header()->groupSpan(2), std::make_pair(1, 2));
        QCOMPARE(g.columnTitle(2), QStringLiteral("金额|含税"));
        QVERIFY(g.header()->sizeHint().height() > plainHeight);

        // An explicit group over columns without a bar in their titles.
        g.setColumnGroup(0, 1, QStringLiteral("货品"));
        QCOMPARE(g.columnTitle(0), QStringLiteral("货品|名称"));
        QCOMPARE(g.header()->groupSpan(0), std::make_pair(0, 0));
        QVERIFY(!g.grab().isNull());  // paints both levels
        // In the printed HTML, a group cell spans its columns, and an ungrouped title spans both
        // header rows.
        const QString html = g.printHtml();
        QVERIFY(html.contains(QStringLiteral("colspan=\"2\">金额</th>")));
        QVERIFY(html.contains(QStringLiteral("rowspan=\"2\">折扣率</th>")));
    }

    void footerCellsAlignWithColumns()
    {
        auto model = makeModel(sampleRows());
        DataGrid g;
        g.setModel(model.get());
        g.setFooterSum(1);
        // Three 300-pixel columns in a 400-pixel grid force horizontal scrolling.
        g.setColumnWidth(0, 300);
        g.setColumnWidth(1, 300);
        g.setColumnWidth(2, 300);
        g.resize(400, 200);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // Maps the cell and the footer cell into grid coordinates. Their left edges and widths
        // must match, whatever the scroll position.
        auto check = [&] {
            const QRect cell = g.view()->visualRect(g.proxy()->index(0, 1));
            const QPoint cellLeft = g.view()->viewport()->mapTo(&g, cell.topLeft());
            const QPoint footerLeft = g.footerBar()->mapTo(&g, g.footerBar()->cellRect(1).topLeft());
            QCOMPARE(footerLeft.x(), cellLeft.x());
            QCOMPARE(g.footerBar()->cellRect(1).width(), g.view()->columnWidth(1));
        };
        check();
        // The grid's own scroll bar drives the view's horizontal scroll bar. The footer must
        // follow it as well.
        QScrollBar *bar = g.findChild<QScrollBar *>(QStringLiteral("DataGridScrollBar"));
        QVERIFY(bar && bar->isVisible());
        bar->setValue(bar->maximum());
        QCOMPARE(g.view()->horizontalScrollBar()->value(), bar->maximum());
        check();
        // A hidden column gets an empty footer cell, and the remaining cells stay aligned.
        g.setColumnHidden(0, true);
        QVERIFY(g.footerBar()->cellRect(0).isEmpty());
        check();
    }

    void lazyModelIsFetchedForTotalsAndExport()
    {
        LazyModel model(1000, 100);
        // Loads one batch before the grid sees the model, so 100 rows show at first.
        model.fetchMore({});
        DataGrid g;
        // No model tester here: the tester itself fetches more rows inside its reset checks.
        g.setModel(&model);
        // The proxy reports the source's canFetchMore.
        QVERIFY(g.proxy()->canFetchMore({}));  // passes through
        QCOMPARE(g.rowCount(), 100);
        g.setFooterCount(0, QStringLiteral("记录数："));
        g.setFooterSum(1);
        // Held-back rows are loaded as soon as control returns to the event loop.
        QTRY_COMPARE(g.footerText(0), QStringLiteral("记录数：1000"));
        QCOMPARE(g.footerText(1), QStringLiteral("500500"));

        LazyModel second(250, 100);
        DataGrid plain;  // no totals: rows stay held back until export
        // No batch was fetched and no totals are set, so nothing is shown.
        plain.setModel(&second);
        QCOMPARE(plain.rowCount(), 0);
        // Export fetches all three batches (100 + 100 + 50) before collecting rows.
        QCOMPARE(plain.exportRows().size(), 250);
    }

    void exportWritesTitlesAndShownRows()
    {
        QTemporaryDir dir;
        auto model = makeModel(sampleRows(), {QStringLiteral("名称"), QStringLiteral("数量"),
                                              QStringLiteral("金额|含税"), QStringLiteral("折扣率")});
        DataGrid g;
        g.setModel(model.get());
        // The hidden column is left out of the sheet. The filter keeps apple (10) and banana (9),
        // and the descending sort puts 10 first.
        g.setColumnHidden(3, true);
        g.setFilterFunction([](const QAbstractItemModel *m, int row) { return m->index(row, 1).data().toDouble() < 50; });
        g.view()->sortByColumn(1, Qt::DescendingOrder);
        // Given without an extension. The expected file below shows that ".xlsx" is appended.
        m_prompter->fileNames.enqueue(dir.filePath(QStringLiteral("report")));
        QVERIFY(g.exportToExcel());
        QCOMPARE(m_prompter->fileDialogCaptions.size(), 1);
        QVERIFY(m_prompter->messages.isEmpty());
        const QString path = dir.filePath(QStringLiteral("report.xlsx"));
        QVERIFY(QFile::exists(path));
        QString error;
        const auto sheet = ReadSpreadsheet(path, &error);
        QVERIFY2(sheet, qPrintable(error));
        // Titles are written as set, bar included. Quantity 10.0 is written as "10".
        const QList<QStringList> expected = {
            {QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("金额|含税")},
            {QStringLiteral("苹果"), QStringLiteral("10"), QStringLiteral("0.1")},
            {QStringLiteral("香蕉"), QStringLiteral("9"), QStringLiteral("0.2")},
        };
        QCOMPARE(sheet->rows, expected);

        // A name that already ends in .xlsx is kept as it is.
        m_prompter->fileNames.enqueue(dir.filePath(QStringLiteral("second.XLSX")));
        QVERIFY(ExportGridToExcel(g));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("second.XLSX"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("second.XLSX.xlsx"))));
    }

    void exportCancelWritesNothing()
    {
        QTemporaryDir dir;
        auto model = makeModel(sampleRows());
        DataGrid g;
        g.setModel(model.get());
        // With the file name queue empty, the dialog returns no name. Export reports false and
        // writes nothing.
        QVERIFY(!g.exportToExcel());  // empty queue: the dialog is cancelled
        QCOMPARE(m_prompter->fileDialogCaptions.size(), 1);
        QVERIFY(m_prompter->messages.isEmpty());
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    void exportDialogAsksInProgramFolder()
    {
        // Keeps a raw pointer so the dialog's arguments can be read back after ownership moves
        // into installPrompter.
        auto owned = std::make_unique<RecordingPrompter>();
        RecordingPrompter *rec = owned.get();
        installPrompter(std::move(owned));
        auto model = makeModel(sampleRows());
        DataGrid g;
        g.setModel(model.get());
        QVERIFY(!g.exportToExcel());
        QCOMPARE(rec->saveFilter, QStringLiteral("Excel表格 (*.xlsx)"));
        QCOMPARE(rec->saveDir, QCoreApplication::applicationDirPath());
    }

    void exportFailureIsReported()
    {
        QTemporaryDir dir;
        auto model = makeModel(sampleRows());
        DataGrid g;
        g.setModel(model.get());
        // The folder does not exist, so writing fails. The failure shows up as one error message
        // and a false return.
        m_prompter->fileNames.enqueue(dir.filePath(QStringLiteral("no/such/folder/report")));
        QVERIFY(!g.exportToExcel());
        QCOMPARE(m_prompter->messages.size(), 1);
        QCOMPARE(m_prompter->messages.first().icon, Prompter::Icon::Error);
    }

    void pageTexts()
    {
        // A fixed clock makes "%[Today]" expand to a known date, in year-month-day form with
        // dashes.
        Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
        DataGrid g;
        g.setPrintTitle(QStringLiteral("即时库存表  打印日期：%[Today]"));
        QCOMPARE(g.pageHeaderText(), QStringLiteral("即时库存表  打印日期：2024-03-05"));
        // Page footers are static and number from the value given.
        QCOMPARE(DataGrid::pageFooterText(1), QStringLiteral("Page. 1"));
        QCOMPARE(DataGrid::pageFooterText(12), QStringLiteral("Page. 12"));
    }

    void printToPdf_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("manyPages");
        // Three rows fit on one page. 400 rows need several.
        QTest::newRow("short list") << 3 << false;
        QTest::newRow("long list") << 400 << true;
    }
    void printToPdf()
    {
        QFETCH(int, rows);
        QFETCH(bool, manyPages);
        QList<Row> data;
        for (int i = 0; i < rows; ++i)
            data.append({QStringLiteral("货品%1").arg(i), double(i), QStringLiteral("%1.5").arg(i), 90});
        auto model = makeModel(data);
        DataGrid g;
        g.setModel(model.get());
        g.setFooterSum(2, QStringLiteral(",.00"));
        g.setPrintTitle(QStringLiteral("货品清单 %[Today]"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("grid.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // print returns its page count, which must match the pages found in the written PDF.
        const int pages = g.print(&printer);
        QVERIFY(QFileInfo(path).size() > 0);
        QCOMPARE(pdfPageCount(path), pages);
        QCOMPARE(pages > 1, manyPages);
        if (!manyPages) QCOMPARE(pages, 1);
    }

    void printPreviewRunsThroughPrompter()
    {
        auto model = makeModel(sampleRows());
        DataGrid g;
        g.setModel(model.get());
        // Both calls go through the prompter, which records the dialog names in order. No real
        // dialog opens.
        g.printPreview();
        g.printWithDialog();
        QCOMPARE(m_prompter->dialogs, QList<QString>({QStringLiteral("GridPrintPreview"),
                                                      QStringLiteral("GridPrintDialog")}));
    }

private:
    // Set by init for every test. The prompter is owned by whatever install hands it to.
    ScriptedPrompter *m_prompter = nullptr;
};

SD_TEST_MAIN(TestDataGrid)
} // namespace test_datagrid
#include "test_datagrid.moc"
