/*
 * Adds a right-aligned confirm and cancel row to a month-end dialog: confirm calls the given
 * member of dialog, cancel calls QDialog::reject. The buttons belong to dialog and the row goes at
 * the end of layout.
 */
#pragma once
// The confirm / cancel row at the bottom of the month-end dialogs.
#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace monthend {
template <class Dialog>
void addConfirmRow(Dialog *dialog, QBoxLayout *layout, const QString &okText, const QString &cancelText,
                   void (Dialog::*confirm)())
{
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(okText, dialog);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *cancel = new QPushButton(cancelText, dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(ok, &QPushButton::clicked, dialog, confirm);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The stretch pushes both buttons to the right edge.
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}
}
