/*
 * Keeps a registry of bill editor kinds by trimmed name and opens an existing bill through it: the
 * kind's factory runs with the session's hand-over flags set to the kind's values, the editor
 * loads the bill and is shown in an MDI area.
 */
#include "openbilleditor.h"
#include "billeditor.h"
#include "commandtable.h"
#include "prompter.h"
#include "session.h"
#include "tmainfrm.h"
#include "utilty.h"
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {
QHash<QString, BillEditorKind> &kinds()
{
    static QHash<QString, BillEditorKind> k;
    return k;
}
} // namespace

void registerBillEditorKind(const QString &kindName, const BillEditorKind &kind)
{
    // Registering a name a second time replaces the earlier kind.
    kinds().insert(kindName.trimmed(), kind);
}

bool hasBillEditorKind(const QString &kindName)
{
    return kinds().contains(kindName.trimmed());
}

BillEditor *OpenBillEditor(const QString &kindName, const QString &billId, QMdiArea *area)
{
    const auto it = kinds().constFind(kindName.trimmed());
    if (it == kinds().constEnd() || !it->create) return nullptr;
    if (!it->functionId.isEmpty() && !CheckPower(QStringLiteral("Pow_Modi"), it->functionId)) return nullptr;

    BillEditor *editor = nullptr;
    {
        // The flags are changed only around create() and restored right after, so any editor
        // created later sees the earlier values.
        const Commands::FlagState saved = Commands::FlagState::current();
        Session &s = session();
        s.IsReturnBill = it->returnBill;
        s.IsCashSale = it->cashSale;
        s.IsReceipt = it->receipt;
        editor = it->create();
        saved.apply();
    }
    if (!editor) return nullptr;
    editor->setOpenExisting(true);
    // An editor that cannot load the bill is deleted here, and the caller gets nullptr.
    if (!editor->OpenBill(billId)) {
        delete editor;
        return nullptr;
    }
    if (!area)
        if (TMainFrm *main = TMainFrm::instance()) area = main->mdiArea();
    if (area) {
        QMdiSubWindow *sub = area->addSubWindow(editor);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        area->setActiveSubWindow(sub);
    }
    editor->show();
    return editor;
}
