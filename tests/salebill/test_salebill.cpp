// Sales bill rules and window: amounts, tax by invoice type, discount, prices by entry path, promotion,
// the ledger rows of posting, reversal and its refusals, "导出数据".
#include "billfixture.h"
#include "clock.h"
#include "codecs/spreadsheet.h"
#include "datagrid.h"
#include "salebill.h"
#include "scriptedprompter.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmsaleedit.h"
#include "utilty.h"
#include <QFile>
#include <QLabel>
#include <QTest>

using namespace BillFixture;
using SaleBill::EntryPath;
// Registers EntryPath with Qt's meta-type system so that QTest::addColumn<EntryPath> and QFETCH
// can carry it in a QVariant row in priceByEntryPath_data and priceByEntryPath.
Q_DECLARE_METATYPE(SaleBill::EntryPath)

namespace {
// Lets tests write decimal amounts such as "28.5" or "6.8", which the integer Money constructor
// used elsewhere cannot express.
Money money(const char *text) { return Money::parse(QString::fromLatin1(text)).value(); }

// The window reads the return and cash flags from the shared session while it is being
// constructed, so the flags are set just before `new` and cleared just after. Windows built later
// with a plain `new TFrmSaleEdit` therefore start as ordinary credit sales unless a test sets the
// flags itself.
std::unique_ptr<TFrmSaleEdit> editor(bool returnBill = false, bool cashSale = false)
{
    session().IsReturnBill = returnBill;
    session().IsCashSale = cashSale;
    std::unique_ptr<TFrmSaleEdit> w(new TFrmSaleEdit);
    session().IsReturnBill = session().IsCashSale = false;
    // With delete-on-close off, the unique_ptr stays the only owner, so closing the window inside
    // a test cannot free it a second time.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    return w;
}

// Selects the entry whose item data equals the id. findData gives -1 for an id that is not listed,
// and that index clears the selection instead of failing.
void chooseCustomer(TFrmSaleEdit *w, const QString &custId)
{
    auto *box = child<QComboBox>(w, QStringLiteral("CustId"));
    box->setCurrentIndex(box->findData(custId));
}

// Edits the line through the model as a user would: code in column 0, quantity in 3, and price in
// 4 only when a price is given. An empty price keeps whatever price the window chose for the entry
// path. A failing QVERIFY returns only from this helper, so the calling test carries on after the
// failure is recorded.
void typeLine(TFrmSaleEdit *w, int line, const QString &code, const QString &qty, const QString &price = {})
{
    QAbstractItemModel *m = w->linesModel();
    QVERIFY(m->setData(m->index(line, 0), code));
    QVERIFY(m->setData(m->index(line, 3), qty));
    if (!price.isEmpty()) QVERIFY(m->setData(m->index(line, 4), price));
}

// Reads through the grid's proxy, so it returns display text formatted to two decimals (for
// example "10.00"). Tests that need exact values read the document instead.
QString cell(TFrmSaleEdit *w, int line, int column)
{
    return w->grid()->proxy()->index(line, column).data().toString();
}

// Runs a single-value query on the test connection; a query without parameters passes an empty
// list.
QVariant value(const QString &sql, const QVariantList &params = {}) { return scalarSql(cnn(), sql, params); }
} // namespace

// initTestCase_data adds global rows through TestDb::addBackendRows, so Qt runs every test below
// once for each row added.
class TestSaleBill : public QObject {
    Q_OBJECT
    ScriptedPrompter *m_prompter = nullptr;

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    // The database must exist before seeding. The scripted prompter records every message and
    // answers questions from its queue. The clock is pinned so bill dates, confirm dates and
    // receipt numbers come out the same on every run.
    void init()
    {
        TESTDB_SETUP();
        m_prompter = ScriptedPrompter::install();
        Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        seed();
    }
    // Undoes init in reverse order. It also resets the file opener that exportData replaces, so a
    // capturing lambda from one test never reaches the next.
    void cleanup()
    {
        Clock::setNow({});
        TFrmSaleEdit::setFileOpener({});
        resetSession();
        TestDb::tearDown();
    }

    // Rules without windows.
    void lineAmounts_data();
    void lineAmounts();
    void taxForInvoice_data();
    void taxForInvoice();
    void parseDiscount_data();
    void parseDiscount();
    void priceByEntryPath_data();
    void priceByEntryPath();
    void promotion_data();
    void promotion();

    // Window.
    void workedAmountsInTheGrid();
    void customerWithoutDiscount();
    void discountEntryRefused_data();
    void discountEntryRefused();
    void invoiceTypeChangesCurrentLineOnly();
    void typedCodeAndLookUpDuringPromotion();
    void lineChecks_data();
    void lineChecks();

    // Ledger rows.
    void creditSalePostsOneReceivable();
    void returnPostsNegativeReceivableAndBalance();
    void cashSaleCreatesReceiptAndCannotBeReversed();
    void cashSaleReversedBeforeSaveRefused();
    void partlyPaidSaleCannotBeReversed();
    void reverseAndPostAgainLeavesOneRow();
    void reversedReturnRemovesBalance();

