// Batch delete, data tidy and product import on both backends.
#include "commandtable.h"
#include "db.h"
#include "maintenance.h"
#include "maintenancewindows.h"
#include "productimport.h"
#include "procedures/stock.h"
#include "scriptedprompter.h"
#include "session.h"
#include "codecs/spreadsheet.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmdellall.h"
#include "tform3.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Maintenance;

namespace {
// Fetched on every call instead of cached, so each helper works on whichever connection is current
// for the test and backend row being run.
QSqlDatabase db() { return dm().Cnn(); }

// The table name is pasted into the SQL text, so callers pass only the literal table names used in
// this file.
int count(const QString &table) { return scalarSql(db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

void addProduct(const QString &id, const QString &barcode)
{
    // EditProdId repeats ProdId, and the name is a fixed prefix plus the id so rows stay distinct.
    // The prices go in as four-decimal text so both backends store the exact decimal.
    runSql(db(),
           QStringLiteral("INSERT INTO Products (ProdId, EditProdId, ProdBarCode, ProdName, Unit, PricStoc, PricSale) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?)"),
           {id, id, barcode, QStringLiteral("货品") + id, QStringLiteral("个"), QStringLiteral("12.3456"),
            QStringLiteral("23.4567")});
}

void addCustomer(const QString &id, const QVariant &discount)
{
    // Taking the discount as a variant lets a test pass a typed null,
    // QVariant(QMetaType(QMetaType::Int)), which stores SQL NULL rather than zero.
    runSql(db(), QStringLiteral("INSERT INTO Customers (CustId, EditCustId, CustName, Discount) VALUES (?, ?, ?, ?)"),
           {id, id, QStringLiteral("客户") + id, discount});
}

void addSale(const QString &id, const QString &custId, const QVariant &discount)
{
    // As with customers, a typed null discount stores NULL, which is the case the tidy's discount
    // copy fills.
    runSql(db(), QStringLiteral("INSERT INTO SaleMaster (SaleId, EditSaleId, CustId, DisCount) VALUES (?, ?, ?, ?)"),
           {id, id, custId, discount});
    // Every sale gets one line for product 001 with quantity 3.25, whether or not that product
    // exists, so the discount test needs no products.
    runSql(db(), QStringLiteral("INSERT INTO SaleDetail (SaleId, ProdId, EditProdId, Quantity, UnitPric) VALUES (?, ?, ?, ?, ?)"),
           {id, QStringLiteral("001"), QStringLiteral("001"), QStringLiteral("3.25"), QStringLiteral("23.4567")});
}

// Books with a little of everything: master data, bills, settlement, opening stock, a counter.
void fillBooks()
{
    // Two products with different bar codes, so the Products rows stay unique.
    addProduct(QStringLiteral("001"), QStringLiteral("6901234567892"));
    addProduct(QStringLiteral("002"), QStringLiteral("6901234567908"));
    addCustomer(QStringLiteral("C01"), 85);
    runSql(db(), QStringLiteral("INSERT INTO Suppliers (SuppId, EditSuppId, SuppName) VALUES ('S01', 'S01', '供应商一')"));
    runSql(db(), QStringLiteral("INSERT INTO Cotegories (name, FatherId) VALUES ('服装', 0)"));
    // The sale carries its own discount of 95 next to the customer's 85, and its line for 001 is a
    // stock movement that survives a master wipe.
    addSale(QStringLiteral("XS001"), QStringLiteral("C01"), 95);
    runSql(db(), QStringLiteral("INSERT INTO PayMent (PayId, EditPayId, ReLaId) VALUES ('SK001', 'SK001', 'C01')"));
    // Opening stock of 7.5 for product 001. After a master wipe, this row and the sale line are
    // what leave one non-zero stock balance.
    runSql(db(), QStringLiteral("INSERT INTO StoreInit (ProdId, EditProdId, WareName, Quantity) VALUES ('001', '001', '总仓', 7.5)"));
    // A bill counter row in neither sample list, so both wipe rows expect it to survive.
    runSql(db(), QStringLiteral("INSERT INTO BillId (BillName, WorkID, iID) VALUES ('SaleMaster', '07', 12)"));
}

// These are samples checked by the wipe test, not the full lists that listedTables gives.
const QStringList MasterSample = {QStringLiteral("Products"), QStringLiteral("Customers"), QStringLiteral("Suppliers"),
                                  QStringLiteral("Cotegories")};
const QStringList BusinessSample = {QStringLiteral("SaleMaster"), QStringLiteral("SaleDetail"), QStringLiteral("PayMent"),
                                    QStringLiteral("StoreInit")};

// Makes every DELETE on table fail.
void breakDeletes(const QString &table)
{
    // SQLite can raise inside a trigger body directly. PostgreSQL needs a plpgsql function first
    // and then a row trigger that calls it.
    if (backendOf(db()) == Backend::SQLite) {
        runSql(db(), QStringLiteral("CREATE TRIGGER nodelete BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(table));
    } else {
        runSql(db(), QStringLiteral("CREATE FUNCTION nodelete() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
        runSql(db(), QStringLiteral("CREATE TRIGGER nodelete BEFORE DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION nodelete()").arg(table));
    }
}

// Built from the source directory known at compile time, so fixtures are read where they sit. A
// successful import renames its input, so tests copy a fixture before importing it.
QString fixture(const QString &name) { return QStringLiteral(STOCKDESK_SOURCE_DIR "/tests/fixtures/") + name; }
}

// The scripted prompter stands in for dialogs. Windows take queued inputs, answers and file names
// in order, and each message shown is recorded for the checks.
class TestMaintenance : public QObject {
    Q_OBJECT
    ScriptedPrompter *p = nullptr;

private slots:
    // Every test below runs once for each backend row added here.
    void initTestCase_data() { TestDb::addBackendRows(); }
    // Installed once for the whole run. init clears it before each test so queued answers and
    // recorded messages never carry over.
    void initTestCase() { p = ScriptedPrompter::install(); }
    void init()
    {
        TESTDB_SETUP();
        p->clear();
    }
    void cleanup() { TestDb::tearDown(); }

    void wipeLeavesTheOtherData_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<QStringList>("emptied");
        QTest::addColumn<QStringList>("kept");
        // BillId joins the kept list in both rows because neither wipe covers the bill counter.
        QTest::newRow("business") << int(DataSet::Business) << BusinessSample << MasterSample + QStringList{QStringLiteral("BillId")};
        QTest::newRow("master") << int(DataSet::Master) << MasterSample << BusinessSample + QStringList{QStringLiteral("BillId")};
    }
    void wipeLeavesTheOtherData()
    {
        QFETCH(int, set);
        QFETCH(QStringList, emptied);
        QFETCH(QStringList, kept);
        fillBooks();
        QHash<QString, int> before;
        // Counts are taken before the wipe so the later check can demand the same number. The
        // extra count > 0 stops an empty table from passing, since fillBooks puts rows in every
        // kept table.
        for (const QString &t : kept) before.insert(t, count(t));
        deleteAll(db(), DataSet(set));
        for (const QString &t : emptied) QCOMPARE(count(t), 0);
        for (const QString &t : kept) QVERIFY2(count(t) == before.value(t) && count(t) > 0, qPrintable(t));
        // The stored stock follows the bills and opening stock that are left.
        QVERIFY(StockRule::balanceDifferences(db()).isEmpty());
        // After a business wipe no movement remains, so every balance is zero. After a master wipe
        // the opening stock and sale line for 001 remain and leave exactly one non-zero row.
        QCOMPARE(scalarSql(db(), QStringLiteral("SELECT COUNT(*) FROM StockBalance WHERE Qty <> 0")).toInt(),
                 DataSet(set) == DataSet::Business ? 0 : 1);
    }

    void listedTablesMissingFromTheSchemaAreSkipped()
    {
        // tablesToDelete keeps only the listed tables that exist in the schema. SaleMans and
        // ProductsDetail are listed for master data but absent, so the result is two shorter;
        // every business table exists.
        const QStringList tables = tablesToDelete(db(), DataSet::Master);
        QVERIFY(!tables.contains(QStringLiteral("SaleMans")));
        QVERIFY(!tables.contains(QStringLiteral("ProductsDetail")));
        QCOMPARE(tables.size(), listedTables(DataSet::Master).size() - 2);
        QCOMPARE(tablesToDelete(db(), DataSet::Business).size(), listedTables(DataSet::Business).size());
    }

    void failureHalfWayDeletesNothing()
    {
        fillBooks();
        // SaleMaster comes after StoreInit, SaleDetail and others in the list.
        breakDeletes(QStringLiteral("SaleMaster"));
        // The trigger makes the SaleMaster delete throw DbError after earlier tables in the list
        // were emptied. Rows still present in every sample table show those deletes were undone.
        QVERIFY_THROWS_EXCEPTION(DbError, deleteAll(db(), DataSet::Business));
        for (const QString &t : BusinessSample) QVERIFY2(count(t) > 0, qPrintable(t));

        // The same failure through the window, which gets the code and a No to the backup
        // question. It shows the DeleteFailed text instead of throwing, and the opening stock row
        // remains.
        TfrmdellAll w;
        p->inputs.enqueue({true, Text::ConfirmCode});
        p->answers.enqueue(Prompter::No);   // no backup
        w.deleteBusiness();
        QVERIFY(p->lastText().startsWith(Text::DeleteFailed));
        QCOMPARE(count(QStringLiteral("StoreInit")), 1);
    }

    void windowAsksForTheCode_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("deletes");
        // Only the exact text 2963 deletes. A leading blank, swapped digits and an empty answer
        // are each refused, so the answer is compared untrimmed.
        QTest::newRow("code") << QStringLiteral("2963") << true;
        QTest::newRow("padded code") << QStringLiteral(" 2963") << false;
        QTest::newRow("month-end look-alike") << QStringLiteral("2936") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void windowAsksForTheCode()
    {
        QFETCH(QString, answer);
        QFETCH(bool, deletes);
        fillBooks();
        TfrmdellAll w;
        QCOMPARE(w.windowTitle(), QStringLiteral("删除全部数据"));
        p->inputs.enqueue({true, answer});
        p->answers.enqueue(Prompter::No);
        // This is a master wipe only, so SaleMaster keeps its row whatever the answer.
        w.deleteMaster();
        // The warning is the first recorded message, shown before the code is asked for.
        QCOMPARE(p->messages.first().text, Text::MasterWarning);
        QCOMPARE(count(QStringLiteral("Products")) == 0, deletes);
        QCOMPARE(count(QStringLiteral("SaleMaster")), 1);
        // The warning, the input box and, when deleted, the backup question and the result.
        QCOMPARE(p->messages[1].caption, Text::ConfirmCaption);
        if (deletes) QCOMPARE(p->lastText(), Text::Deleted);
        else QCOMPARE(p->messages.size(), 2);
    }

    void backupBeforeDeleting()
    {
        fillBooks();
        TfrmdellAll w;
        p->inputs.enqueue({true, Text::ConfirmCode});
        // Cancel at the backup question drops the whole delete, so the sale is still there.
        p->answers.enqueue(Prompter::Cancel);
        w.deleteBusiness();
        QCOMPARE(count(QStringLiteral("SaleMaster")), 1);

        p->inputs.enqueue({true, Text::ConfirmCode});
        // Yes makes a backup before deleting. The backup message is the BackupDone text followed
        // directly by the file path.
        p->answers.enqueue(Prompter::Yes);
        w.deleteBusiness();
        QCOMPARE(count(QStringLiteral("SaleMaster")), 0);
        const auto backup = std::find_if(p->messages.cbegin(), p->messages.cend(),
                                         [](const Prompter::Message &m) { return m.text.startsWith(Text::BackupDone); });
        QVERIFY(backup != p->messages.cend());
        // Cutting off the prefix leaves the path, and a non-empty file shows the backup was
        // written.
        const QString file = backup->text.mid(Text::BackupDone.size());
        QVERIFY2(QFileInfo(file).size() > 0, qPrintable(file));
        QCOMPARE(p->lastText(), Text::Deleted);
    }

    void discountCopyFillsOnlyEmptyDiscounts()
    {
        addCustomer(QStringLiteral("C01"), 85);
        addCustomer(QStringLiteral("C02"), 90);
        addCustomer(QStringLiteral("C03"), QVariant(QMetaType(QMetaType::Int)));
        // Only sales with no discount take the customer's. XS1 gets 85 and XS3 gets 90, while XS2
        // and XS4 keep 95 and 100. XS5 stays null because C03 has none, and XS6 stays null because
        // customer C99 does not exist.
        addSale(QStringLiteral("XS1"), QStringLiteral("C01"), QVariant(QMetaType(QMetaType::Int)));
        addSale(QStringLiteral("XS2"), QStringLiteral("C01"), 95);
        addSale(QStringLiteral("XS3"), QStringLiteral("C02"), QVariant(QMetaType(QMetaType::Int)));
        addSale(QStringLiteral("XS4"), QStringLiteral("C02"), 100);
        addSale(QStringLiteral("XS5"), QStringLiteral("C03"), QVariant(QMetaType(QMetaType::Int)));
        addSale(QStringLiteral("XS6"), QStringLiteral("C99"), QVariant(QMetaType(QMetaType::Int)));

        TForm3 w;
        w.runTidy();
        QCOMPARE(p->lastText(), Text::TidyDone);
        const QHash<QString, QVariant> expected = {{QStringLiteral("XS1"), 85}, {QStringLiteral("XS2"), 95},
                                                   {QStringLiteral("XS3"), 90}, {QStringLiteral("XS4"), 100},
                                                   {QStringLiteral("XS5"), QVariant()}, {QStringLiteral("XS6"), QVariant()}};
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QVariant v = scalarSql(db(), QStringLiteral("SELECT DisCount FROM SaleMaster WHERE SaleId = ?"), {it.key()});
            // A null is checked with isNull, since toInt would read it as 0 and hide the
            // difference.
            if (it.value().isNull()) QVERIFY2(v.isNull(), qPrintable(it.key()));
            else QCOMPARE(v.toInt(), it.value().toInt());
        }
        // The OK button is enabled again once the run has finished.
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("btnOk"))->isEnabled());
    }

    void tidyRestoresMissingColumnsAndTables()
    {
        runSql(db(), QStringLiteral("ALTER TABLE Products DROP COLUMN CharAc"));
        runSql(db(), QStringLiteral("DROP TABLE StockMonthPrice"));
        const TidyResult r = tidy(db());
        // A missing column is reported as Table.Column and a missing table by its bare name.
        QCOMPARE(r.repaired, (QStringList{QStringLiteral("Products.CharAc"), QStringLiteral("StockMonthPrice")}));
        addProduct(QStringLiteral("001"), QStringLiteral("6901234567892"));
        // The restored column takes text, and the restored table starts empty.
        runSql(db(), QStringLiteral("UPDATE Products SET CharAc = ? WHERE ProdId = '001'"), {QStringLiteral("纯棉")});
        QCOMPARE(count(QStringLiteral("StockMonthPrice")), 0);
        // A second tidy finds nothing missing and reports no repair.
        QVERIFY(tidy(db()).repaired.isEmpty());
    }

    // Figures written behind the triggers, and a trigger lost, are put right by the tidy.
    void tidyRewritesTheStockBalance()
    {
        fillBooks();
        // Balances are written directly, outside the triggers.
        runSql(db(), QStringLiteral("UPDATE StockBalance SET Qty = 9"));
        // A balance row for 002, which has no movements at all.
        runSql(db(), QStringLiteral("INSERT INTO StockBalance (ProdId, WareName, Qty) VALUES ('002', '总仓', 4)"));
        // Drops the opening-stock trigger; the two backends name and attach it differently.
        runSql(db(), backendOf(db()) == Backend::SQLite ? QStringLiteral("DROP TRIGGER sb_storeinit_ins")
                                                        : QStringLiteral("DROP TRIGGER sb_storeinit_w ON StoreInit"));
        // Two differences: the 9 for product 001 and the row for 002.
        QCOMPARE(StockRule::balanceDifferences(db()).size(), 2);
        tidy(db());
        QVERIFY(StockRule::balanceDifferences(db()).isEmpty());
        // Added after the tidy. The balance follows this row, so the tidy also recreated the
        // dropped trigger.
        runSql(db(), QStringLiteral("INSERT INTO StoreInit (ProdId, EditProdId, WareName, Quantity) VALUES ('002', '002', '总仓', 2)"));
        QVERIFY(StockRule::balanceDifferences(db()).isEmpty());
        // Quantity units are hundredths, so 200 units is 2. The balance comes from the new opening
        // stock alone, and the 4 written earlier is gone, not added to.
        QCOMPARE(qtyOf(scalarSql(db(), QStringLiteral("SELECT Qty FROM StockBalance WHERE ProdId = '002'"))),
                 Quantity::fromUnits(200));
    }

    void importsTheFixtureTwice_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << QStringLiteral("products.xls");
        QTest::newRow("xlsx") << QStringLiteral("products.xlsx");
    }
    void importsTheFixtureTwice()
    {
        QFETCH(QString, file);
        // A product numbered without prefix and one with: new codes continue after the highest number.
        addProduct(QStringLiteral("007"), QStringLiteral("1111111111116"));
        addProduct(QStringLiteral("P012"), QStringLiteral("2222222222225"));
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        QVERIFY(QFile::copy(fixture(file), path));

        // The queued name answers the file dialog the import opens; nullptr passes no parent
        // window.
        p->fileNames.enqueue(path);
        runProductImport(nullptr);
        // Success shows exactly one message, the count of records imported.
        QCOMPARE(p->messages.size(), 1);
        QCOMPARE(p->lastText(), QStringLiteral("导入数据完成！共导入  5条记录！"));
        // On success the source file is renamed in its own folder, with a fixed prefix added to
        // the name.
        QVERIFY(!QFile::exists(path));
        const QString renamed = dir.filePath(QStringLiteral("已导-") + file);
        QVERIFY(QFile::exists(renamed));

        // Selects rows starting with P other than the seeded P012, which are the ones this import
        // created.
        QSqlQuery q = runSql(db(), QStringLiteral("SELECT ProdId, EditProdId, ProdName, MemoCode, Unit, PricStoc, PricSale, "
                                                  "StorUppe, StorLowe, UseStat, IsTj, IsCj FROM Products "
                                                  "WHERE ProdId LIKE 'P%' AND ProdId <> 'P012' ORDER BY ProdId"));
        QStringList codes, names;
        while (q.next()) {
            codes << q.value(0).toString();
            QCOMPARE(q.value(1).toString(), q.value(0).toString());
            names << q.value(2).toString();
            QVERIFY(!q.value(3).toString().isEmpty());
            // For each new product, columns 7 and 8 hold the stock limits 10000 and 3, the flag in
            // column 9 is on, and those in columns 10 and 11 are off.
            QCOMPARE(q.value(7).toInt(), 10000);
            QCOMPARE(q.value(8).toInt(), 3);
            QVERIFY(flagOf(q.value(9)));
            QVERIFY(!flagOf(q.value(10)) && !flagOf(q.value(11)));
        }
        // Five records are reported but only three products are new. The table holds five after
        // both runs, so two fixture rows add no product.
        QCOMPARE(codes, (QStringList{QStringLiteral("P013"), QStringLiteral("P014"), QStringLiteral("P015")}));
        QCOMPARE(names, (QStringList{QStringLiteral("长袖衬衫"), QStringLiteral("全棉Ｔ恤（白）"),
                                     QStringLiteral("不锈钢保温杯500ml")}));
        QCOMPARE(scalarSql(db(), QStringLiteral("SELECT MemoCode FROM Products WHERE ProdId = 'P013'")).toString(),
                 QStringLiteral("cxcs"));

        // The second run finds every bar code and still counts the rows.
        QVERIFY(QFile::copy(fixture(file), path));
        p->clear();
        p->fileNames.enqueue(path);
        runProductImport(nullptr);
        // The count still reads five even though every bar code is already there.
        QCOMPARE(p->messages.value(0).text, QStringLiteral("导入数据完成！共导入  5条记录！"));
        // There are no duplicates: two seeded products plus three from the first run.
        QCOMPARE(count(QStringLiteral("Products")), 5);
        // The name "已导-…" is taken: the file stays and the user is told.
        QCOMPARE(p->messages.size(), 2);
        QVERIFY(QFile::exists(path));
        QCOMPARE(p->lastText(), ProductImport::Text::RenameFailed);
    }

    void importRefusals_data()
    {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("message");
        const QStringList h = ProductImport::header();
        // The fourth header cell differs from the expected header. A valid data row follows, yet
        // nothing is imported.
        QTest::newRow("other header") << QList<QStringList>{{h[0], h[1], h[2], QStringLiteral("单价"), h[4]},
                                                            {QStringLiteral("6901234567892"), QStringLiteral("衬衫"), QStringLiteral("件"), QStringLiteral("1"), QStringLiteral("2")}}
                                      << ProductImport::Text::WrongHeader;
        // Four of the five header cells: a short header is refused the same way.
        QTest::newRow("short header") << QList<QStringList>{{h[0], h[1], h[2], h[3]}} << ProductImport::Text::WrongHeader;
        // The message counts records processed, two here including the failing one. It names the
        // sheet row counting the header as row 1, so row 3, column 5.
        QTest::newRow("bad price in row 3")
            << QList<QStringList>{h,
                                  {QStringLiteral("6901234567892"), QStringLiteral("衬衫"), QStringLiteral("件"), QStringLiteral("12.5"), QStringLiteral("18")},
                                  {QStringLiteral("6901234567908"), QStringLiteral("短裤"), QStringLiteral("条"), QStringLiteral("9.9"), QStringLiteral("十八")}}
            << QStringLiteral("导入数据时出错！当处理到  2条记录时出错！\n第3行第5列(销售价)：“十八”不是有效的金额");
        // A nine-character unit breaks the eight-character limit in the first data row.
        QTest::newRow("unit too long in row 2")
            << QList<QStringList>{h, {QStringLiteral("6901234567892"), QStringLiteral("衬衫"), QStringLiteral("一二三四五六七八九"), QStringLiteral("1"), QStringLiteral("2")}}
            << QStringLiteral("导入数据时出错！当处理到  1条记录时出错！\n第2行第3列(单位)：“一二三四五六七八九”超过8个字符");
    }
    void importRefusals()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, message);
        SheetData sheet;
        sheet.rows = rows;
        // The sheet is imported directly, with no file dialog and no rename.
        const auto r = ProductImport::importSheet(db(), sheet);
        QCOMPARE(ProductImport::messageOf(r), message);
        // Nothing is written in any case, even when earlier rows were valid.
        QCOMPARE(count(QStringLiteral("Products")), 0);
    }

    void failedImportKeepsTheFileName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("products.xlsx"));
        const QStringList h = ProductImport::header();
        // The header plus one data row with x as the purchase price in column 4.
        QVERIFY(WriteXlsx(path, h, {{QStringLiteral("6901234567892"), QStringLiteral("衬衫"), QStringLiteral("件"), QStringLiteral("x"), 2}}));
        p->fileNames.enqueue(path);
        runProductImport(nullptr);
        QVERIFY(p->lastText().contains(QStringLiteral("第2行第4列(进价)")));
        // A failed import leaves the file under its own name.
        QVERIFY(QFile::exists(path));
    }
};

SD_TEST_MAIN(TestMaintenance)
#include "test_maintenance.moc"
