#pragma once
// Label settings ("AppOpt.ini") and print options ("Option.ini"), read and written through QSettings ini files
// in the settings folder, with the same sections and keys.
#include <QString>
#include <QStringList>
#include <optional>

namespace LabelText {
inline const QString LoadFailed = QStringLiteral("读取打印设置数据时出错，请重新设置");
inline const QString Saved = QStringLiteral("保存成功!");
inline const QString ResetQuestion = QStringLiteral("你要恢复默认值吗？");
inline const QString ResetCaption = QStringLiteral("确认");
inline const QString ColumnsTooFew = QStringLiteral("分栏数至少为1，请重新设置。");
inline const QString PageTooNarrow = QStringLiteral("页宽小于一个标签的宽度（左边距加标签宽），请重新设置。");
}

namespace LabelKeys {
inline const QString SettingsFile = QStringLiteral("AppOpt.ini");
inline const QString Section = QStringLiteral("PrintBarCode");
inline const QString TitleSection = QStringLiteral("PrintBiaoqian");
inline const QString Title = QStringLiteral("taitou");
inline const QString OptionsFile = QStringLiteral("Option.ini");
inline const QString OptionsSection = QStringLiteral("PrintBarcode");
}

// Names of the symbologies in list order; index 0 (Interleaved 2 of 5) stands for unknown names.
const QStringList &symbologyNames();
int symbologyIndex(const QString &name);

// One key of the settings dialog: key, caption, unit caption and reset default, in loading order.
struct SettingKey {
    QString key;
    QString caption;
    QString unit;
    QString resetDefault;
};
const QList<SettingKey> &settingKeys();

// The settings as loaded (report pixels are 1/96 inch).
struct LabelSettings {
    int pageWidthMm = 0;
    int pageHeightMm = 0;
    int left = 0;        // px
    int top = 0;         // px
    int columns = 0;     // Lanshu
    int pitch = 0;       // LanJu, px
    int symbology = 0;   // index into symbologyNames()
    int barHeight = 0;   // px
    int ratio = 0;
    int zoom = 0;
    QString title;       // taitou
};

// Width of one label's name and price lines in px.
inline constexpr int LabelWidthPx = 100;

// value × factor rounded to a whole number, halves to even; nullopt when value is not a number.
std::optional<int> scaledRound(const QString &value, int factor);

// Folder of the two ini files (the settings folder).
QString labelFilesDir();

// Raw values of AppOpt.ini by key (taitou included), "" when missing.
QString storedValue(const QString &key);
void storeValue(const QString &key, const QString &value);

// Converts the stored values in key order into *s. Stops at the first value that is missing or not a number
// (or a column count below 1) and returns false; the values converted before it are kept.
bool loadSettings(LabelSettings *s);

// Checks typed values before they are saved: "" when acceptable, else the message.
QString checkTyped(const QString &pageWidthCm, const QString &leftMm, const QString &columns);

struct PrintOptions {
    bool price = false;        // Price
    bool memberPrice = false;  // Mebprice
    bool prodSpec = false;         // guige
    bool shopName = false;     // ShopName
};
PrintOptions loadOptions();
void saveOptions(const PrintOptions &o);
