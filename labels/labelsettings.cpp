/*
 * Reads and writes the label settings in AppOpt.ini and the print options in Option.ini through
 * QSettings, and turns typed decimal text into whole numbers with scaledRound. loadSettings and
 * checkTyped both go through scaledRound, so a value the dialog accepts is converted the same way
 * when it is loaded. settingKeys gives one order for three things: the rows of the setup dialog,
 * its reset defaults and the reading order of loadSettings. The title key goes through the same
 * storedValue and storeValue calls as the other keys, but keyPath files it under its own section.
 */
#include "labelsettings.h"
#include "appsettings.h"
#include "money.h"
#include <QDir>
#include <QFile>
#include <QSettings>
#include <functional>
#include <limits>

const QStringList &symbologyNames()
{
    // The position in this list is the symbology index kept in LabelSettings::symbology, so
    // reordering it changes which symbology every stored name maps to.
    static const QStringList names = {
        QStringLiteral("Code_2_5_interleaved"), QStringLiteral("Code_2_5_industrial"), QStringLiteral("Code_2_5_matrix"),
        QStringLiteral("Code39"),               QStringLiteral("Code39Extended"),      QStringLiteral("Code128A"),
        QStringLiteral("Code128B"),             QStringLiteral("Code128C"),            QStringLiteral("Code93"),
        QStringLiteral("Code93Extended"),       QStringLiteral("CodeMSI"),             QStringLiteral("CodePostNet"),
        QStringLiteral("CodeCodabar"),          QStringLiteral("CodeEAN8"),            QStringLiteral("CodeEAN13"),
        QStringLiteral("CodeUPC_A"),            QStringLiteral("CodeUPC_E0"),          QStringLiteral("CodeUPC_E1"),
        QStringLiteral("CodeUPC_Supp2"),        QStringLiteral("CodeUPC_Supp5"),       QStringLiteral("CodeEAN128A"),
        QStringLiteral("CodeEAN128B"),          QStringLiteral("CodeEAN128C")};
    return names;
}

int symbologyIndex(const QString &name)
{
    // The name is trimmed first, so " CodeEAN13 " finds index 14. A name not in the list falls
    // back to index 0.
    const int i = int(symbologyNames().indexOf(name.trimmed()));
    return i < 0 ? 0 : i;
}

const QList<SettingKey> &settingKeys()
{
    // The order matters beyond loading. The setup dialog places every key after BarcodeH in
    // BarcodeH's row, so BarcodeRatio and BarcodeZoon must stay after it and other keys before it.
    // The fourth field is what "恢复默认" writes into each box.
    static const QList<SettingKey> keys = {
        {QStringLiteral("PageW"), QStringLiteral("页宽："), QStringLiteral("cm"), QStringLiteral("9.5")},
        {QStringLiteral("PageH"), QStringLiteral("页高："), QStringLiteral("cm"), QStringLiteral("2")},
        {QStringLiteral("PageL"), QStringLiteral("左边距："), QStringLiteral("mm"), QStringLiteral("1")},
        {QStringLiteral("PageT"), QStringLiteral("上边距："), QStringLiteral("mm"), QStringLiteral("1")},
        {QStringLiteral("Lanshu"), QStringLiteral("分栏数："), QStringLiteral("ge"), QStringLiteral("3")},
        {QStringLiteral("LanJu"), QStringLiteral("栏距："), QStringLiteral("px"), QStringLiteral("12")},
        {QStringLiteral("BcType"), QStringLiteral("条码类型："), QString(), QStringLiteral("CodeEAN13")},
        {QStringLiteral("BarcodeH"), QStringLiteral("高/粗/放大："), QString(), QStringLiteral("4")},
        {QStringLiteral("BarcodeRatio"), QString(), QString(), QStringLiteral("2")},
        {QStringLiteral("BarcodeZoon"), QString(), QString(), QStringLiteral("1")},
    };
    return keys;
}

std::optional<int> scaledRound(const QString &value, int factor)
{
    // The value is parsed with four decimal places and divided back by 10000 below. For example,
    // "9.5" with factor 10 gives 95000 units, times 10 is 950000, divided by 10000 is 95.
    const auto units = fixedpoint::parse(value.trimmed(), 4);
    if (!units) return std::nullopt;
    std::int64_t q = 0;
    try {
        // The product is formed in 128 bits so that a large parsed value times factor cannot
        // overflow before the division. An exception from roundDiv becomes nullopt.
        q = fixedpoint::roundDiv(static_cast<__int128>(*units) * factor, 10000);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    // A result outside the int range is treated like text that is not a number.
    if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min()) return std::nullopt;
    return int(q);
}

QString labelFilesDir() { return configDir(); }

namespace {
QString settingsPath(const QString &file) { return QDir(labelFilesDir()).filePath(file); }

QString keyPath(const QString &key)
{
    // Only the title key lives in the PrintBiaoqian section; every other key goes to PrintBarCode.
    const QString &section = key == LabelKeys::Title ? LabelKeys::TitleSection : LabelKeys::Section;
    return section + u'/' + key;
}

std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    // Uses toInt, so decimal text such as "3.0" or "3.5" is rejected here, unlike in scaledRound.
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}
}