    void exportData();
};

// Amounts are checked against text so that exact decimals, not floating-point values, are
// compared. Tax is a percentage and discount is a whole-number rate out of 100.
void TestSaleBill::lineAmounts_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<int>("discount");
    QTest::addColumn<QString>("amt");
    QTest::addColumn<QString>("discAmt");
    QTest::addColumn<QString>("taxPrice");
    QTest::addColumn<QString>("taxAmt");
    // Traced: amt 10 × 3 = 30; discAmt 30 × 95 / 100 = 28.5; tax price 10 × 1.17 = 11.7; tax
    // amount 11.7 × 3 = 35.1.
    QTest::newRow("worked example") << "10" << "3" << "17" << 95 << "30" << "28.5" << "11.7" << "35.1";
    // A rate of 100 leaves the discounted amount equal to the amount, and tax 0 leaves the price
    // unchanged: 2.5 × 4 = 10.
    QTest::newRow("no discount, no tax") << "2.5" << "4" << "0" << 100 << "10" << "10" << "2.5" << "10";
    // lineAmounts itself accepts a rate of 0 and yields a discounted amount of 0, even though
    // parseDiscount refuses "0" as input. The tax is 6 %: 10 × 1.06 = 10.6, × 3 = 31.8.
    QTest::newRow("rate 0") << "10" << "3" << "6" << 0 << "30" << "0" << "10.6" << "31.8";
    // 0.00005 halves: 0.1235 × 0.5 = 0.06175 → 0.0618 (8 is even); × 95 / 100 = 0.05871 → 0.0587.
    QTest::newRow("half even") << "0.1235" << "0.5" << "0" << 95 << "0.0618" << "0.0587" << "0.1235" << "0.0618";
    // A negative quantity carries its sign through every amount, while the tax-inclusive price
    // stays positive.
    QTest::newRow("return line") << "10" << "-3" << "17" << 95 << "-30" << "-28.5" << "11.7" << "-35.1";
    // Where half up differs: 0.1225 × 0.5 = 0.06125 → 0.0612 (2 is even; half up 0.0613); × 90 / 100 =
    // 0.05508 → 0.0551; 税后价 0.1225 × 1.17 = 0.143325 → 0.1433; × 0.5 = 0.07165 → 0.0716 (half up 0.0717).
    QTest::newRow("half even, not half up") << "0.1225" << "0.5" << "17" << 90 << "0.0612" << "0.0551" << "0.1433" << "0.0716";
}

// The expected tax amount comes from the rounded tax-inclusive price times the quantity, not from
// the amount times the rate. The half-even row shows this: 0.1433 × 0.5 gives 0.0716. Field
// a.price holds the tax-inclusive price and is compared with the taxPrice column.
void TestSaleBill::lineAmounts()
{
    QFETCH(QString, price);
    QFETCH(QString, qty);
    QFETCH(QString, tax);
    QFETCH(int, discount);
    const SaleBill::Amounts a = SaleBill::lineAmounts(Money::parse(price).value(), Quantity::parse(qty).value(),
                                                      Quantity::parse(tax).value(), discount);
    QFETCH(QString, amt);
    QCOMPARE(a.amt, Money::parse(amt).value());
    QFETCH(QString, discAmt);
    QCOMPARE(a.discAmt, Money::parse(discAmt).value());
    QFETCH(QString, taxPrice);
    QCOMPARE(a.price, Money::parse(taxPrice).value());
    QFETCH(QString, taxAmt);
    QCOMPARE(a.taxAmt, Money::parse(taxAmt).value());
}

// The three known invoice types map to 0, 6 and 17 per cent, and any other text falls back to 0.
void TestSaleBill::taxForInvoice_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("tax");
    QTest::newRow("receipt") << QStringLiteral("收据") << 0;
    QTest::newRow("ordinary") << QStringLiteral("普通发票") << 6;
    QTest::newRow("vat") << QStringLiteral("增值税发票") << 17;
    QTest::newRow("unknown") << QStringLiteral("其他") << 0;
}

void TestSaleBill::taxForInvoice()
{
    QFETCH(QString, type);
    QFETCH(int, tax);
    QCOMPARE(SaleBill::taxForInvoice(type), Quantity(tax));
}

// Only whole numbers from 1 to 100 are accepted, with surrounding blanks trimmed. Fractions,
// signs, letters and blank text are refused. Because 0 is itself refused, value_or(0) can stand
// for "refused" without clashing with a valid value.
void TestSaleBill::parseDiscount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");   // 0: refused
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("101") << "101" << 0;
    QTest::newRow("empty") << "  " << 0;
    QTest::newRow("fraction") << "9.5" << 0;
    QTest::newRow("negative") << "-5" << 0;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("hundred") << "100" << 100;
    QTest::newRow("blanks around") << " 95 " << 95;
}

