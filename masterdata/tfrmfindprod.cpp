/*
 * Product search dialog. The constructor builds seven line edits in one group box plus two
 * buttons. 确定 copies the trimmed texts into m_criteria, sets m_result to "OK" and accepts. 取消
 * clears m_result and rejects. Callers tell the two apart with resultText(), then read criteria()
 * or filter(), which both reflect only the last confirmed values.
 */
#include "tfrmfindprod.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmFindProd::TFrmFindProd(QWidget *parent) : TFrmb(parent)
{
    setObjectName(QStringLiteral("TFrmFindProd"));
    setWindowTitle(Caption);

    auto *group = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *form = new QFormLayout(group);
    // Each call adds one labelled row to the form, so the order of the calls below is the order on
    // screen.
    auto box = [&](const char *name, const QString &label) {
        auto *e = new QLineEdit(group);
        e->setObjectName(QString::fromLatin1(name));
        form->addRow(label, e);
        return e;
    };
    m_barcode = box("edtBarcode", QStringLiteral("条 码:"));
    m_name = box("edtName", QStringLiteral("名 称:"));
    m_number = box("edtNumber", QStringLiteral("货 号:"));
    m_memo = box("edtMemoCode", QStringLiteral("助记符:"));
    m_bagBarcode = box("edtBagBarcode", QStringLiteral("大条码:"));
    m_area = box("edtArea", QStringLiteral("产地:"));
    m_remark = box("edtRemark", QStringLiteral("备注:"));

    auto *yes = new QPushButton(QStringLiteral("确定"), this);
    yes->setObjectName(QStringLiteral("btnYes"));
    // With both the default and auto-default flags off, Enter in a box does not press 确定.
    yes->setDefault(false);
    yes->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    connect(yes, &QPushButton::clicked, this, &TFrmFindProd::confirm);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Clearing m_result makes a dialog confirmed earlier and then cancelled report failure,
        // although m_criteria keeps the earlier values.
        m_result.clear();
        reject();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

void TFrmFindProd::confirm()
{
    // The boxes are read only here, so text typed without a later 确定 never reaches criteria().
    m_criteria.barcode = m_barcode->text().trimmed();
    m_criteria.name = m_name->text().trimmed();
    m_criteria.number = m_number->text().trimmed();
    m_criteria.memoCode = m_memo->text().trimmed();
    m_criteria.bagBarcode = m_bagBarcode->text().trimmed();
    m_criteria.area = m_area->text().trimmed();
    m_criteria.remark = m_remark->text().trimmed();
    m_result = QStringLiteral("OK");
    accept();
}
