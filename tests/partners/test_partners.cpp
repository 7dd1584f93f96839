// Rules of customers and suppliers: codes, storing, search conditions, and the classification trees.
#include "db.h"
#include "kindtrees.h"
#include "partners.h"
#include "scriptedprompter.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include <QTest>

namespace test_partners {

using namespace Partners;

namespace {
QSqlDatabase cnn() { return dm().Cnn(); }

// Runs a scalar query on the test connection and converts the result to an int. The count helpers
// below rely on this.
int count(const QString &sql, const QVariantList &params = {})
{
    return scalarSql(cnn(), sql, params).toInt();
}

// Inserts a customer directly with SQL, bypassing the Partners rules. An invalid QVariant becomes
// a null of string type. For example, K005, added with no number, stores a null EditCustId.
void addCustomer(const QString &key, const QVariant &number, const QString &name, const QVariant &memo = {},
                 const QVariant &region = {}, const QVariant &contact = {})
{
    const auto orNull = [](const QVariant &v) { return v.isValid() ? v : QVariant(QMetaType(QMetaType::QString)); };
    runSql(cnn(), QStringLiteral("INSERT INTO Customers (CustId, EditCustId, CustName, MemoCode, Region, ContName1) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
           {key, orNull(number), name, orNull(memo), orNull(region), orNull(contact)});
}

// Partner numbers the query returns, in order.
QStringList numbersOf(const Query &q)
{
    // Reads column 1 of each row, trimmed. This relies on the list query putting the partner
    // number in its second column.
    QSqlQuery r = runSql(cnn(), q.sql, q.params);
    QStringList out;
    while (r.next()) out << r.value(1).toString().trimmed();
    return out;
}

// Starts from newRecord, so the key and the defaults are present, then overwrites the number and
// the name.
Record customer(const QString &number, const QString &name)
{
    Record r = newRecord(Family::Customer);
    r.insert(QStringLiteral("EditCustId"), number);
    r.insert(QStringLiteral("CustName"), name);
    return r;
}
}

class TestPartners : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        // A fresh prompter is installed before each test's database setup.
        ScriptedPrompter::install();
        TESTDB_SETUP();
    }
    void cleanup() { TestDb::tearDown(); }

    // Codes come from the keys, never from the numbers users typed.
    void codesFollowTheKeys()
    {
        // With an empty table, the first customer key is K001; the first supplier gets G001 as
        // both key and number.
        QCOMPARE(newRecord(Family::Customer).value(QStringLiteral("CustId")).toString(), QStringLiteral("K001"));
        const Record s = newRecord(Family::Supplier);
        QCOMPARE(s.value(QStringLiteral("SuppId")).toString(), QStringLiteral("G001"));
        QCOMPARE(s.value(QStringLiteral("EditSuppId")).toString(), QStringLiteral("G001"));

        // Typed numbers far above the keys do not move the next code.
        QString key;
        // The typed number K500 is stored as the row's number, but the key is still K001.
        QCOMPARE(insert(Family::Customer, customer(QStringLiteral("K500"), QStringLiteral("甲")), &key), SaveResult::Saved);
        QCOMPARE(key, QStringLiteral("K001"));
        QCOMPARE(insert(Family::Customer, customer(QStringLiteral("VIP-9"), QStringLiteral("乙")), &key), SaveResult::Saved);
        QCOMPARE(key, QStringLiteral("K002"));
        const Record next = newRecord(Family::Customer);
        QCOMPARE(next.value(QStringLiteral("CustId")).toString(), QStringLiteral("K003"));
        QCOMPARE(next.value(QStringLiteral("EditCustId")).toString(), QStringLiteral("K003"));
        // The first row kept the number the user typed, separate from its key.
        QCOMPARE(scalarSql(cnn(), QStringLiteral("SELECT EditCustId FROM Customers WHERE CustId = ?"), {QStringLiteral("K001")})
                     .toString(),
                 QStringLiteral("K500"));

        // Three digits at least, growing past them.
        addCustomer(QStringLiteral("K099"), QStringLiteral("X099"), QStringLiteral("丙"));
        QCOMPARE(nextCode(Family::Customer), QStringLiteral("K100"));

        // A code handed out at "新增" and taken meanwhile by another workstation: the next free key is used,
        // the typed number stays.
        Record late = newRecord(Family::Customer);   // K100
        addCustomer(QStringLiteral("K100"), QStringLiteral("X100"), QStringLiteral("丁"));
        late.insert(QStringLiteral("EditCustId"), QStringLiteral("N-1"));
        late.insert(QStringLiteral("CustName"), QStringLiteral("戊"));
        // K100 was taken after the record was prepared, so insert moves on to K101 and keeps the
        // typed number N-1.
        QCOMPARE(insert(Family::Customer, late, &key), SaveResult::Saved);
        QCOMPARE(key, QStringLiteral("K101"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustId = ? AND EditCustId = ?"),
                       {QStringLiteral("K101"), QStringLiteral("N-1")}),
                 1);
        // Suppliers count their own keys.
        QCOMPARE(nextCode(Family::Supplier), QStringLiteral("G001"));
    }