void TestSaleBill::parseDiscount()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(SaleBill::parseDiscount(text).value_or(0), value);
}

// Each product price field is set to a different value, so each expected price shows which field
// the path used. Typed entry uses the sale price 10, or cPrice 8 during a promotion. Look-up keeps
// 10 even during a promotion and asks for the cost. A package barcode gives pricSale1 / bagQty =
// 108 / 12 = 9 with quantity 12. The collector uses pricStoc 6 with quantity 1 whether or not a
// promotion runs. A sheet price or order price wins when one is given; a sheet without a price
// falls back to 10.
void TestSaleBill::priceByEntryPath_data()
{
    QTest::addColumn<EntryPath>("path");
    QTest::addColumn<bool>("promotion");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("qty");   // "" when the path gives none
    QTest::addColumn<bool>("cost");
    QTest::newRow("typed") << EntryPath::Typed << false << "" << "10" << "" << false;
    QTest::newRow("typed in promotion") << EntryPath::Typed << true << "" << "8" << "" << false;
    QTest::newRow("look-up in promotion") << EntryPath::Lookup << true << "" << "10" << "" << true;
    QTest::newRow("unit barcode") << EntryPath::ScanUnit << true << "" << "10" << "1" << false;
    QTest::newRow("package barcode") << EntryPath::ScanPackage << false << "" << "9" << "12" << false;
    QTest::newRow("sheet price") << EntryPath::ExcelImport << false << "7.5" << "7.5" << "" << false;
    QTest::newRow("sheet without price") << EntryPath::ExcelImport << false << "" << "10" << "" << false;
    QTest::newRow("collector") << EntryPath::Collector << true << "" << "6" << "1" << false;
    QTest::newRow("sales order") << EntryPath::SalesOrder << true << "9.9" << "9.9" << "" << false;
}

void TestSaleBill::priceByEntryPath()
{
    QFETCH(EntryPath, path);
    QFETCH(bool, promotion);
    QFETCH(QString, given);
    QFETCH(QString, qty);
    QFETCH(bool, cost);
    SaleBill::ProductInfo p;
    p.pricSale = Money(10);
    p.cPrice = Money(8);
    p.pricStoc = Money(6);
    p.pricSale1 = Money(108);
    p.bagQty = Quantity(12);
    // An empty "given" column becomes nullopt, which is how the sheet row without a price reaches
    // the fallback.
    const SaleBill::LinePrice r = SaleBill::priceFor(
        path, p, promotion, given.isEmpty() ? std::nullopt : std::optional<Money>(Money::parse(given).value()));
    QFETCH(QString, price);
    QCOMPARE(r.unitPrice, Money::parse(price).value());
    // Some paths fix the quantity and others leave it to the user, so whether a quantity is
    // present is checked before its value.
    QCOMPARE(r.quantity.has_value(), !qty.isEmpty());
    if (r.quantity) QCOMPARE(*r.quantity, Quantity::parse(qty).value());
    QCOMPARE(r.lookUpCost, cost);
}

// The rows show that only a switched-off setting, a missing row or an end date before today stops
// a promotion. A promotion whose begin date is still a week away already counts as in force, and
// one that ends today still counts.
void TestSaleBill::promotion_data()
{
    QTest::addColumn<int>("row");   // 0: no row, 1: switched on, -1: switched off
    QTest::addColumn<int>("beginDays");
    QTest::addColumn<int>("endDays");
    QTest::addColumn<bool>("inForce");
    QTest::newRow("ended yesterday") << 1 << -30 << -1 << false;
    QTest::newRow("starts next week") << 1 << 7 << 30 << true;
    QTest::newRow("ends today") << 1 << -3 << 0 << true;
    QTest::newRow("switched off") << -1 << -3 << 30 << false;
    QTest::newRow("no row") << 0 << 0 << 0 << false;
}

void TestSaleBill::promotion()
{
    QFETCH(int, row);
    QFETCH(int, beginDays);
    QFETCH(int, endDays);
    QFETCH(bool, inForce);
    const QDate today = Clock::today();
    // With row 0, every CX_Set row is deleted so readPromotion sees no setting at all. Otherwise
    // the fixture writes the switch and both dates relative to the pinned today.
    if (row == 0) runSql(cnn(), QStringLiteral("DELETE FROM CX_Set"));
    else setPromotion(row > 0, today.addDays(beginDays), today.addDays(endDays));

    const SaleBill::Promotion p = SaleBill::readPromotion(today);
    QCOMPARE(p.inForce, inForce);
    auto w = editor();
    auto *banner = child<QLabel>(w.get(), QStringLiteral("promotionBanner"));
    // The banner is shown only while the promotion is in force. Its expected text uses the system
    // locale's short date format, so the test passes under any locale.
    QCOMPARE(banner->isVisibleTo(w.get()), inForce);
    if (inForce) {
        const QLocale l = QLocale::system();
        QCOMPARE(banner->text(), QStringLiteral("正在促销...   促销期由(") +
                                     l.toString(today.addDays(beginDays), QLocale::ShortFormat) +
                                     QStringLiteral(")至(") + l.toString(today.addDays(endDays), QLocale::ShortFormat) +
                                     QStringLiteral(")止!"));
    }
    // The window keeps the state it read at creation.
    setPromotion(!inForce, today, today.addDays(5));
    // The setting is flipped only after the window exists. The window still reports the old state,
    // which shows it read the promotion once at construction.
    QCOMPARE(w->promotionInForce(), inForce);
    typeLine(w.get(), 0, QStringLiteral("P001"), QStringLiteral("1"));
    // A typed code gets the promotion price only when the state the window read was in force.
    QCOMPARE(Money::fromVariant(w->document().lineValue(0, QStringLiteral("UnitPric"))), inForce ? Money(8) : Money(10));
}

