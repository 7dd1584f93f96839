// The schema description itself: lookups and the rules every table follows.
#include "schema.h"
#include "testmain.h"
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <algorithm>

namespace test_schemadescription {

class TestSchemaDescription : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a table, a column and whether hasColumn must find the pair. Both names match
    // regardless of case, but only as whole names: ProdName;drop is refused though it starts with
    // a real column, Product is refused though it is a prefix of Products, and a real column asked
    // of the wrong table is refused too.
    void lookups_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("known");
        QTest::newRow("exact") << "Products" << "ProdName" << true;
        QTest::newRow("any case") << "products" << "PRODNAME" << true;
        QTest::newRow("master db") << "ZT_INF" << "zt_name" << true;
        QTest::newRow("unknown column") << "Products" << "ProdName;drop" << false;
        QTest::newRow("unknown table") << "Product" << "ProdName" << false;
        QTest::newRow("column of another table") << "Customers" << "ProdName" << false;
        QTest::newRow("user flag") << "users" << "frmsale_total" << true;
    }
    void lookups()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(bool, known);
        QCOMPARE(Schema::hasColumn(table, column), known);
    }

    // findTable matches regardless of case and returns the declared spelling either way: cx_set
    // finds the mixed-case CX_Set, and CZRZ_D finds the lower-case czrz_d. A name the description
    // does not declare, such as SQLite's own catalogue table, gives a null pointer.
    void findTable()
    {
        QCOMPARE(Schema::findTable(QStringLiteral("cx_set"))->name, QStringLiteral("CX_Set"));
        QCOMPARE(Schema::findTable(QStringLiteral("CZRZ_D"))->name, QStringLiteral("czrz_d"));
        QVERIFY(!Schema::findTable(QStringLiteral("sqlite_master")));
    }

    void tablesFollowTheRules()
    {
        // Shared by both lists, so the same table name may not appear once as an account-set table
        // and again as a master table; names are compared lower-cased.
        QSet<QString> tableNames;
        QSet<QString> objectNames;   // PostgreSQL keeps constraints and indexes in one namespace
        for (const auto *list : {&Schema::accountSetTables(), &Schema::masterTables()}) {
            for (const Schema::Table &t : *list) {
                QVERIFY2(!tableNames.contains(t.name.toLower()), qPrintable(t.name));
                tableNames.insert(t.name.toLower());
                // Reset per table, so column names need only be unique within their own table,
                // again ignoring case.
                QSet<QString> cols;
                for (const Schema::Column &c : t.columns) {
                    QVERIFY2(!cols.contains(c.name.toLower()), qPrintable(t.name + u'.' + c.name));
                    cols.insert(c.name.toLower());
                    // A text column without a positive width fails.
                    if (c.kind == Schema::Kind::Text) QVERIFY2(c.width > 0, qPrintable(c.name));
                }
                // Every column named by a unique key, index, order index, the primary key or a
                // caseless index must be a column of the same table. Both sides are lower-cased,
                // so a key's spelling need not match the column's case.
                QList<QStringList> keyed = t.uniques + t.indexes + t.orderIndexes;
                keyed << t.primaryKey << t.caselessIndexes;
                for (const QStringList &k : keyed)
                    for (const QString &c : k) QVERIFY2(cols.contains(c.toLower()), qPrintable(t.name + u'.' + c));
                // A table holding both makedate and conftag must have a primary key, at least one
                // unique key, and single-column indexes on MakeDate and ConfDate. QStringList
                // comparison is case-sensitive, so those two index entries must be spelled exactly
                // so.
                const bool isMaster = cols.contains(QStringLiteral("makedate")) && cols.contains(QStringLiteral("conftag"));
                if (isMaster) {
                    QVERIFY2(!t.primaryKey.isEmpty() && !t.uniques.isEmpty(), qPrintable(t.name));
                    QVERIFY2(t.indexes.contains(QStringList{QStringLiteral("MakeDate")}), qPrintable(t.name));
                    QVERIFY2(t.indexes.contains(QStringList{QStringLiteral("ConfDate")}), qPrintable(t.name));
                }
            }
        }
        for (const Backend b : {Backend::SQLite, Backend::Postgres}) {
            // Cleared per backend because each backend's statements form their own set. Within one
            // backend, names must be unique across both table lists.
            objectNames.clear();
            for (const QString &s : Schema::createStatements(b, Schema::accountSetTables())
                     + Schema::createStatements(b, Schema::masterTables())) {
                // Captures the word after CONSTRAINT or after INDEX IF NOT EXISTS, so for a
                // statement holding CONSTRAINT pk_x PRIMARY KEY the name checked is pk_x. It is
                // static, so the pattern is compiled once.
                static const QRegularExpression named(QStringLiteral("(?:CONSTRAINT|INDEX IF NOT EXISTS) (\\w+)"));
                auto it = named.globalMatch(s);
                while (it.hasNext()) {
                    const QString n = it.next().captured(1);
                    // 63 is PostgreSQL's default identifier length limit; the same bound is
                    // applied to the SQLite statements.
                    QVERIFY2(n.size() <= 63, qPrintable(n));
                    QVERIFY2(!objectNames.contains(n), qPrintable(n));
                    objectNames.insert(n);
                }
            }
        }
    }

    // Stock and report queries read details by bill and by product.
    void detailsIndexed_data()
    {
        // Each row pairs a detail table with the column that links its rows to their bill.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        const char *rows[][2] = {{"SaleDetail", "SaleId"}, {"StockDetail", "StocId"},
            {"SaleOrderDetail", "SaleOrdeId"}, {"StockOrderDetail", "StocOrdeId"}, {"Adjunct_D", "SaleId"},
            {"QualCh_D", "SaleId"}, {"StoreChangeDetail", "ChanId"}, {"OrtherStockInDetail", "OrthId"},
            {"StoreCheckDetail", "ChecId"}, {"TakeOutDetail", "TakeId"}, {"StockInDetail", "StockInId"},
            {"AssemblageDetail", "AsseId"}, {"DisassemblyDetail", "DisaId"}};
        for (const auto &r : rows) QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString::fromLatin1(r[1]);
    }
    void detailsIndexed()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        const Schema::Table *t = Schema::findTable(table);
        QVERIFY(t);
        // An index that starts with the column serves the look-up, alone or covering more.
        const auto leads = [&](const QString &column) {
            return std::any_of(t->indexes.cbegin(), t->indexes.cend(),
                               [&](const QStringList &cols) { return cols.first() == column; });
        };
        QVERIFY(leads(key));
        QVERIFY(leads(QStringLiteral("ProdId")));
        // The bill key column must also be marked required.
        QVERIFY(t->column(key)->required);
    }
};

SD_TEST_GUILESS_MAIN(TestSchemaDescription)
} // namespace test_schemadescription
#include "test_schemadescription.moc"
