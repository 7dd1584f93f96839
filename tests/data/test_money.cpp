/*
 * Checks the fixed-point Money and Quantity types: parsing text, printing at full precision and at
 * a chosen number of decimals, products rounded half to even, quantity-price arithmetic,
 * conversion from doubles and variants, overflow surfacing as FixedOverflow, and digit grouping.
 * Money prints four decimals and Quantity two. Most slots are data-driven, so a _data table fills
 * rows that the matching slot fetches one at a time. The direct double conversion is compared with
 * a route through decimal text over many random values, and the random seed is printed with each
 * mismatch so that a failing run can be repeated.
 */
#include "money.h"
#include "testmain.h"
#include <QRandomGenerator>
#include <QTest>
#include <cmath>

namespace test_money {

class TestMoney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseAndFormat_data()
    {
        // Each row gives the input text, whether parsing must succeed, the full four-decimal text,
        // and the text formatted to two decimals; the last two are read only when parsing
        // succeeds.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("exact");
        QTest::addColumn<QString>("two");
        QTest::newRow("integer") << "35" << true << "35.0000" << "35.00";
        QTest::newRow("fraction") << "28.5" << true << "28.5000" << "28.50";
        // -0.0049 keeps its sign at full precision, but at two decimals it rounds to zero and
        // prints with no minus sign.
        QTest::newRow("negative rounds to zero") << "-0.0049" << true << "-0.0049" << "0.00";
        // Shown with two decimals a half rounds away from zero, whatever the digit before it.
        QTest::newRow("shown half up, even before") << "16.6250" << true << "16.6250" << "16.63";
        QTest::newRow("shown half up, odd before") << "0.0150" << true << "0.0150" << "0.02";
        QTest::newRow("shown negative half") << "-0.0050" << true << "-0.0050" << "-0.01";
        // Comma separators are accepted on input and are not kept in the stored value.
        QTest::newRow("grouped") << "1,234.56" << true << "1234.5600" << "1234.56";
        // Parsing keeps four decimals and rounds a fifth digit of exactly half to even, unlike
        // display: 0.00005 lies midway between 0.0000 and 0.0001 and goes to the even 0.0000,
        // while 0.00015 goes to 0.0002.
        QTest::newRow("half even down") << "0.00005" << true << "0.0000" << "0.00";
        QTest::newRow("half even up") << "0.00015" << true << "0.0002" << "0.00";
        // Rows that must fail: whitespace only, trailing letters, a second decimal point, and a
        // number too large for the stored units.
        QTest::newRow("blank") << "  " << false << "" << "";
        QTest::newRow("letters") << "12a" << false << "" << "";
        QTest::newRow("two dots") << "1.2.3" << false << "" << "";
        QTest::newRow("too large") << "99999999999999999999" << false << "" << "";
    }
    void parseAndFormat()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        auto m = Money::parse(text);
        QCOMPARE(m.has_value(), ok);
        // Failing rows stop here, so their empty exact and two columns are never compared.
        if (!ok) return;
        QFETCH(QString, exact);
        QFETCH(QString, two);
        QCOMPARE(m->toString(), exact);
        QCOMPARE(m->format(2), two);
    }

    void products_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("product");
        // A product of two Money values is rounded back to four decimals.
        QTest::newRow("plain") << "10" << "3" << "30.0000";
        QTest::newRow("tax 17%") << "30" << "0.17" << "5.1000";
        // 0.0001 × 0.5 = 0.00005, midway between 0.0000 and 0.0001, goes to the even 0.0000;
        // 0.0003 × 0.5 = 0.00015 goes to 0.0002.
        QTest::newRow("half to even, down") << "0.0001" << "0.5" << "0.0000";
        QTest::newRow("half to even, up") << "0.0003" << "0.5" << "0.0002";
        // -0.00005 also goes to the even neighbour and prints as zero without a sign.
        QTest::newRow("negative half") << "-0.0001" << "0.5" << "0.0000";
        // -2.5 × 1.1 = -2.75, exact at four decimals.
        QTest::newRow("negative") << "-2.5" << "1.1" << "-2.7500";
    }
    void products()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, product);
        // Every input in this table parses, so the optionals are dereferenced without a check.
        QCOMPARE((*Money::parse(a) * *Money::parse(b)).toString(), product);
    }

    void quantityTimesPrice()
    {
        const Quantity q = *Quantity::parse("2.5");
        const Money p = *Money::parse("12.8");
        // 2.5 × 12.8 = 32; a Quantity times Money gives Money, printed with four decimals.
        QCOMPARE((q * p).toString(), QStringLiteral("32.0000"));
        // Converting to Quantity keeps two decimals: 0.125 is midway between 0.12 and 0.13 and
        // goes to the even 0.12.
        QCOMPARE(toQuantity(*Money::parse("0.125")).toString(), QStringLiteral("0.12"));
        // 10 / 3 = 3.3333… kept at four decimals; divide returns an optional.
        QCOMPARE(divide(*Money::parse("10"), *Quantity::parse("3"))->toString(), QStringLiteral("3.3333"));
        // Dividing by a default-constructed Quantity gives an empty optional rather than a value.
        QVERIFY(!divide(Money(1), Quantity()).has_value());
    }

    void fromDoubleIsExactAtScale()
    {
        // Values handed back by SQLite as doubles come back exact at the column's decimals.
        QCOMPARE(Money::fromDouble(0.1 + 0.2).toString(), QStringLiteral("0.3000"));
        // A string variant is read as decimal text, an invalid QVariant reads as zero, and an
        // integer variant becomes a Quantity with two decimals.
        QCOMPARE(Money::fromVariant(QVariant(QStringLiteral("28.5000"))).toString(), QStringLiteral("28.5000"));
        QCOMPARE(Money::fromVariant(QVariant()).toString(), QStringLiteral("0.0000"));
        QCOMPARE(Quantity::fromVariant(QVariant(24)).toString(), QStringLiteral("24.00"));
    }

    // The direct conversion of a double gives what its decimal text gives, over stored values and their noise,
    // exact and near halves at every scale, negatives, and magnitudes up to where the text route takes over.
    void fromDoubleMatchesText_data()
    {
        // Each row is the number of decimals to convert at: 2 as for Quantity, 4 as for Money, and
        // 0 for whole numbers.
        QTest::addColumn<int>("scale");
        QTest::newRow("quantity") << 2;
        QTest::newRow("money") << 4;
        QTest::newRow("whole") << 0;
    }
    void fromDoubleMatchesText()
    {
        QFETCH(int, scale);
        // A new seed each run; it is printed with every reported mismatch so that the same values
        // can be generated again.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator rnd(seed);
        double unit = 1;
        // unit is one step at this scale, e.g. 0.0001 at scale 4, built by repeated division.
        for (int i = 0; i < scale; ++i) unit /= 10;
        // Fixed edge cases: both signed zeros, exact halves of a unit on both sides of zero, 0.1 +
        // 0.2, a value far below any unit, 2^50 units, 9e18 units near the 64-bit limit, and the
        // binary fraction 1/512.
        QList<double> values = {0.0, -0.0, 0.5 * unit, -0.5 * unit, 1.5 * unit, -2.5 * unit, 0.1 + 0.2, 1e-300,
                                std::ldexp(1.0, 50) * unit, -std::ldexp(1.0, 50) * unit, 9e18 * unit, 1.0 / 512};
        // noisy adds the doubles one step above and one step below v, so the values around a
        // stored value or a half are covered as well.
        const auto noisy = [](double v) {
            return QList<double>{v, std::nextafter(v, HUGE_VAL), std::nextafter(v, -HUGE_VAL)};
        };
        for (int i = 0; i < 20000; ++i) {
            // A whole number of units, spread evenly over -1e9 to 1e9.
            const qint64 units = qint64(rnd.generate64() % 2000000001ull) - 1000000000;
            // A whole number below 2^53 with a random sign, so it is exact as a double before it
            // is scaled.
            const double big = double(qint64(rnd.generate64() % (1ull << 53))) * (rnd.bounded(2) ? 1 : -1);
            // Stored values, halves between units, a twentieth of a unit either side of a half (the edge of the
            // spare digits), and arbitrary doubles.
            values << noisy(double(units) * unit) << noisy((double(units) + 0.5) * unit)
                   << noisy((double(units) + 0.49995) * unit) << noisy((double(units) + 0.50005) * unit)
                   << noisy(big * unit) << (rnd.generateDouble() - 0.5) * std::ldexp(1.0, rnd.bounded(80) - 20);
        }
        int mismatches = 0;
        for (double v : std::as_const(values)) {
            std::optional<qint64> text, direct;
            // An overflow on either route leaves that optional empty, so the two routes must agree
            // on overflowing as well as on values.
            try { text = fixedpoint::fromDoubleViaText(v, scale); } catch (const FixedOverflow &) {}
            try { direct = fixedpoint::fromDouble(v, scale); } catch (const FixedOverflow &) {}
            // Every mismatch is counted, but only the first five are printed.
            if (text != direct && mismatches++ < 5)
                qWarning("seed %u: %.17g at scale %d: text %lld, direct %lld", seed, v, scale,
                         text ? *text : -1LL, direct ? *direct : -1LL);
        }
        QCOMPARE(mismatches, 0);
        QCOMPARE(fixedpoint::fromDouble(2.5, 0), 2);    // halves to even
        QCOMPARE(fixedpoint::fromDouble(-3.5, 0), -4);
        QCOMPARE(fixedpoint::fromDouble(-0.305, 2), -30);   // "-0.30500000": a half, to even
    }

    void overflowIsAnError()
    {
        // Starts one unit below the largest 64-bit unit count, so a small addition or a doubling
        // leaves the range.
        const Money big = Money::fromUnits(INT64_MAX - 1);
        QVERIFY_THROWS_EXCEPTION(FixedOverflow, big + Money(1));
        QVERIFY_THROWS_EXCEPTION(FixedOverflow, big * Money(2));
    }

    void grouping()
    {
        // 1234567.891 shows as .89 at two decimals with commas between thousands; a minus sign
        // stays before the grouped digits.
        QCOMPARE(Money::parse("1234567.891")->format(2, true), QStringLiteral("1,234,567.89"));
        QCOMPARE(Money::parse("-1234.5")->format(2, true), QStringLiteral("-1,234.50"));
    }
};

SD_TEST_GUILESS_MAIN(TestMoney)
} // namespace test_money
#include "test_money.moc"