// Runs the same worked example as lineAmounts, but through the window. Columns 1–8 hold barcode,
// name, quantity, price, amount, discounted amount, tax price and tax amount. Choosing the
// customer also fills Remark with text stored for that customer.
void TestSaleBill::workedAmountsInTheGrid()
{
    auto w = editor();
    chooseCustomer(w.get(), QStringLiteral("C001"));   // discount 95
    child<QComboBox>(w.get(), QStringLiteral("InvoType"))->setCurrentIndex(2);   // 增值税发票: 17
    typeLine(w.get(), 0, QStringLiteral("P001"), QStringLiteral("3"));
    QCOMPARE(cell(w.get(), 0, 1), QStringLiteral("6900001"));
    QCOMPARE(cell(w.get(), 0, 2), QStringLiteral("钢笔"));
    QCOMPARE(cell(w.get(), 0, 4), QStringLiteral("10.00"));
    QCOMPARE(cell(w.get(), 0, 5), QStringLiteral("30.00"));
    QCOMPARE(cell(w.get(), 0, 6), QStringLiteral("28.50"));
    QCOMPARE(cell(w.get(), 0, 7), QStringLiteral("11.70"));
    QCOMPARE(cell(w.get(), 0, 8), QStringLiteral("35.10"));
    QCOMPARE(w->grid()->footerText(0), QStringLiteral("合计："));
    // The footer sums the discounted-amount column exactly, so one line gives 28.5.
    QCOMPARE(w->grid()->footerSum(6), money("28.5"));
    QCOMPARE(child<QLineEdit>(w.get(), QStringLiteral("Remark"))->text(), QStringLiteral("南京路1号"));
    // An unknown code leaves the calculated columns empty.
    const int line = w->addLine();
    typeLine(w.get(), line, QStringLiteral("NOPE"), QStringLiteral("1"));
    QVERIFY(cell(w.get(), line, 2).isEmpty());
    QVERIFY(cell(w.get(), line, 5).isEmpty());
}

// A customer without a rate shows 0 in the field and 0.00 discounted. After 80 is entered and
// checkDiscount runs, lines already present are recomputed: 30 × 80 / 100 = 24.00.
void TestSaleBill::customerWithoutDiscount()
{
    auto w = editor();
    chooseCustomer(w.get(), QStringLiteral("C002"));
    typeLine(w.get(), 0, QStringLiteral("P001"), QStringLiteral("3"));
    QCOMPARE(cell(w.get(), 0, 6), QStringLiteral("0.00"));
    auto *disc = child<QLineEdit>(w.get(), QStringLiteral("DisCount"));
    QCOMPARE(disc->text(), QStringLiteral("0"));
    disc->setText(QStringLiteral("80"));
    QVERIFY(w->checkDiscount());
    QCOMPARE(cell(w.get(), 0, 6), QStringLiteral("24.00"));
}

void TestSaleBill::discountEntryRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << "0";
    QTest::newRow("101") << "101";
    QTest::newRow("empty") << "";
}

// A refused entry raises exactly one message and leaves the document at its starting rate of 100.
// This holds even when the text is "0", so the field and the document can disagree.
void TestSaleBill::discountEntryRefused()
{
    QFETCH(QString, text);
    auto w = editor();
    auto *disc = child<QLineEdit>(w.get(), QStringLiteral("DisCount"));
    disc->setText(text);
    // Enter in the field checks it once.
    QTest::keyClick(disc, Qt::Key_Return);
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("非法数值!!请重输!")});
    QVERIFY(!w->checkDiscount());
    QCOMPARE(w->document().value(QStringLiteral("DisCount")).toInt(), 100);
}

