// Rules of the catalogues, category and region trees, goods kinds, payment kinds and promotion settings.
#include "catalogues.h"
#include "clock.h"
#include "db.h"
#include "kindtrees.h"
#include "paymentkinds.h"
#include "promotion.h"
#include "scriptedprompter.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include <QAbstractItemModelTester>
#include <QTest>

Q_DECLARE_METATYPE(Catalogues::Kind)
Q_DECLARE_METATYPE(CatalogueTrees::Tree)

namespace test_catalogues {

using namespace Catalogues;

namespace {
// Every helper here goes through this connection. It belongs to the data module that TESTDB_SETUP
// prepares for the backend row under test.
QSqlDatabase cnn() { return dm().Cnn(); }

// Runs a one-value query and converts the result with QVariant::toInt. A NULL or non-numeric
// result therefore reads as 0. It is used for the COUNT(*) checks.
int count(const QString &sql, const QVariantList &params = {})
{
    return scalarSql(cnn(), sql, params).toInt();
}

// Builds a Record from literal pairs. The keys are converted from Latin-1, so column names given
// here must be plain ASCII.
Record rec(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    Record r;
    for (const auto &[k, v] : values) r.insert(QString::fromLatin1(k), v);
    return r;
}

// Writes straight into Employees with bound placeholders and skips Catalogues::insert. The search
// tests therefore see the rows exactly as given, with EditEmplId equal to EmplId and the place
// argument stored in AnceRegi.
void addEmployee(const QString &id, const QString &name, const QString &sex, const QString &place, const QString &memo)
{
    runSql(cnn(), QStringLiteral("INSERT INTO Employees (EmplId, EditEmplId, EmplName, Sex, AnceRegi, MemoCode) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
           {id, id, name, sex, place, memo});
}
}


// Each slot runs once for every backend row that initTestCase_data adds, so every rule below is
// checked against each database dialect.
class TestCatalogues : public QObject {
    Q_OBJECT

private slots:
    // Global data rows from TestDb::addBackendRows make each test function repeat once per
    // backend.
    void initTestCase_data() { TestDb::addBackendRows(); }
    // Runs before every test function and data row, so each one starts with a newly installed
    // scripted prompter and a freshly set up database.
    void init()
    {
        ScriptedPrompter::install();
        TESTDB_SETUP();
    }
    // Clears any fixed time first, so a date pinned by one test cannot leak into the next, then
    // drops that test's database.
    void cleanup()
    {
        Clock::setNow({});
        TestDb::tearDown();
    }

    // The expected code is the kind's prefix letter followed by the largest existing number plus
    // one, in three digits. For example, U002, U010 and U003 have a largest number of 010, which
    // gives U011. Y099 gives Y100, and an empty table starts at C001.
    void nextCodeFollowsTheLargestKey_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("warehouses, empty") << Kind::Warehouse << QStringList{} << "C001";
        QTest::newRow("warehouses after C009") << Kind::Warehouse << QStringList{"C001", "C009"} << "C010";
        QTest::newRow("units out of order") << Kind::Unit << QStringList{"U002", "U010", "U003"} << "U011";
        QTest::newRow("employees past 99") << Kind::Employee << QStringList{"Y099"} << "Y100";
        QTest::newRow("types") << Kind::StorIOType << QStringList{"R001"} << "R002";
    }
    // Only the key column is filled for each existing row. The test then checks that nextCode and
    // newRecord both use the same next code, and that newRecord puts it in both the key field and
    // the number field.
    void nextCodeFollowsTheLargestKey()
    {
        QFETCH(Kind, kind);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        const Def &d = def(kind);
        for (const QString &code : existing)
            runSql(cnn(), QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(d.table, d.key), {code});
        QCOMPARE(nextCode(kind), expected);
        const Record r = newRecord(kind);
        QCOMPARE(r.value(d.key).toString(), expected);
        QCOMPARE(r.value(d.number).toString(), expected);
    }

