/*
 * Builds the OK/Cancel row for a dialog: both buttons are children of the dialog and wired to
 * accept and reject, while the returned layout has no parent, so the caller must add it to the
 * dialog's layout.
 */
#include "dialogbuttons.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout *okCancelRow(QDialog *dialog)
{
    auto *ok = new QPushButton(QStringLiteral("确定(&Y)"), dialog);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), dialog);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}
