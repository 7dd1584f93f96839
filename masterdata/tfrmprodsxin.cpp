/*
 * Edits the values each product attribute may take, in three linked lists: the class list drives
 * the attribute list, and the attribute list drives the value list, each filled from BarcodeRules
 * queries. Choosing a class reloads m_attributes and empties both lower lists. Choosing an
 * attribute reloads its values by cateId and fieldName. The text field stays disabled until
 * startAdding opens it, and saveValue stores its trimmed text and disables it again. A database
 * error while loading only logs a warning and leaves that list empty.
 */
#include "tfrmprodsxin.h"
#include "db.h"
#include "prompter.h"
#include "session.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Copies the colour the field's palette has for role into its Base role; saveValue passes Button
// so the disabled field takes the button face colour.
void setBackground(QLineEdit *e, QPalette::ColorRole role)
{
    QPalette p = e->palette();
    p.setColor(QPalette::Base, e->palette().color(role));
    e->setPalette(p);
}
}

TFrmProdSxin::TFrmProdSxin(QWidget *parent) : TFrmb(parent)
{
    setObjectName(QStringLiteral("TFrmProdSxin"));
    setWindowTitle(Caption);

    auto list = [this](QGroupBox *box, const char *name) {
        auto *l = new QListWidget(box);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto *classBox = new QGroupBox(QStringLiteral("1、商品大类"), this);
    m_classList = list(classBox, "lstClasses");
    (new QVBoxLayout(classBox))->addWidget(m_classList);
    auto *attrBox = new QGroupBox(QStringLiteral("2、商品属性"), this);
    m_attrList = list(attrBox, "lstAttributes");
    (new QVBoxLayout(attrBox))->addWidget(m_attrList);
    auto *valueBox = new QGroupBox(QStringLiteral("3、商品属性内容"), this);
    m_valueList = list(valueBox, "lstValues");
    m_text = new QLineEdit(valueBox);
    m_text->setObjectName(QStringLiteral("edtContent"));
    // At most 50 characters per value; the field opens only through startAdding.
    m_text->setMaxLength(50);
    m_text->setEnabled(false);
    m_text->setProperty(enterwalk::KeepEnterProperty, true);
    auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // With autoDefault off, none of these buttons turns into the default button, so Enter in
        // the text field is not taken as a click when the window is a dialog.
        b->setAutoDefault(false);
        return b;
    };
    m_add = button(QStringLiteral("增加"), "btnAdd");
    m_delete = button(QStringLiteral("删除"), "btnDelete");
    m_save = button(QStringLiteral("保存"), "btnSave");
    m_close = button(QStringLiteral("关闭"), "btnClose");
    auto *valueLayout = new QVBoxLayout(valueBox);
    valueLayout->addWidget(m_valueList);
    valueLayout->addWidget(m_text);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_add, m_delete, m_save, m_close}) buttons->addWidget(b);
    valueLayout->addLayout(buttons);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(classBox);
    layout->addWidget(attrBox);
    // The stretch factor of 1 gives all extra width to the value pane.
    layout->addWidget(valueBox, 1);

    connect(m_classList, &QListWidget::currentRowChanged, this, &TFrmProdSxin::selectClass);
    connect(m_attrList, &QListWidget::currentRowChanged, this, &TFrmProdSxin::selectAttribute);
    connect(m_add, &QPushButton::clicked, this, &TFrmProdSxin::startAdding);
    connect(m_save, &QPushButton::clicked, this, &TFrmProdSxin::saveValue);
    connect(m_delete, &QPushButton::clicked, this, &TFrmProdSxin::deleteValue);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // Enter with text saves and at once reopens the field, so values can be typed one after
    // another; Enter on blank text does nothing and the field stays open.
    connect(m_text, &QLineEdit::returnPressed, this, [this] {
        if (m_text->text().trimmed().isEmpty()) return;
        saveValue();
        startAdding();
    });

    // On failure m_classes stays empty and the class list shows nothing.
    try {
        m_classes = BarcodeRules::classes();
    } catch (const DbError &e) {
        qWarning("product classes: %s", qPrintable(e.message()));
    }
    for (const BarcodeRules::ProductClass &c : m_classes) m_classList->addItem(c.name);
}

