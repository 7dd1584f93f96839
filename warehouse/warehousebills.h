#pragma once
// Rules of the warehouse bills (transfer, other stock-in/out, stock check, material requisition and return,
// product into warehouse, assembly and disassembly): descriptors, header checks, line values, the shortage
// check of issuing bills and the book quantities of a stock check. No widgets.
#include "billdescriptor.h"
#include "money.h"
#include <QHash>
#include <QSqlDatabase>
#include <optional>

namespace WarehouseBills {

enum class Kind { Transfer, OtherStock, StockCheck, TakeOut, StockIn, Assembly, Disassembly };

// Line fields shown but not stored.
inline const QString Amt = QStringLiteral("Amt");
inline const QString PricStoc = QStringLiteral("PricStoc");
// Stock check line columns.
inline const QString ComputerStore = QStringLiteral("ComputerStore");
inline const QString NowStrore = QStringLiteral("NowStrore");
// Kit columns of assembly and disassembly masters.
inline const QString KitColumn = QStringLiteral("ProdId");
inline const QString KitQuantity = QStringLiteral("Quantity");

BillDescriptor descriptor(Kind kind);
// Whether a kind stores the unit price of its lines (else the product's PricStoc is shown).
bool storesPrice(Kind kind);
// Other stock-out, material return: from the stored flag, else the mode the bill was created in.
bool isReturnVariant(const BillDocument &doc, Kind kind);
// Whether lines are compared with stock before they are stored: requisitions and other stock-out bills.
bool issuesGoods(Kind kind, bool isReturnBill);

// "12.5", "3", "-0.25": a quantity in its shortest decimal form.
QString shortest(Quantity q);

class Rules : public BillRules {
public:
    explicit Rules(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }

    void initMaster(BillDocument &doc) override;
    QString checkHeader(const BillDocument &doc, QString *column) override;
    QVariant calculated(const BillDocument &doc, int line, const QString &field) const override;

private:
    Kind m_kind;
    mutable QHash<QString, Money> m_pricStoc;   // by product code
};

// ShortageCheck: the stock question of an issuing line, or nullopt when the quantity does not exceed the stock
// of the product in the warehouse (equal passes). `prodId` is resolved from `code` first (kept when unknown).
struct Shortage {
    QString prodId;
    QString name;
    Quantity stock;
    Quantity quantity;
    // "货品:…库存量不足!" with the stock, the quantity and "你确认要继续吗?", lines joined by CR.
    QString question() const;
};
std::optional<Shortage> shortageCheck(const QSqlDatabase &db, const QString &code, QString prodId, Quantity quantity,
                                      const QString &wareName);

// Stock check: the difference counted − book, and the book quantity of a product in a warehouse now.
Quantity difference(Quantity counted, Quantity book);
Quantity bookQuantity(const QSqlDatabase &db, const QString &prodId, const QString &wareName);
// Quantity := NowStrore − ComputerStore on every line.
void recountDifferences(BillDocument &doc);

// Lines whose book quantity no longer matches the stock (goods moved since the product was entered).
// The bill's own stored, posted effect is left out of "now".
struct StaleLine {
    int line = -1;
    QString code;
    Quantity entered;
    Quantity now;
};
QList<StaleLine> staleBookQuantities(const QSqlDatabase &db, const BillDocument &doc);
QString staleQuestion(const QList<StaleLine> &lines);

}
