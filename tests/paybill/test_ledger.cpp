// A random mix of posted and unposted sales, sales returns, purchases, purchase returns, receipts and
// payments, with reversals: each party's GetNotBal and open bills must equal the sums the test keeps
// of what it did, on both backends.
#include "ledgerfixture.h"
#include "procedures.h"
#include "procedures/ledger.h"
#include "scriptedprompter.h"
#include "testbackends.h"
#include "testmain.h"
#include <QRandomGenerator>

namespace test_ledger {

using namespace LedgerFixture;

namespace {
// What the test records about each bill it creates; the expected open bills and balances are
// computed from these records.
struct Bill {
    QString id;
    Kind kind;
    bool ret;
    QString party;
    Money total;    // the ledger total: discounted, negative for returns
    Money credit;   // a return's balance: the amount before discount
    // Set when the bill is posted and cleared again when a reversal is saved.
    bool posted = false;
};

// A receipt (receipt true) or a payment as the test made it; allocated is the sum of what its
// lines settle.
struct Pay {
    QString id;
    bool receipt;
    QString party;
    Money amount;
    Money allocated;
    // An advance loads no lines, so its whole amount counts toward the party's balance.
    bool advance;
    bool posted = false;
};

// One line of a payment against one bill. Lines left unsettled are kept with a zero amount,
// because they still count as references when a reversal is checked.
struct Alloc {
    QString payId;
    QString billId;
    Money amount;
};

// A positive total stays open while less than it has been paid. A negative total (a return) stays
// open while paid is above it. For example, total 100 with paid 100 is closed, and total -7.5 with
// paid 0 is open.
bool isOpen(Money total, Money paid)
{
    return total > paid || (total < Money() && total < paid);
}
} // namespace

class TestLedger : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        TESTDB_SETUP();
        ScriptedPrompter::install();
        Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        seedLedger();
    }
    void cleanup()
    {
        Clock::setNow({});
        resetSession();
        TestDb::tearDown();
    }

    void randomMixAgreesWithLedger();

private:
    QHash<QString, Money> expectedOpen(const QString &party) const;
    Money expectedBalance(const QString &party) const;

    // Filled by randomMixAgreesWithLedger and cleared at its start; expectedOpen and
    // expectedBalance read them.
    QList<Bill> m_bills;
    QList<Pay> m_pays;
    QList<Alloc> m_allocs;
};

// For each posted bill of the party, or of every party for AllParties, sums the allocations of
// every payment, posted or not, and keeps the remaining amount of the bills still open.
QHash<QString, Money> TestLedger::expectedOpen(const QString &party) const
{
    QHash<QString, Money> out;
    for (const Bill &b : m_bills) {
        if (!b.posted || (party != Ledger::AllParties && b.party != party)) continue;
        Money paid;
        for (const Alloc &a : m_allocs)
            if (a.billId == b.id) paid += a.amount;
        if (isOpen(b.total, paid)) out.insert(b.id, b.total - paid);
    }
    return out;
}

// Adds the undiscounted credit of the party's posted returns and its posted payments: the whole
// amount for an advance, and the unallocated rest otherwise.
Money TestLedger::expectedBalance(const QString &party) const
{
    Money sum;
    for (const Bill &b : m_bills)
        if (b.posted && b.ret && b.party == party) sum += b.credit;
    for (const Pay &p : m_pays)
        if (p.posted && p.party == party) sum += p.advance ? p.amount : p.amount - p.allocated;
    return sum;
}

