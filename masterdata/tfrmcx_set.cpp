/*
 * Promotion settings dialog. The constructor builds the switch and two date boxes, then loads the
 * stored settings into them. save reads them back, checks the period with Promotion::check and
 * stores it. Loading and saving both pass through settings() and setSettings(), the only bridge
 * between the widgets and Promotion::Settings.
 */
#include "tfrmcx_set.h"
#include "catalogues.h"
#include "clock.h"
#include "db.h"
#include "prompter.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFrmCx_Set::TFrmCx_Set(QWidget *parent) : TFrmb(parent)
{
    setObjectName(QStringLiteral("TFrmCx_Set"));
    setWindowTitle(QStringLiteral("促销设置"));
    m_on = new QCheckBox(QStringLiteral("促销是否开始?"), this);
    m_on->setObjectName(QStringLiteral("chkIsCX"));
    // Both date boxes share this setup, so begin and end show the same yyyy-MM-dd format.
    const auto dateBox = [this](const QString &name) {
        auto *d = new QDateEdit(this);
        d->setObjectName(name);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        return d;
    };
    m_begin = dateBox(QStringLiteral("dtBegin"));
    m_end = dateBox(QStringLiteral("dtEnd"));
    auto *form = new QFormLayout;
    form->addRow(m_on);
    form->addRow(QStringLiteral("起始日期"), m_begin);
    form->addRow(QStringLiteral("结束日期"), m_end);

    auto *save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    save->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &TFrmCx_Set::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    loadSettings();
}

void TFrmCx_Set::loadSettings()
{
    Promotion::Settings s;
    try {
        // An empty result keeps the default-constructed settings. A database error is shown as a
        // warning, and the form still opens with those defaults.
        if (const auto stored = Promotion::load()) s = *stored;
    } catch (const DbError &e) {
        prompter().inform(e.message(), Catalogues::CheckCaption, Prompter::Icon::Warning);
    }
    // Any invalid date, whether stored or default, becomes today's date before it reaches the
    // boxes.
    const QDate today = Clock::today();
    if (!s.begin.isValid()) s.begin = today;
    if (!s.end.isValid()) s.end = today;
    setSettings(s);
}

Promotion::Settings TFrmCx_Set::settings() const
{
    return {m_on->isChecked(), m_begin->date(), m_end->date()};
}

void TFrmCx_Set::setSettings(const Promotion::Settings &s)
{
    m_on->setChecked(s.on);
    m_begin->setDate(s.begin);
    m_end->setDate(s.end);
}

bool TFrmCx_Set::save()
{
    const Promotion::Settings s = settings();
    // check returns an empty string for an acceptable period and the refusal text otherwise. On
    // refusal, focus moves to the end date box.
    const QString refused = Promotion::check(s);
    if (!refused.isEmpty()) {
        prompter().inform(refused, Catalogues::CheckCaption);
        m_end->setFocus();
        return false;
    }
    // The dialog accepts only after a successful store. A database error keeps it open behind the
    // warning.
    try {
        Promotion::save(s);
    } catch (const DbError &e) {
        prompter().inform(e.message(), Catalogues::CheckCaption, Prompter::Icon::Warning);
        return false;
    }
    accept();
    return true;
}