void TFrmProdSxin::selectClass(int row)
{
    // Also callable directly: selectClass(2) while row 0 is current only moves the selection, and
    // the currentRowChanged signal calls back with row 2, which then matches and does the loading.
    if (m_classList->currentRow() != row) {
        m_classList->setCurrentRow(row);
        return;
    }
    // The lists are emptied before the range check, so row -1 (no selection) leaves both lower
    // lists empty.
    m_attributes.clear();
    m_attrList->clear();
    m_valueList->clear();
    if (row < 0 || row >= m_classes.size()) return;
    try {
        // Attributes are looked up by the class name, not by an id.
        m_attributes = BarcodeRules::attributesOf(m_classes[row].name);
    } catch (const DbError &e) {
        qWarning("product attributes: %s", qPrintable(e.message()));
    }
    for (const BarcodeRules::Attribute &a : m_attributes) m_attrList->addItem(a.property);
}

void TFrmProdSxin::selectAttribute(int row)
{
    // Same re-entry as selectClass: a mismatched row only moves the selection and the signal does
    // the work.
    if (m_attrList->currentRow() != row) {
        m_attrList->setCurrentRow(row);
        return;
    }
    m_valueList->clear();
    if (row < 0 || row >= m_attributes.size()) return;
    const BarcodeRules::Attribute &a = m_attributes[row];
    try {
        m_valueList->addItems(BarcodeRules::valuesOf(a.cateId, a.fieldName));
    } catch (const DbError &e) {
        qWarning("attribute values: %s", qPrintable(e.message()));
    }
}

void TFrmProdSxin::startAdding()
{
    m_text->setEnabled(true);
    QPalette p = m_text->palette();
    p.setColor(QPalette::Base, Qt::white);
    m_text->setPalette(p);
    m_text->selectAll();
    m_text->setFocus();
}

// The value is listed only when addValue reports it stored; with no attribute selected or blank
// text nothing is stored. In every case the field is cleared, disabled, greyed, and focus goes
// back to the add button.
void TFrmProdSxin::saveValue()
{
    const int row = m_attrList->currentRow();
    const QString text = m_text->text().trimmed();
    if (row >= 0 && row < m_attributes.size() && !text.isEmpty()) {
        const BarcodeRules::Attribute &a = m_attributes[row];
        if (BarcodeRules::addValue(a.cateId, a.fieldName, text)) m_valueList->addItem(text);
    }
    m_text->clear();
    m_text->setEnabled(false);
    setBackground(m_text, QPalette::Button);
    m_add->setFocus();
}

void TFrmProdSxin::deleteValue()
{
    const int attr = m_attrList->currentRow();
    const int row = m_valueList->currentRow();
    // Needs both an attribute and a value selected; otherwise nothing is asked.
    if (attr < 0 || attr >= m_attributes.size() || row < 0) return;
    const auto answer = prompter().ask(BarcodeRules::Text::DeleteQuestion, session().BoxCaption,
                                       Prompter::Yes | Prompter::No, Prompter::No, Prompter::Icon::Question);
    if (answer != Prompter::Yes) return;
    const BarcodeRules::Attribute &a = m_attributes[attr];
    // Both the row and its text go to removeValue, so a stored list that no longer matches gives
    // false and the reload below.
    if (BarcodeRules::removeValue(a.cateId, a.fieldName, row, m_valueList->item(row)->text())) {
        delete m_valueList->takeItem(row);
    } else {
        // Someone changed the list meanwhile: show what is stored now.
        selectAttribute(attr);
    }
}
