#pragma once
// The ledger rows a posted sales-side or purchase-side bill owns: its own receivable/payable row in
// PayMentDetail and, for a return, its PayBalance credit; added by posting, removed by reversal.
#include "billdescriptor.h"
#include "money.h"

namespace BillLedger {

inline const QString ReversalRefused = QStringLiteral("业务已发生，不能再冲帐");
inline const QString VoidRefused = QStringLiteral("业务已发生，不能作废!");
inline const QString PayMentDetail = QStringLiteral("PayMentDetail");
inline const QString PayBalance = QStringLiteral("PayBalance");

// Ledger rows of the bill once its pending changes are saved (stored rows, less pending deletions, plus
// pending inserts). Two or more mean a receipt or payment refers to the bill.
int rowsAfterSave(const BillDocument &doc);

// What receipts and payments have done to the bill: their row count and the sum they settle, as text to
// compare (BillRules::settlementState).
QString settlement(const BillDocument &doc);

// The own row: BillId, PayDate := MakeDate, RelaId := the party id stored in the master, TotAmt.
void addOwnRow(BillDocument &doc, const QString &partyColumn, Money total, bool markReturn);
// A return's credit: PayBalance BillId, Amt, Tag, RelaId.
void addReturnBalance(BillDocument &doc, const QString &partyColumn, Money amt, const QString &tag);
// Takes back the rows of a posting: pending inserts are dropped, stored ones deleted at save. Refused
// (ReversalRefused) once a receipt or payment refers to the bill.
QString removeOwnRows(BillDocument &doc, const QString &balanceTag);

} // namespace BillLedger
