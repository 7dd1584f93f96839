/*
 * Checks PinyinInitials, which turns text into the first pinyin letter of each hanzi, keeps
 * printable ASCII and drops whatever has no letter. Each _data slot adds named rows of input and
 * expected output, and the slot of the same name fetches one row and compares, so QTest runs it
 * once per row. The last slot walks every two-byte code in the GB2312 hanzi rows through iconv and
 * demands exactly one lowercase letter for each. QTEST_APPLESS_MAIN runs the tests without an
 * application object.
 */
#include "pinyin/pinyin.h"

#include <QTest>

#include <iconv.h>

using namespace Qt::StringLiterals;

class TestPinyin : public QObject {
  Q_OBJECT

 private slots:
  void initials_data();
  void initials();
  void level1Boundaries_data();
  void level1Boundaries();
  void everyGb2312HanziGivesOneInitial();
};

void TestPinyin::initials_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");

  // Product names.
  QTest::newRow("plain hanzi") << u"长袖衬衫"_s << u"cxcs"_s;
  // Full-width Ｔ and （） fold to their ASCII forms and keep their case, while the hanzi give q, m,
  // x and b.
  QTest::newRow("full-width letter and parentheses") << u"全棉Ｔ恤（白）"_s << u"qmTx(b)"_s;
  QTest::newRow("trailing ascii units") << u"不锈钢保温杯500ml"_s << u"bxgbwb500ml"_s;
  QTest::newRow("ascii case and punctuation kept") << u"Type-C数据线 (1m)"_s << u"Type-Csjx (1m)"_s;
  QTest::newRow("full-width digits") << u"５００ｍｌ装"_s << u"500mlz"_s;
  QTest::newRow("ideographic space") << u"红色　大号"_s << u"hs dh"_s;

  // Level 1 polyphones follow their GB2312 position, not the Unihan reading
  // (长 zhǎng, 曾 céng, 厦 shà there).
  QTest::newRow("level 1 polyphones") << u"长曾厦"_s << u"czx"_s;
  // Outside level 1: first Unihan reading, tone marks removed.
  QTest::newRow("level 2") << u"鑫亘"_s << u"xg"_s;
  // 長 lies outside GB2312, so it takes its first Unihan reading and gives z, while 长 in the level
  // 1 row gives c.
  QTest::newRow("traditional") << u"長袖襯衫"_s << u"zxcs"_s;
  QTest::newRow("extension A") << u"䶵"_s << u"c"_s;
  // Each of U+20000 and U+25039 takes two UTF-16 units; each pair must be read as one code point
  // and give one letter, so the result is h, a, j.
  QTest::newRow("extension B surrogate pairs")
      << u"\U00020000a\U00025039"_s << u"haj"_s;

  // Characters that give nothing.
  QTest::newRow("cjk punctuation") << u"红、黄。"_s << u"hh"_s;
  // None of these symbols gives a letter; the null expected QString compares equal to an empty
  // result.
  QTest::newRow("symbols") << u"★©€℃々"_s << QString();
  QTest::newRow("hanzi without reading") << u"兙x"_s << u"x"_s;
  // U+9FA5 ends the readable run of the main block; U+9FA6 has no reading.
  QTest::newRow("just past a run of readings") << u"\u9FA5\u9FA6"_s << u"y"_s;
  // Tab, CR, LF and DEL are all dropped.
  QTest::newRow("control characters") << u"a\tb\r\n\x7f"_s << u"ab"_s;
  // é is dropped, not folded to e.
  QTest::newRow("non-ascii latin") << u"Café"_s << u"Caf"_s;
  // A high surrogate with nothing after it and a low surrogate with nothing before it are both
  // dropped without taking the a with them.
  QTest::newRow("lone surrogates") << QString(QChar(0xD840)) + u"a"_s + QChar(0xDC00)
                                   << u"a"_s;
  QTest::newRow("empty") << QString() << QString();

  // ascii holds the 95 codes 0x20 to 0x7E; fullWidth holds the 94 codes U+FF01 to U+FF5E, which
  // begin at the counterpart of '!', so their expected output is ascii without its leading space.
  QString ascii, fullWidth;
  for (char16_t c = 0x20; c <= 0x7E; ++c) ascii.append(QChar(c));
  for (char16_t c = 0xFF01; c <= 0xFF5E; ++c) fullWidth.append(QChar(c));
  QTest::newRow("all printable ascii") << ascii << ascii;
  QTest::newRow("all full-width ascii") << fullWidth << ascii.mid(1);
}