    void savingRules()
    {
        // Validation order: number, then name.
        Record r = customer(QStringLiteral("  "), QString());
        QCOMPARE(validate(Family::Customer, r).message, QStringLiteral("客户编号必须填写！"));
        QCOMPARE(validate(Family::Customer, r).field, Field::Number);
        r.insert(QStringLiteral("EditCustId"), QStringLiteral("C1"));
        r.insert(QStringLiteral("CustName"), QStringLiteral(" "));
        QCOMPARE(validate(Family::Customer, r).message, QStringLiteral("客户名称必须填写！"));
        QCOMPARE(validate(Family::Customer, r).field, Field::Name);
        Record s = newRecord(Family::Supplier);
        s.insert(QStringLiteral("EditSuppId"), QString());
        QCOMPARE(validate(Family::Supplier, s).message, QStringLiteral("供应商编号必须填写！"));
        s.insert(QStringLiteral("EditSuppId"), QStringLiteral("S1"));
        QCOMPARE(validate(Family::Supplier, s).message, QStringLiteral("供应商名称必须填写！"));

        // Empty discount -> 100; a typed one is kept; the mnemonic follows the name; texts are trimmed and cut.
        QString key;
        // The number and name carry surrounding blanks, the discount is empty, the mnemonic holds
        // an out-of-date value, and the address is 60 characters long, to exercise each saving
        // rule at once.
        Record a = customer(QStringLiteral(" C1 "), QStringLiteral(" 华联超市 "));
        a.insert(QStringLiteral("Discount"), QString());
        a.insert(QStringLiteral("MemoCode"), QStringLiteral("stale"));
        a.insert(QStringLiteral("Address"), QString(60, QChar(u'路')));
        QCOMPARE(insert(Family::Customer, a, &key), SaveResult::Saved);
        Record stored = load(Family::Customer, key);
        QCOMPARE(stored.value(QStringLiteral("Discount")).toInt(), 100);
        QCOMPARE(stored.value(QStringLiteral("EditCustId")).toString(), QStringLiteral("C1"));
        QCOMPARE(stored.value(QStringLiteral("CustName")).toString(), QStringLiteral("华联超市"));
        // The stored mnemonic is computed from the name, replacing the typed stale value.
        QCOMPARE(stored.value(QStringLiteral("MemoCode")).toString(), QStringLiteral("hlcs"));
        // The 60-character address is stored cut to 40 characters.
        QCOMPARE(stored.value(QStringLiteral("Address")).toString().size(), 40);

        Record b = customer(QStringLiteral("C2"), QStringLiteral("乙"));
        b.insert(QStringLiteral("Discount"), QStringLiteral("85"));
        QCOMPARE(insert(Family::Customer, b, &key), SaveResult::Saved);
        QCOMPARE(load(Family::Customer, key).value(QStringLiteral("Discount")).toInt(), 85);

        // A number held by another row (ignoring case and trailing blanks) is refused and nothing is written.
        QCOMPARE(insert(Family::Customer, customer(QStringLiteral("c1 "), QStringLiteral("丙"))),
                 SaveResult::DuplicateNumber);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Customers")), 2);

        // Update: key and unedited columns stay, the number may change but not onto another row's.
        runSql(cnn(), QStringLiteral("UPDATE Customers SET Account = ?, SaleLeve = 2 WHERE CustId = ?"),
               {QStringLiteral("6222-01"), key});
        Record edit = load(Family::Customer, key);
        edit.insert(QStringLiteral("EditCustId"), QStringLiteral("C1"));
        // C1 belongs to the first customer, so renumbering onto it is refused.
        QCOMPARE(update(Family::Customer, key, edit), SaveResult::DuplicateNumber);
        edit.insert(QStringLiteral("EditCustId"), QStringLiteral("C2-new"));
        edit.insert(QStringLiteral("CustName"), QStringLiteral("新名"));
        // Clearing the discount on update falls back to 100, as it does on insert.
        edit.insert(QStringLiteral("Discount"), QString());
        QCOMPARE(update(Family::Customer, key, edit), SaveResult::Saved);
        stored = load(Family::Customer, key);
        QCOMPARE(stored.value(QStringLiteral("EditCustId")).toString(), QStringLiteral("C2-new"));
        QCOMPARE(stored.value(QStringLiteral("MemoCode")).toString(), QStringLiteral("xm"));
        QCOMPARE(stored.value(QStringLiteral("Discount")).toInt(), 100);
        QCOMPARE(stored.value(QStringLiteral("Account")).toString(), QStringLiteral("6222-01"));
        QCOMPARE(stored.value(QStringLiteral("SaleLeve")).toInt(), 2);
        // Saving a row under its own number is no duplicate.
        QCOMPARE(update(Family::Customer, key, stored), SaveResult::Saved);
        // A row deleted meanwhile is not reported as saved.
        Record gone = stored;
        gone.insert(QStringLiteral("EditCustId"), QStringLiteral("GONE"));
        // K999 does not exist, so the update reports Missing instead of Saved.
        QCOMPARE(update(Family::Customer, QStringLiteral("K999"), gone), SaveResult::Missing);

        // Suppliers: their own columns, no discount.
        Record sup = newRecord(Family::Supplier);
        sup.insert(QStringLiteral("SuppName"), QStringLiteral("宏达"));
        sup.insert(QStringLiteral("EMail"), QStringLiteral("a@b.cn"));
        // A supplier record carries no discount field.
        QVERIFY(!sup.contains(QStringLiteral("Discount")));
        QCOMPARE(insert(Family::Supplier, sup, &key), SaveResult::Saved);
        QCOMPARE(key, QStringLiteral("G001"));
        QCOMPARE(load(Family::Supplier, key).value(QStringLiteral("EMail")).toString(), QStringLiteral("a@b.cn"));

        // After removal, load returns an empty record.
        remove(Family::Supplier, key);
        QVERIFY(load(Family::Supplier, key).isEmpty());
    }