void TestSaleBill::invoiceTypeChangesCurrentLineOnly()
{
    auto w = editor();
    chooseCustomer(w.get(), QStringLiteral("C001"));
    typeLine(w.get(), 0, QStringLiteral("P001"), QStringLiteral("1"));
    for (int i = 1; i < 3; ++i) typeLine(w.get(), w->addLine(), QStringLiteral("P002"), QStringLiteral("1"));
    // The current line is the last one appended.
    child<QComboBox>(w.get(), QStringLiteral("InvoType"))->setCurrentIndex(2);
    const BillDocument &d = w->document();
    QCOMPARE(Quantity::fromVariant(d.lineValue(0, QStringLiteral("Tax"))), Quantity(0));
    QCOMPARE(Quantity::fromVariant(d.lineValue(1, QStringLiteral("Tax"))), Quantity(0));
    QCOMPARE(Quantity::fromVariant(d.lineValue(2, QStringLiteral("Tax"))), Quantity(17));
    const int next = w->addLine();
    QCOMPARE(Quantity::fromVariant(d.lineValue(next, QStringLiteral("Tax"))), Quantity(17));
}

// In the same promotion, the typed path prices at 8 while productChosen (the look-up path) prices
// at 10 and also fills the cost.
void TestSaleBill::typedCodeAndLookUpDuringPromotion()
{
    setPromotion(true, Clock::today(), Clock::today().addDays(10));
    auto w = editor();
    typeLine(w.get(), 0, QStringLiteral("P001"), QStringLiteral("1"));
    QCOMPARE(Money::fromVariant(w->document().lineValue(0, QStringLiteral("UnitPric"))), Money(8));
    const int line = w->addLine();
    w->productChosen(line, QStringLiteral("P001"));
    QCOMPARE(Money::fromVariant(w->document().lineValue(line, QStringLiteral("UnitPric"))), Money(10));
    // Purchases into 主仓库: 4 × 6.5 + 6 × 7 over 10 pieces.
    QCOMPARE(Money::fromVariant(w->document().lineValue(line, QStringLiteral("CostPric"))), money("6.8"));
    // Another warehouse without purchases: cost 0.
    child<QComboBox>(w.get(), QStringLiteral("WareName"))->setCurrentIndex(1);
    const int other = w->addLine();
    w->productChosen(other, QStringLiteral("P001"));
    // With no purchases in the warehouse, the cost is zero, not the result of dividing by zero
    // pieces.
    QCOMPARE(Money::fromVariant(w->document().lineValue(other, QStringLiteral("CostPric"))), Money());
}

void TestSaleBill::lineChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("message");
    QTest::newRow("0.4 rounds to 0") << "P001" << "0.4" << QStringLiteral("数量不能为0!!");
    QTest::newRow("0.5 rounds to 0") << "P001" << "0.5" << QStringLiteral("数量不能为0!!");
    QTest::newRow("0.6 passes") << "P001" << "0.6" << QString();
    QTest::newRow("-3 passes") << "P001" << "-3" << QString();
    QTest::newRow("-0.5 rounds to 0") << "P001" << "-0.5" << QStringLiteral("数量不能为0!!");
    QTest::newRow("-0.6 passes") << "P001" << "-0.6" << QString();
    QTest::newRow("code in other case") << "p001" << "1" << QString();
    QTest::newRow("unknown") << "X9" << "1" << QStringLiteral("查无商品:X9!!!");
}

void TestSaleBill::lineChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, qty);
    QFETCH(QString, message);
    auto w = editor();
    chooseCustomer(w.get(), QStringLiteral("C001"));
    typeLine(w.get(), 0, code, qty);
    // A Yes is queued in case posting asks a question; a refused line never gets that far.
    m_prompter->answers.enqueue(Prompter::Yes);
    QCOMPARE(w->PostBill(), message.isEmpty());
    if (!message.isEmpty()) {
        QCOMPARE(m_prompter->texts(), QStringList{message});
        // A refused post raises exactly one message, leaves the bill Open and prepares no side
        // rows.
        QCOMPARE(w->state(), BillState::Open);
        QVERIFY(w->document().sideRows().isEmpty());
    }
}