void TestLedger::randomMixAgreesWithLedger()
{
    m_bills.clear();
    m_pays.clear();
    m_allocs.clear();
    // The fixed seed makes all 40 steps identical on every run and on both backends.
    QRandomGenerator gen(20240305);
    const QStringList customers = {QStringLiteral("C001"), QStringLiteral("C002")};
    const QStringList suppliers = {QStringLiteral("S01"), QStringLiteral("S03")};
    const QStringList codes = {QStringLiteral("P001"), QStringLiteral("P002"), QStringLiteral("P004")};
    // Draws an integer in [low, high) and scales it by 100 units, so every amount is a whole
    // multiple of 100 units.
    auto money = [&](int lowCents, int highCents) { return Money::fromUnits(qint64(gen.bounded(lowCents, highCents)) * 100); };

    for (int step = 0; step < 40; ++step) {
        // 0–3 creates a bill, 4–5 reverses a posted bill, 6–8 creates a payment, and 9 reverses a
        // posted payment.
        const int what = gen.bounded(10);
        if (what <= 3) {
            Bill b;
            b.kind = gen.bounded(2) ? Kind::Sale : Kind::Purchase;
            b.ret = gen.bounded(4) == 0;
            b.party = (b.kind == Kind::Sale ? customers : suppliers).at(gen.bounded(2));
            // Only sales get a random discount; purchases stay at 100.
            const int discount = b.kind == Kind::Sale ? QList<int>{100, 95, 88}.at(gen.bounded(3)) : 100;
            QList<Line> lines;
            Money amt;
            Money disc;
            for (int i = 0, n = gen.bounded(1, 3); i < n; ++i) {
                const Money price = money(105, 4999);
                const int qty = gen.bounded(1, 9);
                lines.append({codes.at(gen.bounded(3)), QString::number(qty), price.toString()});
                // Prices carry cents and quantities are whole: every figure below is exact.
                Money lineAmt;
                for (int k = 0; k < qty; ++k) lineAmt += price;
                amt += lineAmt;
                // lineAmt is a multiple of 100 units, so units × discount / 100 divides exactly.
                // For example, 2000 units at 95 gives 1900.
                disc += Money::fromUnits(lineAmt.units() * discount / 100);
            }
            auto doc = bill(b.kind, b.ret, b.party, lines);
            doc->setValue(QStringLiteral("DisCount"), discount);
            b.id = doc->billId();
            b.total = b.ret ? -disc : disc;
            b.credit = amt;
            // Three bills in four are posted.
            b.posted = gen.bounded(4) != 0;
            if (b.posted) QCOMPARE(doc->post(), QString());
            doc->save();
            m_bills.append(b);
        } else if (what <= 5) {
            QList<int> posted;
            for (int i = 0; i < m_bills.size(); ++i)
                if (m_bills[i].posted) posted << i;
            if (posted.isEmpty()) continue;
            Bill &b = m_bills[posted.at(gen.bounded(int(posted.size())))];
            const bool referred = std::any_of(m_allocs.begin(), m_allocs.end(), [&](const Alloc &a) { return a.billId == b.id; });
            auto doc = reopen(b.kind, b.ret, b.id);
            QVERIFY(doc);
            const QString refusal = doc->reverse();
            // Reversal must be refused exactly when any allocation names the bill, even one with a
            // zero amount or one on an unposted payment.
            QCOMPARE(refusal.isEmpty(), !referred);
            if (!refusal.isEmpty()) continue;
            doc->save();
            b.posted = false;
        } else if (what <= 8) {
            Pay p;
            p.receipt = gen.bounded(2);
            p.party = (p.receipt ? customers : suppliers).at(gen.bounded(2));
            p.advance = gen.bounded(3) == 0;
            auto doc = payment(p.receipt, p.party);
            p.id = doc->billId();
            // Index 1 of payTypes is the advance type and index 0 the ordinary one.
            doc->setValue(PayBill::PayType, PayBill::payTypes(p.receipt).at(p.advance ? 1 : 0));
            PayBill::Rules &rules = payRules(*doc);
            rules.loadParty(*doc, p.party);
            // The lines are the party's open bills as the test knows them.
            const QHash<QString, Money> open = expectedOpen(p.party);
            // An advance loads no lines; otherwise there is one line per bill the test expects to
            // be open.
            QCOMPARE(doc->lineCount(), p.advance ? 0 : int(open.size()));
            QList<Alloc> made;
            for (int i = 0; i < doc->lineCount(); ++i) {
                const QString billId = doc->lineValue(i, PayBill::BillId).toString();
                QVERIFY(open.contains(billId));
                const Money left = open.value(billId);
                made.append({p.id, billId, Money()});
                const int choice = gen.bounded(3);
                // Returns (nothing left to pay) and one draw in three get no allocation, but the
                // zero line is still recorded.
                if (left <= Money() || choice == 0) continue;
                // Choice 1 settles all that is left. Choice 2 settles about half, truncated to 100
                // units: 12345 units / 200 = 61, and 61 × 100 = 6100.
                const Money pay = choice == 1 ? left : Money::fromUnits(left.units() / 200 * 100);
                QVERIFY(rules.setAllocation(*doc, i, pay));
                made.last().amount = pay;
                p.allocated += pay;
            }
            // An advance gets a random amount. Otherwise the amount equals the allocations
            // exactly, and a payment with nothing allocated is dropped unsaved.
            if (p.advance) p.amount = money(100, 90000);
            else if (p.allocated > Money()) p.amount = p.allocated;
            else continue;   // nothing to settle: the clerk gives up
            doc->setValue(PayBill::Amount, p.amount.toString());
            QVERIFY2(doc->validate().ok(), qPrintable(doc->validate().message));
            // Two payments in three are posted.
            p.posted = gen.bounded(3) != 0;
            if (p.posted) QCOMPARE(doc->post(), QString());
            doc->save();
            m_pays.append(p);
            // Allocations are recorded even when the payment is saved unposted, matching what
            // expectedOpen sums.
            m_allocs.append(made);
        } else {
            QList<int> posted;
            for (int i = 0; i < m_pays.size(); ++i)
                if (m_pays[i].posted) posted << i;
            if (posted.isEmpty()) continue;
            Pay &p = m_pays[posted.at(gen.bounded(int(posted.size())))];
            BillDocument doc(PayBill::descriptor(p.receipt), std::make_shared<PayBill::Rules>(p.receipt));
            QVERIFY(doc.load(p.id));
            QCOMPARE(doc.reverse(), QString());
            doc.save();
            p.posted = false;
        }
    }
    // Ensures the drawn sequence exercised posted returns, real allocations, posted ordinary
    // payments and at least one open bill.
    QVERIFY(m_pays.size() >= 3);
    QVERIFY(std::any_of(m_bills.begin(), m_bills.end(), [](const Bill &b) { return b.posted && b.ret; }));
    QVERIFY(std::any_of(m_allocs.begin(), m_allocs.end(), [](const Alloc &a) { return !a.amount.isZero(); }));
    QVERIFY(std::any_of(m_pays.begin(), m_pays.end(), [](const Pay &p) { return p.posted && !p.advance; }));
    QVERIFY(!expectedOpen(Ledger::AllParties).isEmpty());

    for (const QString &party : customers + suppliers + QStringList{Ledger::AllParties}) {
        QHash<QString, Money> got;
        // Ledger::openBills must agree amount by amount, while GetOpenBills is checked only for
        // its row count.
        for (const Ledger::OpenBill &b : Ledger::openBills(cnn(), party)) got.insert(b.billId, b.totAmt - b.paid);
        QCOMPARE(got, expectedOpen(party));
        const ProcResult rows = Procedures::call(QStringLiteral("GetOpenBills"), {{QStringLiteral("@RelaId"), party}});
        QCOMPARE(rows.rows.size(), got.size());
        if (party == Ledger::AllParties) continue;
        // GetNotBal is checked per party only, because expectedBalance has no total across all
        // parties.
        const ProcResult r = Procedures::call(QStringLiteral("GetNotBal"), {{QStringLiteral("@RelaId"), party}});
        QCOMPARE(moneyOf(r.outputs.value(QStringLiteral("@NotBalAmt"))), expectedBalance(party));
    }
}

SD_TEST_MAIN(TestLedger)
} // namespace test_ledger
#include "test_ledger.moc"