QString storedValue(const QString &key)
{
    const QString path = settingsPath(LabelKeys::SettingsFile);
    // Returns "" without touching the folder when the file is missing.
    if (!QFile::exists(path)) return {};
    QSettings ini(path, QSettings::IniFormat);
    return ini.value(keyPath(key)).toString();
}

void storeValue(const QString &key, const QString &value)
{
    // Creates the settings folder first, so that QSettings has somewhere to write the file.
    QDir().mkpath(labelFilesDir());
    QSettings ini(settingsPath(LabelKeys::SettingsFile), QSettings::IniFormat);
    ini.setValue(keyPath(key), value);
}

bool loadSettings(LabelSettings *s)
{
    if (!QFile::exists(settingsPath(LabelKeys::SettingsFile))) return false;
    QSettings ini(settingsPath(LabelKeys::SettingsFile), QSettings::IniFormat);
    auto raw = [&](const QString &key) { return ini.value(keyPath(key)).toString().trimmed(); };
    // Each step converts one key; the first failing one ends the load.
    const QList<std::function<bool()>> steps = {
        [&] { auto v = scaledRound(raw(QStringLiteral("PageW")), 10); if (v) s->pageWidthMm = *v; return v.has_value(); },
        [&] { auto v = scaledRound(raw(QStringLiteral("PageH")), 10); if (v) s->pageHeightMm = *v; return v.has_value(); },
        [&] { auto v = scaledRound(raw(QStringLiteral("PageL")), 10); if (v) s->left = *v; return v.has_value(); },
        [&] { auto v = scaledRound(raw(QStringLiteral("PageT")), 10); if (v) s->top = *v; return v.has_value(); },
        [&] {
            auto v = wholeNumber(raw(QStringLiteral("Lanshu")));
            // A column count must be a whole number of at least 1. "0", "-2" and "3.5" all stop
            // the load here, leaving the earlier fields already set.
            if (!v || *v < 1) return false;
            s->columns = *v;
            return true;
        },
        [&] { auto v = scaledRound(raw(QStringLiteral("LanJu")), 10); if (v) s->pitch = *v; return v.has_value(); },
        [&] { s->symbology = symbologyIndex(raw(QStringLiteral("BcType"))); return true; },
        [&] { auto v = scaledRound(raw(QStringLiteral("BarcodeH")), 10); if (v) s->barHeight = *v; return v.has_value(); },
        [&] {
            const QString t = raw(QStringLiteral("BarcodeRatio"));
            // An empty BarcodeRatio becomes 2 and an empty BarcodeZoon becomes 1. Text that is
            // present but not a number still fails the load.
            auto v = t.isEmpty() ? std::optional<int>(2) : scaledRound(t, 1);
            if (v) s->ratio = *v;
            return v.has_value();
        },
        [&] {
            const QString t = raw(QStringLiteral("BarcodeZoon"));
            auto v = t.isEmpty() ? std::optional<int>(1) : scaledRound(t, 1);
            if (v) s->zoom = *v;
            return v.has_value();
        },
    };
    for (const auto &step : steps)
        if (!step()) return false;
    // The title is read only when every step succeeded. A missing title gives "".
    s->title = ini.value(keyPath(LabelKeys::Title)).toString();
    return true;
}

QString checkTyped(const QString &pageWidthCm, const QString &leftMm, const QString &columns)
{
    // The column check applies only when the text is a whole number below 1. Non-numeric text
    // passes this check and fails later in loadSettings.
    if (const auto n = wholeNumber(columns); n && *n < 1) return LabelText::ColumnsTooFew;
    const auto widthMm = scaledRound(pageWidthCm, 10);
    const auto left = scaledRound(leftMm, 10);
    // The left value plus the label width is converted from px to mm at 25.4/96 and compared with
    // the page width. With the defaults, PageW "9.5" gives 95 and PageL "1" gives 10; then (10 +
    // 100) × 25.4 / 96 ≈ 29.1, which is not over 95, so the values are accepted. When either value
    // is not a number, this check is skipped.
    if (widthMm && left && (*left + LabelWidthPx) * 25.4 / 96.0 > *widthMm) return LabelText::PageTooNarrow;
    return {};
}

PrintOptions loadOptions()
{
    const QString path = settingsPath(LabelKeys::OptionsFile);
    PrintOptions o;
    // A missing Option.ini leaves all four flags false.
    if (!QFile::exists(path)) return o;
    QSettings ini(path, QSettings::IniFormat);
    const QString s = LabelKeys::OptionsSection + u'/';
    o.price = ini.value(s + QStringLiteral("Price"), false).toBool();
    o.memberPrice = ini.value(s + QStringLiteral("Mebprice"), false).toBool();
    o.prodSpec = ini.value(s + QStringLiteral("guige"), false).toBool();
    o.shopName = ini.value(s + QStringLiteral("ShopName"), false).toBool();
    return o;
}

void saveOptions(const PrintOptions &o)
{
    QDir().mkpath(labelFilesDir());
    QSettings ini(settingsPath(LabelKeys::OptionsFile), QSettings::IniFormat);
    const QString s = LabelKeys::OptionsSection + u'/';
    ini.setValue(s + QStringLiteral("Price"), o.price);
    ini.setValue(s + QStringLiteral("Mebprice"), o.memberPrice);
    ini.setValue(s + QStringLiteral("guige"), o.prodSpec);
    ini.setValue(s + QStringLiteral("ShopName"), o.shopName);
}
