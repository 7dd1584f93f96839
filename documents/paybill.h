#pragma once
// Rules of the receipt (收款单) and payment (付款单) bills: type and tag, the party's open bills as
// allocation lines, 已结算/未结算 amounts, the totals strip, the five save checks in their order, the
// allocation cap, and the PayBalance row of posting and reversal.
#include "billdescriptor.h"
#include "money.h"
#include <QHash>

namespace PayBill {

// Line fields.
inline const QString BillId = QStringLiteral("BillId");
inline const QString PayDate = QStringLiteral("PayDate");
inline const QString TotAmt = QStringLiteral("TotAmt");
inline const QString YAmt = QStringLiteral("YAmt");     // 已结算金额
inline const QString NAmt = QStringLiteral("NAmt");     // 未结算金额
inline const QString PayAmt = QStringLiteral("PayAmt"); // 本次结算
inline const QString BPay = QStringLiteral("bPay");     // 结算否
// Master fields.
inline const QString Amount = QStringLiteral("Amount");
inline const QString PayType = QStringLiteral("PayType");
inline const QString PayTag = QStringLiteral("PayTag");
inline const QString ReLaId = QStringLiteral("ReLaId");
inline const QString NoBaAmt = QStringLiteral("NoBaAmt");
inline const QString TotBaAmt = QStringLiteral("TotBaAmt");
inline const QString SuBaAmt = QStringLiteral("SuBaAmt");
inline const QString BalaTag = QStringLiteral("BalaTag");

// Messages.
inline const QString AmountZero = QStringLiteral("收款金额不能为零!");
inline const QString AmountAboveAllocated = QStringLiteral("收款金额大于未结算金额!");
inline const QString NothingAllocated =
    QStringLiteral("收款金额没有任何收款单据,如果本次收款为预收款,请选择预收收款类型!!");
inline const QString AmountBelowAllocated = QStringLiteral("本次收款金额大于可用金额!请重分配可用金额");
inline const QString AllocationAboveOpen = QStringLiteral("本次收款不能大于未结算额!");

const QStringList &accounts();
// Types offered: the ordinary one first, then the advance.
QStringList payTypes(bool receipt);
// Receipts "11" for "应收收款", else "13"; payments "21" for "应付付款", else "23".
QString payTagFor(const QString &type, bool receipt);
// A type containing "预" is an advance: nothing is settled, the whole amount becomes a balance.
bool isAdvance(const QString &type);

BillDescriptor descriptor(bool receipt);

class Rules : public BillRules {
public:
    explicit Rules(bool receipt) : m_receipt(receipt) {}
    bool receipt() const { return m_receipt; }

    // Replaces the lines by the party's open bills (none for an advance type), reads NoBaAmt from GetNotBal
    // and recomputes the totals.
    void loadParty(BillDocument &doc, const QString &relaId);
    // Re-reads 已结算金额 of the bills on the lines.
    void refreshSettled(const BillDocument &doc);

    Money settled(const BillDocument &doc, int line) const;
    Money open(const BillDocument &doc, int line) const;   // NAmt = TotAmt − YAmt
    Money allocated(const BillDocument &doc) const;         // Σ 本次结算
    // TotBaAmt := Amount (+ NoBaAmt when 使用未结算款); SuBaAmt := TotBaAmt − Σ.
    void updateTotals(BillDocument &doc) const;
    // Sets 本次结算 of a line; an amount beyond what is open is replaced by NAmt and false returned.
    bool setAllocation(BillDocument &doc, int line, Money amount) const;
    // Double click on 结算否: an allocated line goes back to 0, else it takes the amount (when not 0 and
    // within NAmt) or NAmt.
    void toggleAllocation(BillDocument &doc, int line) const;

    void initMaster(BillDocument &doc) override;
    QString checkBill(const BillDocument &doc, QString *column) override;
    QString checkStored(const BillDocument &doc, const QSqlDatabase &db) override;
    void addPostingRows(BillDocument &doc) override;
    QString removePostingRows(BillDocument &doc) override;
    QVariant calculated(const BillDocument &doc, int line, const QString &field) const override;

private:
    bool m_receipt;
    QHash<QString, Money> m_settled;
};

} // namespace PayBill
