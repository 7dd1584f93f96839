/*
 * Edits this machine's two-digit number and the company name, and keeps the dialog from closing
 * while the number reads "00". okClick validates and stores both values, emits
 * machineNumberChanged, then closes through done. Cancel and every other close also go through
 * done, so its "00" check applies to them too.
 */
#include "tfrmsetsys.h"
#include "prompter.h"
#include "session.h"
#include "utilty.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
const QString Caption = QStringLiteral("Zorvan软件提示");
// Exactly two ASCII digits: "07" passes, "7" and "" fail.
bool twoDigits(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{2}$"));
    return re.match(s).hasMatch();
}
}

TFrmSetSys::TFrmSetSys(QWidget *parent) : TFrmb(parent)
{
    setObjectName(QStringLiteral("TFrmSetSys"));
    setWindowTitle(QStringLiteral("系统参数设置"));

    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("edtMachineNo"));
    // Two-digit mask; okClick still checks the text with twoDigits.
    m_number->setInputMask(QStringLiteral("00"));
    m_company = new QLineEdit(this);
    m_company->setObjectName(QStringLiteral("edtCompany"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("本机编号:"), m_number);
    form->addRow(QStringLiteral("公司名称:   "), m_company);

    m_ok = new QPushButton(QStringLiteral("确定(&Y)"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    // Neither button is auto-default, so Enter in a field does not press one.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TFrmSetSys::okClick);
    connect(m_cancel, &QPushButton::clicked, this, &TFrmSetSys::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a dialog border: not resizable
    layout->addLayout(form);
    layout->addLayout(buttons);

    // A machine that never stored a number counts as "00", as on a first run.
    const QString number = MachineNumber(false).trimmed();
    m_number->setText(number.isEmpty() ? QStringLiteral("00") : number);
    m_company->setText(PrintCompanyName(false));
}

QString TFrmSetSys::statusText(const QString &machineNo)
{
    // For "07" this gives "本机编号: 07".
    return QStringLiteral("本机编号: ") + machineNo;
}


void TFrmSetSys::okClick()
{
    const QString number = m_number->text();
    if (number == QLatin1String("00")) {
        // Goes through done so the "00" refusal and its message live in one place.
        done(QDialog::Accepted);   // refuses with its message
        return;
    }
    // A blank or one-digit number would give bill numbers of the wrong width.
    if (!twoDigits(number)) {
        prompter().inform(QStringLiteral("本机编号必须是两位数字!"), Caption, Prompter::Icon::Warning);
        m_number->setFocus();
        return;
    }
    // Both values are stored before the signal, whose argument is read from session().MachineNo
    // rather than from the field.
    MachineNumber(true, number);
    PrintCompanyName(true, m_company->text());
    emit machineNumberChanged(session().MachineNo);
    done(QDialog::Accepted);
}

void TFrmSetSys::done(int result)
{
    // Every way out is refused while the number reads "00".
    if (m_number->text() == QLatin1String("00")) {
        prompter().inform(QStringLiteral("本机编号不能为00"), Caption, Prompter::Icon::Warning);
        m_number->setFocus();
        return;
    }
    QDialog::done(result);
}
