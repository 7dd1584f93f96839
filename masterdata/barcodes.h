#pragma once
// Structured barcode numbers: product classes (ProdCate), the values each attribute may take
// (ProdKind_D) and the barcode built from them: two class digits, one zero-padded code per
// attribute of the class, and a four-digit serial. No widgets here.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace BarcodeRules {

namespace Text {
inline const QString Caption = QStringLiteral("Zorvan软件提示");
inline const QString Duplicate = QStringLiteral("条码重复!!!请修改后再录入!!");
inline const QString DeleteQuestion = QStringLiteral("您确认要删除吗?");
inline const QString CodeTooWide = QStringLiteral("属性内容的编码超出了条码中该属性的位数,请检查商品属性设置.");
}

inline constexpr int SlotCount = 5;      // attribute slots F1..F5
inline constexpr int SerialDigits = 4;

struct ProductClass {
    int cateId = 0;
    QString name;
};
// Class list: distinct class names by CateId.
QList<ProductClass> classes();

struct Attribute {
    int cateId = 0;
    QString property;
    QString fieldName; // "F1".."F5"
    int width = 0;
};
// Attributes of a class by name, in slot order.
QList<Attribute> attributesOf(const QString &className);
// Attribute layout of a class number, in slot order, at most five.
QList<Attribute> layoutOf(int cateId);

// Slot index 0..4 of "F1".."F5" (case and blanks ignored); -1 for anything else.
int slotIndex(const QString &fieldName);

// Values of one attribute, in the order the database keeps them (a value's code is its position + 1).
QStringList valuesOf(int cateId, const QString &fieldName);
// Appends a value (trimmed); false on a database error or an empty text.
bool addValue(int cateId, const QString &fieldName, const QString &content);
// Deletes the value at 0-based position when it still holds content; false when nothing was deleted.
bool removeValue(int cateId, const QString &fieldName, int position, const QString &content);

// The values of every slot of a class, read by class name, and the class's CateId (0 when it has none).
struct ClassValues {
    int cateId = 0;
    std::array<QStringList, SlotCount> perSlot;
};
ClassValues classValues(const QString &className);

// Labels of the five lists for a class number; an empty label hides its list. Classes outside the
// fixed table are labelled with their attribute names.
QStringList labelsFor(int cateId, const QList<Attribute> &layout = {});

// Chosen value per slot: 1-based position in that slot's list, 0 when none is chosen.
using Choices = std::array<int, SlotCount>;

// Class digits: position in the class list + 1, two digits.
QString classDigits(int classIndex);
// Code of a value position zero-padded to width; nullopt when it needs more digits than width.
std::optional<QString> codeDigits(int position, int width);
// Search prefix: class digits and the codes of the chosen attributes only.
std::optional<QString> searchPrefix(int classIndex, const QList<Attribute> &layout, const Choices &choices);
// Full prefix: class digits and every attribute's code, zeros when none is chosen.
std::optional<QString> fullPrefix(int classIndex, const QList<Attribute> &layout, const Choices &choices);
// Serial following a largest existing barcode (its last four digits + 1, rolling over 9999 to 0000);
// "0001" when there is none.
QString serialAfter(const QString &largestBarcode);
// Next serial under prefix from the products' barcodes.
QString nextSerial(const QString &prefix);
// Full prefix followed by the next serial; nullopt when a code does not fit its width.
std::optional<QString> propose(int classIndex, const QList<Attribute> &layout, const Choices &choices);

// Whether a product already has this barcode (trimmed; case and trailing blanks ignored).
bool exists(const QString &barcode);

struct MatchingProduct {
    QString prodId;
    QString barcode;
    QString name;
    QString features;
};
// Products whose barcode starts with prefix, by barcode.
QList<MatchingProduct> productsUnder(const QString &prefix);

} // namespace BarcodeRules
