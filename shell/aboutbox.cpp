/*
 * Builds the modal "关于我们" dialog: a bold title, the version line, a scope line, the Qt runtime
 * version and a close button, fixed at the size of its contents. The version is the application's
 * own, or the compiled-in STOCKDESK_VERSION when that is empty.
 */
#include "aboutbox.h"
#include <QCoreApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef STOCKDESK_VERSION
// Lets the build leave STOCKDESK_VERSION undefined; the version then falls back to "0.0.0".
#define STOCKDESK_VERSION "0.0.0"
#endif

QString AboutBox::programVersion()
{
    const QString v = QCoreApplication::applicationVersion();
    // An empty application version yields the compiled-in value, so with no define the text ends
    // in "-0.0.0".
    return v.isEmpty() ? QStringLiteral(STOCKDESK_VERSION) : v;
}

QString AboutBox::versionText()
{
    return QStringLiteral("版本：进销存") + QLatin1Char('-') + programVersion();
}

AboutBox::AboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("关于我们"));
    setModal(true);

    auto *title = new QLabel(QStringLiteral("进销存管理系统"), this);
    title->setObjectName(QStringLiteral("LabelTitle"));
    QFont f = title->font();
    // Four points larger than the label's default font.
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    title->setFont(f);

    auto *version = new QLabel(versionText(), this);
    version->setObjectName(QStringLiteral("LabelVersion"));
    auto *scope = new QLabel(QStringLiteral("采购、销售、库存与往来帐管理"), this);
    scope->setObjectName(QStringLiteral("LabelScope"));
    auto *qt = new QLabel(QStringLiteral("运行库：Qt ") + QString::fromLatin1(qVersion()), this);
    qt->setObjectName(QStringLiteral("LabelRuntime"));

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("BtnClose"));
    close->setDefault(true);
    // The button has the reject role and calls reject, so it and Escape close the dialog the same
    // way.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 12);
    layout->addWidget(title);
    layout->addSpacing(8);
    layout->addWidget(version);
    layout->addWidget(scope);
    layout->addWidget(qt);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    // Fixed at the size hint, which needs every widget in the layout first.
    setFixedSize(sizeHint());
}
