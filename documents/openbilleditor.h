#pragma once
// Opens the editor of an existing bill from its kind name ("往来销售", "销售退货", "现款销售", ...).
#include <QString>
#include <functional>

class QMdiArea;
class QWidget;
class BillEditor;

// Creates the editor of a kind with the hand-over flags of that kind set (they are restored afterwards).
// nullptr for an unknown kind.
using BillEditorFactory = std::function<BillEditor *()>;

struct BillEditorKind {
    QString functionId;        // for CheckPower("Pow_Modi", ...)
    bool returnBill = false;
    bool cashSale = false;
    bool receipt = false;
    BillEditorFactory create;
};

// Each bill folder registers its kinds as its editors land.
void registerBillEditorKind(const QString &kindName, const BillEditorKind &kind);
bool hasBillEditorKind(const QString &kindName);

// Checks the right to modify, creates the editor of the kind in its variant, loads the bill and shows it
// (in area, or in the main window's MDI area when none is given). nullptr when refused, unknown or missing.
BillEditor *OpenBillEditor(const QString &kindName, const QString &billId, QMdiArea *area = nullptr);