void TestPinyin::initials() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(PinyinInitials(text), expected);
}

// Characters on each side of every initial's first GB2312 code.
void TestPinyin::level1Boundaries_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  // B0A1 is the first level 1 code.
  QTest::newRow("first B0A1") << u"啊"_s << u"a"_s;
  // Each pair is the last hanzi of one initial's run and the first of the next, e.g. 澳 and 芭 for a
  // and b; each row is named after its two initials.
  const struct {
    const char16_t *chars;
    const char16_t *initials;
  } pairs[] = {
      {u"澳芭", u"ab"}, {u"怖擦", u"bc"}, {u"错搭", u"cd"}, {u"堕蛾", u"de"}, {u"贰发", u"ef"},
      {u"咐噶", u"fg"}, {u"过哈", u"gh"}, {u"祸击", u"hj"}, {u"骏喀", u"jk"}, {u"阔垃", u"kl"},
      {u"络妈", u"lm"}, {u"穆拿", u"mn"}, {u"诺哦", u"no"}, {u"沤啪", u"op"}, {u"瀑期", u"pq"},
      {u"群然", u"qr"}, {u"弱撒", u"rs"}, {u"所塌", u"st"}, {u"唾挖", u"tw"}, {u"误昔", u"wx"},
      {u"迅压", u"xy"}, {u"孕匝", u"yz"},
  };
  for (const auto &p : pairs)
    QTest::newRow(qPrintable(QString::fromUtf16(p.initials))) << QString::fromUtf16(p.chars)
                                                              << QString::fromUtf16(p.initials);
  // 座 ends level 1; 亍 starts level 2 and reads chù.
  QTest::newRow("last D7F9, then level 2") << u"座亍"_s << u"zc"_s;
}

void TestPinyin::level1Boundaries() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(PinyinInitials(text), expected);
}

// Both GB2312 levels, decoded with the C library's converter.
void TestPinyin::everyGb2312HanziGivesOneInitial() {
  // Skips instead of failing when the C library has no GB2312 converter.
  iconv_t cd = iconv_open("UTF-16LE", "GB2312");
  if (cd == iconv_t(-1)) QSKIP("GB2312 converter not available");
  // Closes the converter on every return, QFAIL included.
  const auto closer = qScopeGuard([cd] { iconv_close(cd); });
  int decoded = 0;
  // Lead bytes B0 to F7 and trail bytes A1 to FE give 72 × 94 = 6768 cells; cells the converter
  // rejects are skipped and not counted.
  for (int hi = 0xB0; hi <= 0xF7; ++hi) {
    for (int lo = 0xA1; lo <= 0xFE; ++lo) {
      char in[2] = {char(hi), char(lo)};
      // One hanzi decodes to a single UTF-16 unit, so only out[0] is read.
      char16_t out[2] = {};
      char *inPtr = in;
      char *outPtr = reinterpret_cast<char *>(out);
      size_t inLeft = sizeof in, outLeft = sizeof out;
      // Resets the conversion state so a failed call on the previous pair cannot affect this one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1)) continue;
      ++decoded;
      const QString hanzi = QString::fromUtf16(out, 1);
      const QString initial = PinyinInitials(hanzi);
      // Fails on an empty, longer or non-lowercase result; the message shows the hanzi, its code
      // in hex such as b0a1, and what came back.
      if (initial.size() != 1 || initial[0] < u'a' || initial[0] > u'z')
        QFAIL(qPrintable(QStringLiteral("%1 (GB2312 %2) gives \"%3\"")
                             .arg(hanzi, QString::number(hi << 8 | lo, 16), initial)));
    }
  }
  // Guards against a converter that decodes too few codes for the loop to prove anything.
  QVERIFY2(decoded > 6000, "too few GB2312 hanzi decoded");
}

QTEST_APPLESS_MAIN(TestPinyin)
#include "tst_pinyin.moc"