// PostBill only prepares the ledger rows; nothing reaches PayMentDetail until SaveBill runs.
// Saving an already posted bill does not ask whether to post first. A credit sale writes one
// receivable row and no balance or receipt rows.
void TestSaleBill::creditSalePostsOneReceivable()
{
    auto w = editor();
    const QString id = w->document().billId();
    chooseCustomer(w.get(), QStringLiteral("C001"));
    child<QComboBox>(w.get(), QStringLiteral("Operater"))->setCurrentIndex(0);
    typeLine(w.get(), 0, QStringLiteral("P001"), QStringLiteral("3"));
    typeLine(w.get(), w->addLine(), QStringLiteral("P002"), QStringLiteral("2"));
    QVERIFY(w->PostBill());
    // Nothing before the save.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail")), 0);
    QVERIFY(w->SaveBill());
    QVERIFY(!m_prompter->texts().contains(QStringLiteral("此单暂未过帐,你要过帐保存吗?")));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayBalance")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMent")), 0);
    QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT RelaId, TotAmt, PayId, Retutag, PayDate FROM PayMentDetail "
                                               "WHERE BillId = ?"), {id});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString().trimmed(), QStringLiteral("C001"));
    // P002's two pieces add 10 to the 30 of P001, and 40 × 95 / 100 = 38.
    QCOMPARE(moneyOf(q.value(1)), money("38"));   // (30 + 10) × 95 %
    QVERIFY(q.value(2).toString().trimmed().isEmpty());
    QVERIFY(!flagOf(q.value(3)));
    // Both PayDate and ConfDate come from the pinned clock, not from the real time.
    QCOMPARE(dateTimeOf(q.value(4)), QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    QSqlQuery m = runSql(cnn(), QStringLiteral("SELECT ConfTag, ConfMan, ConfDate, CashTag, RetuTag, DisCount "
                                               "FROM SaleMaster WHERE SaleId = ?"), {id});
    QVERIFY(m.next());
    QVERIFY(flagOf(m.value(0)));
    // The confirming operator comes from Operater entry 0.
    QCOMPARE(m.value(1).toString().trimmed(), QStringLiteral("张三"));
    QCOMPARE(dateTimeOf(m.value(2)), QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    QVERIFY(!flagOf(m.value(3)));
    QVERIFY(!flagOf(m.value(4)));
    QCOMPARE(m.value(5).toInt(), 95);
}

// A return bill's id starts with TX. Its receivable row is negative and flagged as a return. Its
// single PayBalance row holds the undiscounted amount of 125, positive and tagged TX.
void TestSaleBill::returnPostsNegativeReceivableAndBalance()
{
    // 金额 125 at a rate of 80: 折后金额 100.
    auto w = editor(true);
    const QString id = w->document().billId();
    QVERIFY(id.startsWith(QStringLiteral("TX")));
    chooseCustomer(w.get(), QStringLiteral("C001"));
    typeLine(w.get(), 0, QStringLiteral("P001"), QStringLiteral("10"), QStringLiteral("12.5"));
    auto *disc = child<QLineEdit>(w.get(), QStringLiteral("DisCount"));
    disc->setText(QStringLiteral("80"));
    QVERIFY(w->checkDiscount());
    QCOMPARE(w->saleRules().sumAmt(w->document()), Money(125));
    QCOMPARE(w->saleRules().sumDiscAmt(w->document()), Money(100));
    // The bill is not posted yet, so SaveBill asks whether to post first, and the queued Yes makes
    // it post.
    m_prompter->answers.enqueue(Prompter::Yes);
    QVERIFY(w->SaveBill());
    QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT TotAmt, Retutag FROM PayMentDetail WHERE BillId = ?"), {id});
    QVERIFY(q.next());
    QCOMPARE(moneyOf(q.value(0)), Money(-100));
    QVERIFY(flagOf(q.value(1)));
    QVERIFY(!q.next());
    QSqlQuery b = runSql(cnn(), QStringLiteral("SELECT Amt, Tag, RelaId FROM PayBalance WHERE BillId = ?"), {id});
    QVERIFY(b.next());
    QCOMPARE(moneyOf(b.value(0)), Money(125));
    QCOMPARE(b.value(1).toString().trimmed(), QStringLiteral("TX"));
    QCOMPARE(b.value(2).toString().trimmed(), QStringLiteral("C001"));
    QVERIFY(!b.next());
    QVERIFY(flagOf(value(QStringLiteral("SELECT RetuTag FROM SaleMaster WHERE SaleId = ?"), {id})));
}

void TestSaleBill::cashSaleCreatesReceiptAndCannotBeReversed()
{
    // The rate of 90 is set before the line is typed, so the line already uses it: 5 × 10 = 50,
    // discounted to 45.
    auto w = editor(false, true);
    const QString id = w->document().billId();
    QCOMPARE(w->windowTitle(), QStringLiteral("现款销售单编辑"));
    chooseCustomer(w.get(), QStringLiteral("C001"));
    auto *disc = child<QLineEdit>(w.get(), QStringLiteral("DisCount"));
    disc->setText(QStringLiteral("90"));
    QVERIFY(w->checkDiscount());
    typeLine(w.get(), 0, QStringLiteral("P001"), QStringLiteral("5"));   // 金额 50, 折后金额 45
    m_prompter->answers.enqueue(Prompter::Yes);
    QVERIFY(w->SaveBill());

    // Saving a cash sale also writes one receipt row. Its number starts with a prefix built from
    // the pinned date, its edit number equals its own number, and it is confirmed for the
    // discounted 45.
    QSqlQuery r = runSql(cnn(), QStringLiteral("SELECT PayId, EditPayId, PayType, PayTag, Account, Amount, ConfTag, "
                                               "IOTag, ReLaId FROM PayMent"));
    QVERIFY(r.next());
    const QString payId = r.value(0).toString().trimmed();
    QVERIFY(payId.startsWith(QStringLiteral("YS240305")));
    QCOMPARE(r.value(1).toString().trimmed(), payId);
    QCOMPARE(r.value(2).toString().trimmed(), QStringLiteral("应收收款"));
    QCOMPARE(r.value(3).toString().trimmed(), QStringLiteral("11"));
    QCOMPARE(r.value(4).toString().trimmed(), QStringLiteral("现金帐目"));
    QCOMPARE(moneyOf(r.value(5)), Money(45));
    QVERIFY(flagOf(r.value(6)));
    QVERIFY(flagOf(r.value(7)));
    QCOMPARE(r.value(8).toString().trimmed(), QStringLiteral("C001"));
    QVERIFY(!r.next());
    // The PayMent number counter has advanced exactly once.
    QCOMPARE(counter(QStringLiteral("PayMent")), 1);
    // The bill's own receivable row and the receipt's row, both at the discounted 45.
    QSqlQuery rows = runSql(cnn(), QStringLiteral("SELECT PayId, TotAmt, PayAmt, RelaId FROM PayMentDetail "
                                                  "WHERE BillId = ? ORDER BY COALESCE(PayId, '')"), {id});
    QVERIFY(rows.next());
    QVERIFY(rows.value(0).toString().trimmed().isEmpty());
    QCOMPARE(moneyOf(rows.value(1)), Money(45));
    QCOMPARE(moneyOf(rows.value(2)), Money());   // nothing paid against the bill itself
    QCOMPARE(rows.value(3).toString().trimmed(), QStringLiteral("C001"));
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toString().trimmed(), payId);
    QCOMPARE(moneyOf(rows.value(1)), Money(45));
    QCOMPARE(moneyOf(rows.value(2)), Money(45));
    QCOMPARE(rows.value(3).toString().trimmed(), QStringLiteral("C001"));
    QVERIFY(!rows.next());
    QVERIFY(flagOf(value(QStringLiteral("SELECT CashTag FROM SaleMaster WHERE SaleId = ?"), {id})));

    // The next cash sale of the same editor gets the next receipt number.
    chooseCustomer(w.get(), QStringLiteral("C001"));
    typeLine(w.get(), 0, QStringLiteral("P002"), QStringLiteral("1"));
    m_prompter->answers.enqueue(Prompter::Yes);
    QVERIFY(w->SaveBill());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(DISTINCT PayId) FROM PayMent")), 2);

    // Reopening the stored cash sale in a fresh window and reversing it is refused with one
    // message. The bill stays Posted.
    std::unique_ptr<TFrmSaleEdit> x(new TFrmSaleEdit);
    x->setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(x->OpenBill(id));
    m_prompter->clear();
    QVERIFY(!x->ReverseBill());
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("业务已发生，不能再冲帐")});
    QCOMPARE(m_prompter->messages.first().caption, QStringLiteral("Zorvan软件提示"));
    QCOMPARE(x->state(), BillState::Posted);
}