    // Every box is a prefix match (case-insensitive), an empty box matches everything; values are bound,
    // so quotes, wildcards and SQL text only ever match themselves.
    void searchConditions()
    {
        addCustomer(QStringLiteral("K001"), QStringLiteral("A001"), QStringLiteral("华联超市"), QStringLiteral("hlcs"),
                    QStringLiteral("上海"), QStringLiteral("张三"));
        addCustomer(QStringLiteral("K002"), QStringLiteral("A002"), QStringLiteral("华润万家"), QStringLiteral("hrwj"),
                    QStringLiteral("北京"), QStringLiteral("李四"));
        addCustomer(QStringLiteral("K003"), QStringLiteral("B100"), QStringLiteral("O'Brien's"), QStringLiteral("obs"));
        addCustomer(QStringLiteral("K004"), QStringLiteral("b200"), QStringLiteral("50%折扣店"), QStringLiteral("zkd"),
                    QStringLiteral("上海浦东"), QStringLiteral("王_五"));
        // A customer with no number is left out of every filtered result, even one with all boxes
        // empty, but it appears in the unfiltered list.
        addCustomer(QStringLiteral("K005"), QVariant(), QStringLiteral("无编号"));

        // Filter fields are positional: number, mnemonic, name, region, contact.
        struct Case {
            const char *label;
            Filter filter;
            QStringList expected;
        };
        using L = QStringList;
        const QString a1 = QStringLiteral("A001"), a2 = QStringLiteral("A002"), b1 = QStringLiteral("B100"),
                      b2 = QStringLiteral("b200");
        const QList<Case> cases = {
            {"all empty: every numbered partner", {}, L{a1, a2, b1, b2}},
            {"number prefix, any case", {QStringLiteral("a0")}, L{a1, a2}},
            {"number trimmed", {QStringLiteral("  A001 ")}, L{a1}},
            {"number is a prefix, not a part", {QStringLiteral("001")}, L{}},
            {"mnemonic any case", {{}, QStringLiteral("HR")}, L{a2}},
            {"name and region together", {{}, {}, QStringLiteral("华"), QStringLiteral("上")}, L{a1}},
            {"region prefix", {{}, {}, {}, QStringLiteral("上海")}, L{a1, b2}},
            {"contact", {{}, {}, {}, {}, QStringLiteral("张")}, L{a1}},
            {"quote in a name", {{}, {}, QStringLiteral("O'Brien")}, L{b1}},
            {"underscore matches itself", {{}, {}, {}, {}, QStringLiteral("王_")}, L{b2}},
            {"underscore is no wildcard", {{}, {}, {}, {}, QStringLiteral("_")}, L{}},
            {"percent matches itself", {{}, {}, QStringLiteral("50%")}, L{b2}},
            {"percent is no wildcard", {{}, {}, QStringLiteral("%")}, L{}},
            {"always-true text", {{}, {}, QStringLiteral("x' OR '1'='1")}, L{}},
            {"always-true number", {QStringLiteral("' OR 1=1 --")}, L{}},
            {"statement text", {{}, {}, QStringLiteral("'; DELETE FROM Customers; --")}, L{}},
            {"statement in the region", {{}, {}, {}, QStringLiteral("%'; DROP TABLE Customers; --")}, L{}},
        };
        for (const Case &c : cases) {
            QStringList got;
            // A DbError is turned into a failure labelled with the case, so a broken statement
            // names the input that caused it.
            try {
                got = numbersOf(listQuery(Family::Customer, &c.filter));
            } catch (const DbError &e) {
                QFAIL(qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(c.label), e.message())));
            }
            QVERIFY2(got == c.expected, qPrintable(QStringLiteral("%1: got %2").arg(QString::fromUtf8(c.label),
                                                                                    got.join(u','))));
        }
        // Nothing was changed by any of them.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Customers")), 5);
        // Without a filter the list has every row, the unnumbered one too.
        QCOMPARE(numbersOf(listQuery(Family::Customer)).size(), 5);

        // Suppliers search their own columns.
        runSql(cnn(), QStringLiteral("INSERT INTO Suppliers (SuppId, EditSuppId, SuppName, MemoCode, Region, ContName1) "
                                     "VALUES (?, ?, ?, ?, ?, ?)"),
               {QStringLiteral("G001"), QStringLiteral("S01"), QStringLiteral("宏达"), QStringLiteral("hd"),
                QStringLiteral("广州"), QStringLiteral("赵六")});
        const Filter byName{{}, {}, QStringLiteral("宏")};
        QCOMPARE(numbersOf(listQuery(Family::Supplier, &byName)), QStringList{QStringLiteral("S01")});
        const Filter byContact{QStringLiteral("s"), {}, {}, QStringLiteral("广"), QStringLiteral("赵")};
        QCOMPARE(numbersOf(listQuery(Family::Supplier, &byContact)), QStringList{QStringLiteral("S01")});
        const Filter other{{}, {}, QStringLiteral("华")};
        QCOMPARE(numbersOf(listQuery(Family::Supplier, &other)), QStringList{});
    }

    // Codes, the depth rule, and the rename and delete refusals of the classification trees.
    void kindTrees()
    {
        using namespace KindTrees;
        // The customer tree starts with a single root, 101, whose parent is "0".
        const QList<Kind> roots = loadAll(Tree::Customers);
        QCOMPARE(roots.size(), 1);
        const QString root = roots.first().selfId;
        QCOMPARE(root, QStringLiteral("101"));
        QCOMPARE(roots.first().parentId, QStringLiteral("0"));

        Kind a, a2, b, c, d;
        // The name is trimmed, and a child's code is its parent's code plus three digits.
        QCOMPARE(add(Tree::Customers, root, QStringLiteral(" 华东 "), &a), AddResult::Added);
        QCOMPARE(a.selfId, QStringLiteral("101001"));   // never the root's own code
        QCOMPARE(a.name, QStringLiteral("华东"));
        QCOMPARE(add(Tree::Customers, root, QStringLiteral("华南"), &a2), AddResult::Added);
        QCOMPARE(a2.selfId, QStringLiteral("101002"));
        QCOMPARE(add(Tree::Customers, a.selfId, QStringLiteral("上海"), &b), AddResult::Added);
        QCOMPARE(b.selfId, QStringLiteral("101001001"));
        // Depth 2: allowed, the first child there is the parent's code + "001".
        QCOMPARE(depthOf(Tree::Customers, b.selfId), 2);
        QCOMPARE(add(Tree::Customers, b.selfId, QStringLiteral("浦东"), &c), AddResult::Added);
        QCOMPARE(c.selfId, QStringLiteral("101001001001"));
        // Depth 3: refused, nothing written.
        QCOMPARE(add(Tree::Customers, c.selfId, QStringLiteral("太深"), &d), AddResult::TooDeep);
        QCOMPARE(add(Tree::Customers, a.selfId, QStringLiteral("  ")), AddResult::EmptyName);
        QCOMPARE(add(Tree::Customers, QStringLiteral("999"), QStringLiteral("无父")), AddResult::NoParent);
        // Five rows: the root, a, a2, b and c. The refused adds wrote nothing.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ClientKind")), 5);

        // After a gap the largest sibling + 1.
        runSql(cnn(), QStringLiteral("INSERT INTO ClientKind (selfid, Parentid, Nameinfo) VALUES (?, ?, ?)"),
               {QStringLiteral("101007"), root, QStringLiteral("外地")});
        // With 101007 present, the next child is 101008, not the gap at 101003.
        QCOMPARE(nextChildCode(Tree::Customers, root), QStringLiteral("101008"));

        // Parents before children, each subtree together, siblings in code order.
        QStringList order;
        for (const Kind &k : loadAll(Tree::Customers)) order << k.selfId;
        QCOMPARE(order, (QStringList{QStringLiteral("101"), QStringLiteral("101001"), QStringLiteral("101001001"),
                                     QStringLiteral("101001001001"), QStringLiteral("101002"), QStringLiteral("101007")}));
        // The node text shows the code in parentheses, followed by the name.
        QCOMPARE(nodeText(a), QStringLiteral("(101001)华东"));

        // Rename and delete: roots refused, nodes with children refused, leaves go.
        QCOMPARE(KindTrees::rename(Tree::Customers, root, QStringLiteral("x")), ChangeResult::IsRoot);
        QCOMPARE(KindTrees::rename(Tree::Customers, a.selfId, QStringLiteral("华东区")), ChangeResult::Done);
        QCOMPARE(scalarSql(cnn(), QStringLiteral("SELECT Nameinfo FROM ClientKind WHERE selfid = ?"), {a.selfId}).toString(),
                 QStringLiteral("华东区"));
        QCOMPARE(KindTrees::remove(Tree::Customers, root), ChangeResult::IsRoot);
        QCOMPARE(KindTrees::remove(Tree::Customers, b.selfId), ChangeResult::HasChildren);
        QVERIFY(hasChildren(Tree::Customers, b.selfId));
        QCOMPARE(KindTrees::remove(Tree::Customers, c.selfId), ChangeResult::Done);
        QCOMPARE(KindTrees::remove(Tree::Customers, b.selfId), ChangeResult::Done);
        // Only 101001 itself remains under its prefix once its two descendants are removed.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ClientKind WHERE selfid LIKE ?"), {QStringLiteral("101001%")}), 1);

        // The supplier tree is its own table.
        QCOMPARE(loadAll(Tree::Suppliers).size(), 1);
        Kind s;
        // The supplier tree's root also has the code 101, but additions go to SuppKind only.
        QCOMPARE(add(Tree::Suppliers, QStringLiteral("101"), QStringLiteral("本地"), &s), AddResult::Added);
        QCOMPARE(s.selfId, QStringLiteral("101001"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SuppKind")), 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ClientKind WHERE Nameinfo = ?"), {QStringLiteral("本地")}), 0);

        // A damaged table (a row under itself, a loop) still loads and ends.
        runSql(cnn(), QStringLiteral("INSERT INTO SuppKind (selfid, Parentid, Nameinfo) VALUES (?, ?, ?), (?, ?, ?), (?, ?, ?)"),
               {QStringLiteral("555"), QStringLiteral("555"), QStringLiteral("自环"), QStringLiteral("101001"),
                QStringLiteral("101001"), QStringLiteral("重复"), QStringLiteral("777"), QStringLiteral("778"),
                QStringLiteral("环")});
        // Only the root and the real 101001 are loaded; the damaged rows are left out without
        // looping.
        QCOMPARE(loadAll(Tree::Suppliers).size(), 2);
        // Depth -1 marks a node that cannot be reached from a root.
        QCOMPARE(depthOf(Tree::Suppliers, QStringLiteral("555")), -1);
    }
};

SD_TEST_MAIN(TestPartners)
} // namespace test_partners
#include "test_partners.moc"
