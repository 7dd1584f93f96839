/*
 * Builds one input per entry of settingKeys, plus a title box, and shows them in a grid. It fills
 * them from AppOpt.ini on creation through loadBoxes. resetDefaults only changes the boxes, and
 * nothing reaches the file until save passes checkTyped and writes every box as typed. BcType is a
 * combo box over symbologyNames, and it is stored by name rather than by index.
 */
#include "tfrm_printbarcodesetup.h"
#include "labelsettings.h"
#include "prompter.h"
#include "session.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString TypeKey = QStringLiteral("BcType");
}

TFrm_PrintBarcodeSetup::TFrm_PrintBarcodeSetup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_PrintBarcodeSetup"));
    setWindowTitle(Caption);
    auto *grid = new QGridLayout;
    int row = 0;
    QHBoxLayout *barcodeRow = nullptr;
    // Keys are laid out in settingKeys order. Once BarcodeH has opened its row, every later key is
    // added to that row rather than to a grid row of its own.
    for (const SettingKey &k : settingKeys()) {
        if (k.key == TypeKey) {
            m_type = new QComboBox(this);
            m_type->setObjectName(TypeKey);
            m_type->addItems(symbologyNames());
            grid->addWidget(new QLabel(k.caption, this), row, 0);
            grid->addWidget(m_type, row++, 1);
            continue;
        }
        auto *edit = new QLineEdit(this);
        edit->setObjectName(k.key);
        m_boxes.insert(k.key, edit);
        if (k.key == QLatin1String("BarcodeH")) {
            barcodeRow = new QHBoxLayout;
            barcodeRow->addWidget(edit);
            grid->addWidget(new QLabel(k.caption, this), row, 0);
            grid->addLayout(barcodeRow, row++, 1);
            continue;
        }
        if (barcodeRow) {
            // The ratio and magnification boxes share the bar height's row.
            edit->setToolTip(k.key == QLatin1String("BarcodeRatio") ? QStringLiteral("建议只填写：1、2、3")
                                                                     : QStringLiteral("放大倍数，1是不放大，2是放大2倍。"));
            barcodeRow->addWidget(edit);
            continue;
        }
        grid->addWidget(new QLabel(k.caption, this), row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(new QLabel(k.unit, this), row++, 2);
    }
    // The title is not in settingKeys, so resetDefaults leaves it alone, but loadBoxes and save
    // handle it through m_boxes.
    auto *title = new QLineEdit(this);
    title->setObjectName(LabelKeys::Title);
    m_boxes.insert(LabelKeys::Title, title);
    grid->addWidget(new QLabel(QStringLiteral("打印抬头:"), this), row, 0);
    grid->addWidget(title, row++, 1, 1, 2);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *reset = new QPushButton(QStringLiteral("恢复默认"), this);
    reset->setObjectName(QStringLiteral("btnReset"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // No button is auto-default, so Enter in a box does not save or reset.
    for (QPushButton *b : {ok, reset, cancel}) b->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TFrm_PrintBarcodeSetup::save);
    connect(reset, &QPushButton::clicked, this, &TFrm_PrintBarcodeSetup::resetDefaults);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(reset);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    loadBoxes();
}

void TFrm_PrintBarcodeSetup::loadBoxes()
{
    // A key missing from the file gives an empty box.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) it.value()->setText(storedValue(it.key()));
    // A missing or unknown stored name selects index 0.
    m_type->setCurrentIndex(symbologyIndex(storedValue(TypeKey)));
}

void TFrm_PrintBarcodeSetup::resetDefaults()
{
    // "No" is the default answer; anything other than Yes leaves the boxes untouched.
    if (prompter().ask(LabelText::ResetQuestion, LabelText::ResetCaption, Prompter::Yes | Prompter::No, Prompter::No)
        != Prompter::Yes)
        return;
    for (const SettingKey &k : settingKeys()) {
        if (k.key == TypeKey) m_type->setCurrentIndex(symbologyIndex(k.resetDefault));
        else m_boxes.value(k.key)->setText(k.resetDefault);
    }
}

void TFrm_PrintBarcodeSetup::save()
{
    // The typed texts are checked before anything is written, so a refused save leaves the file as
    // it was.
    const QString refused = checkTyped(box(QStringLiteral("PageW"))->text(), box(QStringLiteral("PageL"))->text(),
                                       box(QStringLiteral("Lanshu"))->text());
    if (!refused.isEmpty()) {
        prompter().inform(refused, session().BoxCaption, Prompter::Icon::Warning);
        return;
    }
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) storeValue(it.key(), it.value()->text());
    // The combo box's current text is stored, which is the symbology name that symbologyIndex
    // looks up again on loading.
    storeValue(TypeKey, m_type->currentText());
    prompter().inform(LabelText::Saved, session().BoxCaption);
    accept();
}