// Posting a cash sale makes its receipt at once: reversing it in the same window, before the save,
// is refused like reversing a stored one, and the save still sends the receipt.
void TestSaleBill::cashSaleReversedBeforeSaveRefused()
{
    auto w = editor(false, true);
    const QString id = w->document().billId();
    chooseCustomer(w.get(), QStringLiteral("C001"));
    typeLine(w.get(), 0, QStringLiteral("P001"), QStringLiteral("3"));
    QVERIFY(w->PostBill());
    m_prompter->clear();
    QVERIFY(!w->ReverseBill());
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("业务已发生，不能再冲帐")});
    QCOMPARE(w->state(), BillState::Posted);
    QVERIFY(w->SaveBill());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMent")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE BillId = ?"), {id}), 2);
    // 3 × 10 = 30 at the customer's 95 gives 28.5, and that amount still goes into the receipt.
    QCOMPARE(moneyOf(value(QStringLiteral("SELECT Amount FROM PayMent"))), money("28.5"));   // 30 × 95 %
}

void TestSaleBill::partlyPaidSaleCannotBeReversed()
{
    auto w = editor();
    const QString id = w->document().billId();
    chooseCustomer(w.get(), QStringLiteral("C001"));
    typeLine(w.get(), 0, QStringLiteral("P001"), QStringLiteral("1"));
    m_prompter->answers.enqueue(Prompter::Yes);
    QVERIFY(w->SaveBill());
    // A receipt line paying 5 of the 9.5 is inserted directly, so the bill now has a payment
    // against it.
    runSql(cnn(), QStringLiteral("INSERT INTO PayMentDetail (PayId, BillId, RelaId, TotAmt, PayAmt) VALUES "
                                 "('YS1', ?, 'C001', 9.5, 5)"), {id});
    std::unique_ptr<TFrmSaleEdit> x(new TFrmSaleEdit);
    x->setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(x->OpenBill(id));
    QVERIFY(!x->ReverseBill());
    QCOMPARE(m_prompter->lastText(), QStringLiteral("业务已发生，不能再冲帐"));
    // The refusal prepares no side rows, and both ledger rows stay in the table.
    QVERIFY(x->document().sideRows().isEmpty());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE BillId = ?"), {id}), 2);
}