    // validate checks the number before the name. Text made only of blanks counts as missing, as
    // the rows with "   " and " " show. The message wording depends on the kind: the employee row
    // expects a different word for the name.
    void validateNamesTheFirstMissingField_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("field");
        QTest::newRow("warehouse, both blank") << Kind::Warehouse << "" << "" << "编号必须填写！" << int(Field::Number);
        QTest::newRow("warehouse, blanks only") << Kind::Warehouse << "C001" << "   " << "名称必须填写！" << int(Field::Name);
        QTest::newRow("employee name") << Kind::Employee << "Y001" << "" << "姓名必须填写！" << int(Field::Name);
        QTest::newRow("unit number") << Kind::Unit << " " << "个" << "编号必须填写！" << int(Field::Number);
        // A complete record gives an empty message and Field::None.
        QTest::newRow("type complete") << Kind::StorIOType << "R001" << "报损" << "" << int(Field::None);
    }
    void validateNamesTheFirstMissingField()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(int, field);
        const Def &d = def(kind);
        Record r;
        r.insert(d.number, number);
        r.insert(d.name, name);
        const Check c = validate(kind, r);
        QCOMPARE(c.message, message);
        QCOMPARE(int(c.field), field);
    }

    // Each row's second number is expected to collide with "U001". The row "u001 " shows that the
    // comparison ignores letter case and surrounding blanks.
    void duplicateNumbersAreRefused_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("again");
        QTest::newRow("unit, same code") << Kind::Unit << "U001";
        QTest::newRow("unit, other case and blank") << Kind::Unit << "u001 ";
        QTest::newRow("warehouse number") << Kind::Warehouse << "U001";
        QTest::newRow("employee number") << Kind::Employee << "u001";
        QTest::newRow("type") << Kind::StorIOType << "U001";
    }
    // The second record has its own key, X900, but a colliding number. insert must refuse it, keep
    // the table at one row and leave the first row's name as it was.
    void duplicateNumbersAreRefused()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, again);
        const Def &d = def(kind);
        Record first;
        first.insert(d.key, QStringLiteral("U001"));
        first.insert(d.number, QStringLiteral("U001"));
        first.insert(d.name, QStringLiteral("甲"));
        QCOMPARE(insert(kind, first), SaveResult::Saved);

        Record second;
        second.insert(d.key, QStringLiteral("X900"));
        second.insert(d.number, again);
        second.insert(d.name, QStringLiteral("乙"));
        QCOMPARE(insert(kind, second), SaveResult::Duplicate);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(d.table)), 1);
        QCOMPARE(load(kind, QStringLiteral("U001")).value(d.name).toString(), QStringLiteral("甲"));
    }

    // locked marks the kinds whose stored name must survive an update: warehouses and stock in/out
    // types. Units and employees take the new name.
    void storedNamesOfWarehousesAndTypesNeverChange_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("locked");
        QTest::newRow("warehouse") << Kind::Warehouse << true;
        QTest::newRow("stock in/out type") << Kind::StorIOType << true;
        QTest::newRow("unit") << Kind::Unit << false;
        QTest::newRow("employee") << Kind::Employee << false;
    }
    // The Remark column is updated for every kind. Only the name is held back for the locked
    // kinds.
    void storedNamesOfWarehousesAndTypesNeverChange()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, locked);
        const Def &d = def(kind);
        Record r;
        r.insert(d.key, QStringLiteral("A01"));
        r.insert(d.number, QStringLiteral("A01"));
        r.insert(d.name, QStringLiteral("总仓"));
        r.insert(QStringLiteral("Remark"), QStringLiteral("旧"));
        QCOMPARE(insert(kind, r), SaveResult::Saved);

        r.insert(d.name, QStringLiteral("分仓"));
        r.insert(QStringLiteral("Remark"), QStringLiteral("新"));
        QCOMPARE(update(kind, QStringLiteral("A01"), r), SaveResult::Saved);
        const Record stored = load(kind, QStringLiteral("A01"));
        QCOMPARE(stored.value(d.name).toString(), locked ? QStringLiteral("总仓") : QStringLiteral("分仓"));
        QCOMPARE(stored.value(QStringLiteral("Remark")).toString(), QStringLiteral("新"));
        // The warehouse memo code still matches the kept name "总仓" ("zc"), even though the record
        // passed to update carried "分仓".
        if (kind == Kind::Warehouse) QCOMPARE(stored.value(QStringLiteral("MemoCode")).toString(), QStringLiteral("zc"));
    }

    // Re-coding unit U002 to U001, which is taken, is refused and leaves U002 untouched. Re-coding
    // it to the free code U003 moves the row, so the old key no longer loads.
    void unitCodeChangesUnlessTaken()
    {
        QCOMPARE(insert(Kind::Unit, rec({{"UnitId", "U001"}, {"UnitName", "个"}})), SaveResult::Saved);
        QCOMPARE(insert(Kind::Unit, rec({{"UnitId", "U002"}, {"UnitName", "箱"}})), SaveResult::Saved);
        QCOMPARE(update(Kind::Unit, QStringLiteral("U002"), rec({{"UnitId", "U001"}, {"UnitName", "盒"}})),
                 SaveResult::Duplicate);
        QCOMPARE(load(Kind::Unit, QStringLiteral("U002")).value(QStringLiteral("UnitName")).toString(), QStringLiteral("箱"));
        // Its own code in another case is not a duplicate.
        QCOMPARE(update(Kind::Unit, QStringLiteral("U002"), rec({{"UnitId", "U003"}, {"UnitName", "盒"}})),
                 SaveResult::Saved);
        // A key that no longer exists loads as an empty Record.
        QVERIFY(load(Kind::Unit, QStringLiteral("U002")).isEmpty());
        QCOMPARE(load(Kind::Unit, QStringLiteral("U003")).value(QStringLiteral("UnitName")).toString(), QStringLiteral("盒"));
    }

    // insert trims text fields (" Y001 " becomes "Y001" and " 张三 " becomes "张三"). It stores a
    // leap-day birthday intact and fills MemoCode from the name ("zs").
    void employeeRowRoundTrips()
    {
        Record r = rec({{"EmplId", "Y001"}, {"EditEmplId", " Y001 "}, {"EmplName", " 张三 "}, {"Sex", "男"},
                        {"Birthday", QDate(1980, 2, 29)}, {"Knowledge", "本科"}, {"ContPhon", "123"}});
        QCOMPARE(insert(Kind::Employee, r), SaveResult::Saved);
        Record stored = load(Kind::Employee, QStringLiteral("Y001"));
        QCOMPARE(stored.value(QStringLiteral("EditEmplId")).toString(), QStringLiteral("Y001"));
        QCOMPARE(stored.value(QStringLiteral("EmplName")).toString(), QStringLiteral("张三"));
        QCOMPARE(stored.value(QStringLiteral("Birthday")).toDate(), QDate(1980, 2, 29));
        QCOMPARE(stored.value(QStringLiteral("MemoCode")).toString(), QStringLiteral("zs"));

        // A null QDate variant clears the stored birthday on update, so the reloaded date is
        // invalid.
        r.insert(QStringLiteral("Birthday"), QVariant(QMetaType::fromType<QDate>()));
        QCOMPARE(update(Kind::Employee, QStringLiteral("Y001"), r), SaveResult::Saved);
        QVERIFY(!load(Kind::Employee, QStringLiteral("Y001")).value(QStringLiteral("Birthday")).toDate().isValid());
    }

    // found lists the expected keys in row order. "y00" finds all three rows, so number matching
    // is a prefix match that ignores case. "%" and "_001" find nothing, so LIKE wildcards typed
    // into a box match only themselves. "O'B" finds O'Brien.
    void employeeSearchBindsEveryValue_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("mnemonic");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("all boxes empty") << "" << "" << "" << "" << QStringList{"Y001", "Y002", "Y003"};
        QTest::newRow("number prefix, any case") << "y00" << "" << "" << "" << QStringList{"Y001", "Y002", "Y003"};
        QTest::newRow("name prefix") << "" << "张" << "" << "" << QStringList{"Y001"};
        QTest::newRow("sex") << "" << "" << "女" << "" << QStringList{"Y002"};
        QTest::newRow("mnemonic") << "" << "" << "" << "ls" << QStringList{"Y002"};
        QTest::newRow("quote matches itself") << "" << "O'B" << "" << "" << QStringList{"Y003"};
        QTest::newRow("wildcard matches itself") << "%" << "" << "" << "" << QStringList{};
        QTest::newRow("underscore matches itself") << "_001" << "" << "" << "" << QStringList{};
        QTest::newRow("always-true text") << "' OR '1'='1" << "" << "" << "" << QStringList{};
        QTest::newRow("statement text") << "" << "x'; DELETE FROM Employees; --" << "" << "" << QStringList{};
        QTest::newRow("comment text") << "" << "" << "" << "'--" << QStringList{};
    }
    // Three employees are added, and the filter is turned into a query. The test checks that no
    // typed text appears inside the SQL, so every value is bound as a parameter. It then checks
    // which keys the model shows, and that the table still holds three rows after statement-like
    // input.
    void employeeSearchBindsEveryValue()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, sex);
        QFETCH(QString, mnemonic);
        QFETCH(QStringList, found);
        addEmployee(QStringLiteral("Y001"), QStringLiteral("张三"), QStringLiteral("男"), QStringLiteral("北京"),
                    QStringLiteral("zs"));
        addEmployee(QStringLiteral("Y002"), QStringLiteral("李四"), QStringLiteral("女"), QStringLiteral("上海"),
                    QStringLiteral("ls"));
        addEmployee(QStringLiteral("Y003"), QStringLiteral("O'Brien"), QStringLiteral("男"), QString(), QString());

        EmployeeFilter f;
        f.number = number;
        f.name = name;
        f.sex = sex;
        f.mnemonic = mnemonic;
        const Query q = employeeQuery(&f);
        // Empty boxes are skipped because an empty string is contained in any SQL text.
        for (const QString &typed : {number, name, mnemonic})
            if (!typed.isEmpty()) QVERIFY(!q.sql.contains(typed));
        RowsModel model;
        // The tester checks the model's structure and signals while it loads, and reports any
        // breach as a QtTest failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.load(q, listTitles(Kind::Employee));
        QStringList keys;
        // Column 0 is trimmed before comparison, so trailing blanks in a stored key do not affect
        // the match.
        for (int r = 0; r < model.rowCount(); ++r) keys << model.value(r, 0).toString().trimmed();
        QCOMPARE(keys, found);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Employees")), 3);
    }

    // The name is stored with trailing blanks, yet the model shows it trimmed. The birthday column
    // is shown as yyyy-MM-dd. findKey returns the row of a key, or -1 when the key is absent.
    void listModelShowsTrimmedTextsAndDates()
    {
        // The row is inserted directly, so the padded name reaches the table without the trimming
        // that insert applies. Dialect::date gives the backend's form of the date.
        runSql(cnn(), QStringLiteral("INSERT INTO Employees (EmplId, EditEmplId, EmplName, Birthday) VALUES (?, ?, ?, ?)"),
               {QStringLiteral("Y001"), QStringLiteral("Y001"), QStringLiteral("张三  "),
                Dialect::date(QDate(1990, 5, 6))});
        RowsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The date columns are set before load. Column 6 holds the birthday in this list.
        model.setDateColumns({6});
        model.load(employeeQuery(), listTitles(Kind::Employee));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("姓名"));
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("张三"));
        QCOMPARE(model.index(0, 6).data().toString(), QStringLiteral("1990-05-06"));
        QCOMPARE(model.findKey(QStringLiteral("Y001")), 0);
        QCOMPARE(model.findKey(QStringLiteral("Y002")), -1);
    }

    // The same add, rename and remove rules are checked for both trees.
    void treesAddRenameAndRemove_data()
    {
        QTest::addColumn<CatalogueTrees::Tree>("tree");
        QTest::newRow("categories") << CatalogueTrees::Tree::Categories;
        QTest::newRow("regions") << CatalogueTrees::Tree::Regions;
    }
    // addNode returns the new row's id and trims the name. Parent 0 means top level.
    void treesAddRenameAndRemove()
    {
        using namespace CatalogueTrees;
        QFETCH(Tree, tree);
        const qint64 top = addNode(tree, 0, QStringLiteral(" 华东 "));
        const qint64 child = addNode(tree, top, QStringLiteral("上海"));
        const qint64 other = addNode(tree, 0, QStringLiteral("华南"));
        QVERIFY(top != child && child != other);

        // loadAll puts each parent before its children, so " 华东 " comes first, trimmed, and its
        // child follows it before the other top-level node.
        const QList<Node> all = loadAll(tree);
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0].name, QStringLiteral("华东"));
        QCOMPARE(all[1].id, child);      // a child follows its parent
        QCOMPARE(all[1].fatherId, top);
        QCOMPARE(CatalogueTrees::children(tree, top).size(), 1);

        renameNode(tree, child, QStringLiteral("浦东"));
        QCOMPARE(CatalogueTrees::children(tree, top).value(0).name, QStringLiteral("浦东"));

        // A node with a child is refused and nothing is removed. Once the child is gone the parent
        // can be removed, which leaves only "华南".
        QCOMPARE(removeNode(tree, top), RemoveResult::HasChildren);
        QCOMPARE(loadAll(tree).size(), 3);
        QCOMPARE(removeNode(tree, child), RemoveResult::Removed);
        QCOMPARE(removeNode(tree, top), RemoveResult::Removed);
        QCOMPARE(loadAll(tree).size(), 1);
    }

    // Node c is moved under b, and node self is made its own parent. loadAll must list each id
    // only once and still include a, b and c. A row whose parent is itself never reaches the top
    // level and is left out.
    void treeLoadSurvivesLoops()
    {
        using namespace CatalogueTrees;
        const qint64 a = addNode(Tree::Regions, 0, QStringLiteral("甲"));
        const qint64 b = addNode(Tree::Regions, a, QStringLiteral("乙"));
        const qint64 c = addNode(Tree::Regions, 0, QStringLiteral("丙"));
        // b and c point at each other, a row points at itself.
        runSql(cnn(), QStringLiteral("UPDATE Regions SET FatherId = ? WHERE Id = ?"), {b, c});
        const qint64 self = addNode(Tree::Regions, 0, QStringLiteral("丁"));
        runSql(cnn(), QStringLiteral("UPDATE Regions SET FatherId = ? WHERE Id = ?"), {self, self});
        const QList<Node> all = loadAll(Tree::Regions);
        QSet<qint64> ids;
        for (const Node &n : all) ids.insert(n.id);
        QCOMPARE(ids.size(), all.size());
        QVERIFY(ids.contains(a) && ids.contains(b) && ids.contains(c));
        QVERIFY(!ids.contains(self));
    }

    // A child's code is its parent's code plus a three-digit sequence number: 101 gives 101001,
    // then 101002, and 101001 gives 101001001. nodeText shows the code in brackets before the
    // name.
    void goodsKindCodesEncodeThePath()
    {
        namespace G = KindTrees;
        const G::Tree goods = G::Tree::Goods;
        // The seeded top-level kind.
        QCOMPARE(G::children(goods, QStringLiteral("0")).size(), 1);
        QCOMPARE(G::children(goods, QStringLiteral("0")).value(0).selfId, QStringLiteral("101"));

        G::Kind first, tv;
        QCOMPARE(G::add(goods, QStringLiteral("101"), QStringLiteral(" 电器 "), &first), G::AddResult::Added);
        QCOMPARE(first.selfId, QStringLiteral("101001"));
        QCOMPARE(first.parentId, QStringLiteral("101"));
        QCOMPARE(first.name, QStringLiteral("电器"));
        QCOMPARE(G::nextChildCode(goods, QStringLiteral("101")), QStringLiteral("101002"));
        QCOMPARE(G::add(goods, QStringLiteral("101"), QStringLiteral("食品")), G::AddResult::Added);
        QCOMPARE(G::add(goods, QStringLiteral("101001"), QStringLiteral("电视"), &tv), G::AddResult::Added);
        QCOMPARE(tv.selfId, QStringLiteral("101001001"));
        QCOMPARE(G::nodeText(first), QStringLiteral("(101001)电器"));

        // The next code follows the largest one, also after a gap.
        QCOMPARE(G::remove(goods, QStringLiteral("101002")), G::ChangeResult::Done);
        runSql(cnn(), QStringLiteral("INSERT INTO Prokind (selfid, Parentid, Nameinfo) VALUES ('101009', '101', 'x')"));
        // After 101002 is removed and 101009 is inserted directly, the next code is 101010 rather
        // than the free 101002.
        QCOMPARE(G::nextChildCode(goods, QStringLiteral("101")), QStringLiteral("101010"));

        // A kind with sub-kinds cannot be removed, but it can still be renamed.
        QCOMPARE(G::remove(goods, QStringLiteral("101001")), G::ChangeResult::HasChildren);
        QVERIFY(G::hasChildren(goods, QStringLiteral("101001")));
        QCOMPARE(G::rename(goods, QStringLiteral("101001"), QStringLiteral("家电")), G::ChangeResult::Done);
        // Four rows remain: 101, 101001 (renamed), 101001001 and 101009. They are listed
        // depth-first, each parent before its descendants.
        const QList<G::Kind> all = G::loadAll(goods);
        QCOMPARE(all.size(), 4);
        QCOMPARE(all[0].selfId, QStringLiteral("101"));
        QCOMPARE(all[1].name, QStringLiteral("家电"));
        QCOMPARE(all[2].selfId, QStringLiteral("101001001"));
    }

    // A row under "101" with the code "101" itself is not shown, and it does not count for
    // numbering either: the next child still gets 101001.
    void goodsKindTreeIgnoresRowsUnderThemselves()
    {
        namespace G = KindTrees;
        // A child that carries its parent's own code, as the old numbering could make.
        runSql(cnn(), QStringLiteral("INSERT INTO Prokind (selfid, Parentid, Nameinfo) VALUES ('101', '101', 'dup')"));
        G::add(G::Tree::Goods, QStringLiteral("101"), QStringLiteral("电器"));
        QStringList codes;
        for (const G::Kind &k : G::loadAll(G::Tree::Goods)) codes << k.selfId;
        QCOMPARE(codes, (QStringList{"101", "101001"}));
    }

    // Six methods are seeded, and code 1 is "现金". add trims the name, returns a code of at least
    // FirstUserCode, and sets bs_xt and n_last to 1. remove refuses the seeded codes 1 and 6 but
    // deletes a user code.
    void paymentKindsKeepTheBuiltInMethods()
    {
        using namespace PaymentKinds;
        const QList<Method> seeded = list();
        QCOMPARE(seeded.size(), 6);
        QCOMPARE(seeded.first().code, qint64(1));
        QCOMPARE(seeded.first().name, QStringLiteral("现金"));

        // A row with bs_xt = 0 is put in first, so the listed count below shows that rows with
        // that flag are left out.
        runSql(cnn(), QStringLiteral("INSERT INTO PayMentZL (mc, bz, bs_xt, n_last) VALUES ('hidden', '', 0, 1)"));
        const qint64 code = add(QStringLiteral(" 微信 "), QStringLiteral("扫码"));
        QVERIFY(code >= FirstUserCode);
        QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT mc, bs_xt, n_last FROM PayMentZL WHERE bm = ?"), {code});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString().trimmed(), QStringLiteral("微信"));
        QCOMPARE(q.value(1).toInt(), 1);
        QCOMPARE(q.value(2).toInt(), 1);
        QCOMPARE(list().size(), 7);    // the bs_xt = 0 row is not listed

        QVERIFY(!remove(1));
        QVERIFY(!remove(6));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentZL WHERE bm < 7")), 6);
        QVERIFY(remove(code));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentZL WHERE bm = ?"), {code}), 0);

        // A blank name is refused with DbError, both for add and for update of a seeded method.
        // The seeded name stays unchanged, and only the six seeded methods are listed again.
        QVERIFY_THROWS_EXCEPTION(DbError, add(QStringLiteral("  "), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(DbError, update(1, QString(), QString()));
        QCOMPARE(list().value(0).name, QStringLiteral("现金"));
        QCOMPARE(list().size(), 6);
    }

    void promotionSaveChecksThePeriod()
    {
        // The fields are on, begin and end, in that order, so this period ends nine days before it
        // starts.
        Promotion::Settings s{true, QDate(2026, 5, 10), QDate(2026, 5, 1)};
        QCOMPARE(Promotion::check(s), Promotion::EndBeforeStart);
        const auto before = Promotion::load();
        QVERIFY(before);
        // save runs the same check and throws DbError, so the stored switch is unchanged
        // afterwards.
        QVERIFY_THROWS_EXCEPTION(DbError, Promotion::save(s));
        QCOMPARE(Promotion::load()->on, before->on);

        s.end = s.begin;   // a one-day promotion is fine
        QCOMPARE(Promotion::check(s), QString());
        Promotion::save(s);
        const auto after = Promotion::load();
        QVERIFY(after && after->on);
        QCOMPARE(after->begin, QDate(2026, 5, 10));
        QCOMPARE(after->end, QDate(2026, 5, 10));
        // Saving writes into a single CX_Set row.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CX_Set")), 1);
        // The switch is stored as a flag, not as text.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CX_Set WHERE IsCX = ?"), {Dialect::flag(true)}), 1);
    }

    // With no row, load returns an empty value. The first save creates the row, and the second
    // save overwrites it, so one row holds the latest period.
    void promotionRowIsCreatedWhenMissing()
    {
        runSql(cnn(), QStringLiteral("DELETE FROM CX_Set"));
        QVERIFY(!Promotion::load());
        Promotion::save({false, QDate(2026, 1, 1), QDate(2026, 1, 31)});
        Promotion::save({true, QDate(2026, 2, 1), QDate(2026, 2, 28)});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CX_Set")), 1);
        QCOMPARE(Promotion::load()->end, QDate(2026, 2, 28));
    }

    // The offsets are days counted from the fixed date below. A period ending today is still in
    // force, so the end day is included. A switched-off promotion is never in force, whatever its
    // dates.
    void promotionInForce_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("beginOffset");
        QTest::addColumn<int>("endOffset");
        QTest::addColumn<bool>("inForce");
        QTest::newRow("ended yesterday") << true << -10 << -1 << false;
        QTest::newRow("starts next week") << true << 7 << 30 << true;
        QTest::newRow("ends today") << true << -3 << 0 << true;
        QTest::newRow("switched off") << false << -3 << 3 << false;
    }
    void promotionInForce()
    {
        QFETCH(bool, on);
        QFETCH(int, beginOffset);
        QFETCH(int, endOffset);
        QFETCH(bool, inForce);
        // The date is fixed here instead of read from Clock, so the rows do not depend on the day
        // the test runs.
        const QDate today(2026, 6, 15);
        QCOMPARE((Promotion::Settings{on, today.addDays(beginOffset), today.addDays(endOffset)}.inForce(today)), inForce);
    }
};

SD_TEST_MAIN(TestCatalogues)
} // namespace test_catalogues
#include "test_catalogues.moc"
