/*
 * Dialog that takes a year and a month and reopens the closed months from that month on through
 * MonthEnd::reopen. A BadDate result or a database error is shown and keeps the dialog open. Only
 * a reopen that returns normally shows the success text and accepts the dialog.
 */
#include "tfrmrestmonthtotal.h"
#include "dialogbuttons.h"
#include "monthend.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmRestMonthTotal::TfrmRestMonthTotal(QWidget *parent) : TFrmb(parent)
{
    setObjectName(QStringLiteral("TfrmRestMonthTotal"));
    setWindowTitle(QStringLiteral("删除重新做月结"));
    auto *top = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("重新做结存"), this);
    title->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    top->addWidget(title);
    top->addWidget(new QLabel(QStringLiteral("从这个月开始后面的都做重新结存成本"), this));
    auto *form = new QFormLayout;
    m_year = new QLineEdit(this);
    m_year->setObjectName(QStringLiteral("edYear"));
    // The lengths only cap the typing. Any text, including non-digits, is passed as typed to
    // reopen, which decides whether it makes a date.
    m_year->setMaxLength(4);
    m_month = new QLineEdit(this);
    m_month->setObjectName(QStringLiteral("edMonth"));
    m_month->setMaxLength(2);
    form->addRow(QStringLiteral("年份"), m_year);
    form->addRow(QStringLiteral("月份"), m_month);
    top->addLayout(form);
    monthend::addConfirmRow(this, top, QStringLiteral("确定"), QStringLiteral("取消"), &TfrmRestMonthTotal::confirm);
}

void TfrmRestMonthTotal::confirm()
{
    try {
        // The deleted-count out-parameter is left at its default, so the message does not say how
        // many records were removed.
        if (MonthEnd::reopen(dm().Cnn(), m_year->text(), m_month->text()) == MonthEnd::ReopenResult::BadDate) {
            prompter().inform(MonthEnd::Text::BadDate, session().BoxCaption, Prompter::Icon::Warning);
            return;
        }
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
        return;
    }
    prompter().inform(MonthEnd::Text::Reopened, session().BoxCaption);
    accept();
}