// After reversing, editing, posting, then reversing and posting again before the save, only one
// receivable row remains. Pending rows are replaced, not added up. The amount is 2 × 10 × 95 / 100
// = 19.
void TestSaleBill::reverseAndPostAgainLeavesOneRow()
{
    auto w = editor();
    const QString id = w->document().billId();
    chooseCustomer(w.get(), QStringLiteral("C001"));
    typeLine(w.get(), 0, QStringLiteral("P001"), QStringLiteral("1"));
    m_prompter->answers.enqueue(Prompter::Yes);
    QVERIFY(w->SaveBill());

    std::unique_ptr<TFrmSaleEdit> x(new TFrmSaleEdit);
    x->setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(x->OpenBill(id));
    QVERIFY(x->ReverseBill());
    typeLine(x.get(), 0, QStringLiteral("P001"), QStringLiteral("2"));
    QVERIFY(x->PostBill());
    // Reverse and post once more before saving: still one pending row.
    QVERIFY(x->ReverseBill());
    QVERIFY(x->PostBill());
    QVERIFY(x->SaveBill());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE BillId = ?"), {id}), 1);
    QCOMPARE(moneyOf(value(QStringLiteral("SELECT TotAmt FROM PayMentDetail WHERE BillId = ?"), {id})), Money(19));
}

void TestSaleBill::reversedReturnRemovesBalance()
{
    auto w = editor(true);
    const QString id = w->document().billId();
    chooseCustomer(w.get(), QStringLiteral("C001"));
    typeLine(w.get(), 0, QStringLiteral("P002"), QStringLiteral("2"));
    m_prompter->answers.enqueue(Prompter::Yes);
    QVERIFY(w->SaveBill());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayBalance WHERE BillId = ?"), {id}), 1);

    // The flag is set around construction so the reopening window is built as a return-bill
    // window, matching the bill it opens.
    session().IsReturnBill = true;
    std::unique_ptr<TFrmSaleEdit> x(new TFrmSaleEdit);
    session().IsReturnBill = false;
    x->setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(x->OpenBill(id));
    QVERIFY(x->ReverseBill());
    // The reversed bill is unposted, so saving asks whether to post; No saves it unposted. That
    // removes its balance row and its receivable row.
    m_prompter->answers.enqueue(Prompter::No);
    QVERIFY(x->SaveBill());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayBalance WHERE BillId = ?"), {id}), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE BillId = ?"), {id}), 0);
}

// The file opener is injected, so no real program is started. An opener that returns false
// produces the Excel message, yet the file is still written, which is why the path is removed
// afterwards.
void TestSaleBill::exportData()
{
    auto w = editor();
    chooseCustomer(w.get(), QStringLiteral("C001"));
    child<QComboBox>(w.get(), QStringLiteral("InvoType"))->setCurrentIndex(2);
    typeLine(w.get(), 0, QStringLiteral("P001"), QStringLiteral("3"));

    TFrmSaleEdit::setFileOpener([](const QUrl &) { return false; });
    QString path;
    QVERIFY(!w->exportData(&path));
    QCOMPARE(m_prompter->lastText(), QStringLiteral("Excel没有安装！"));
    QCOMPARE(m_prompter->messages.last().caption, QStringLiteral("提示信息"));
    QFile::remove(path);

    QUrl opened;
    TFrmSaleEdit::setFileOpener([&opened](const QUrl &u) { opened = u; return true; });
    QVERIFY(w->exportData(&path));
    // On success, the opener receives the exported file as a local-file URL.
    QCOMPARE(opened, QUrl::fromLocalFile(path));
    QCOMPARE(m_prompter->lastText(), QStringLiteral("数据导出成功!"));
    const auto sheet = ReadSpreadsheet(path);
    QVERIFY(sheet);
    QFile::remove(path);
    // Row 0 holds the seven column titles and row 1 the first line. Reading the sheet before
    // removing the file keeps its contents in memory.
    QVERIFY(sheet->rows.size() >= 2);
    const QStringList titles = {QStringLiteral("商品条码"), QStringLiteral("商品名称"), QStringLiteral("单位"),
                                QStringLiteral("数量"),     QStringLiteral("售价"),     QStringLiteral("特价"),
                                QStringLiteral("促价")};
    for (int c = 0; c < titles.size(); ++c) QCOMPARE(sheet->rows[0].value(c), titles[c]);
    // The barcode is written with an X prefix.
    QCOMPARE(sheet->rows[1].value(0), QStringLiteral("X6900001"));
    QCOMPARE(sheet->rows[1].value(1), QStringLiteral("钢笔"));
    // The price column holds the tax-inclusive 11.7 from invoice type 17, not the base price 10.
    QCOMPARE(Money::fromVariant(sheet->rows[1].value(4)), money("11.7"));
    QCOMPARE(Money::fromVariant(sheet->rows[1].value(5)), Money(9));
    QCOMPARE(Money::fromVariant(sheet->rows[1].value(6)), Money(8));
}

SD_TEST_MAIN(TestSaleBill)
#include "test_salebill.moc"
