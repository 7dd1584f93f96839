/*
 * Builds the header of a sales-side bill editor on top of BillEditor: customer, date, salesman,
 * operator, number, warehouse, invoice type and remark, plus an optional sales order field and
 * discount rate. Each widget is named after a document column, and user edits write straight into
 * the BillDocument. m_filling is raised while the code itself fills the widgets, so those changes
 * neither write back nor start the customer, invoice or discount logic. The grid is priced through
 * SaleBill::priceFor with the rules' promotion. Customer and invoice changes pull in terms and tax
 * rates and refresh the calculated line amounts.
 */
#include "salesideeditor.h"
#include "billfields.h"
#include "db.h"
#include "prompter.h"
#include "scannerpanel.h"
#include "session.h"
#include "tfrm.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using billfields::kCustId;
using billfields::kDisCount;
using billfields::kInvoType;
using billfields::kTax;
using billfields::kWareName;

namespace {
const QString kRemark = QStringLiteral("Remark");
const QString kBadNumber = QStringLiteral("非法数值!!请重输!");

// findText gives -1 for text that is not listed, which clears the selection instead of keeping the
// previous one.
void selectText(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(box->findText(text.trimmed()));
}
} // namespace

SaleSideEditor::SaleSideEditor(const BillDescriptor &descriptor, std::shared_ptr<SaleBill::Rules> rules,
                               Options options, QWidget *parent)
    : BillEditor(descriptor, rules, parent), m_rules(std::move(rules)), m_options(std::move(options))
{
    QGridLayout *h = headerLayout();
    auto label = [this](const QString &text) { return new QLabel(text, this); };
    // The textChanged handlers below write to the column named by objectName, so renaming one of
    // these widgets changes where its text is stored.
    const auto named = [](auto *w, const QString &name) { w->setObjectName(name); return w; };
    m_cust = named(new QComboBox(this), kCustId);
    m_makeDate = named(new QDateTimeEdit(this), QStringLiteral("MakeDate"));
    m_makeDate->setCalendarPopup(true);
    m_makeDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    m_saleMan = named(new QComboBox(this), QStringLiteral("SaleMan"));
    m_operater = named(new QComboBox(this), QStringLiteral("Operater"));
    m_number = named(new QLineEdit(this), QStringLiteral("EditSaleId"));
    m_number->setMaxLength(20);
    watchNumberField(m_number);
    m_ware = named(new QComboBox(this), kWareName);
    m_invoice = named(new QComboBox(this), kInvoType);
    // The invoice types are filled once here rather than in fillChoices, so a refill of the
    // choices leaves them alone.
    m_invoice->addItems(SaleBill::invoiceTypes());
    m_remark = named(new QLineEdit(this), kRemark);
    m_remark->setMaxLength(30);

    h->addWidget(label(QStringLiteral("客户")), 0, 0);
    h->addWidget(m_cust, 0, 1);
    h->addWidget(label(QStringLiteral("制单日期")), 0, 2);
    h->addWidget(m_makeDate, 0, 3);
    m_numberLabel = named(label(m_options.numberLabel), QStringLiteral("numberLabel"));
    h->addWidget(m_numberLabel, 0, 4);
    h->addWidget(m_number, 0, 5);
    h->addWidget(label(QStringLiteral("业务员")), 1, 0);
    h->addWidget(m_saleMan, 1, 1);
    h->addWidget(label(QStringLiteral("制单人")), 1, 2);
    h->addWidget(m_operater, 1, 3);
    // m_order stays null without orderField, and every later use tests it first.
    if (m_options.orderField) {
        m_order = named(new QLineEdit(this), QStringLiteral("SaleOrdeId"));
        h->addWidget(label(QStringLiteral("销售订单")), 1, 4);
        h->addWidget(m_order, 1, 5);
    }
    h->addWidget(label(QStringLiteral("存放仓库")), 2, 0);
    h->addWidget(m_ware, 2, 1);
    h->addWidget(label(QStringLiteral("票据类型")), 2, 2);
    h->addWidget(m_invoice, 2, 3);
    h->addWidget(label(QStringLiteral("备注")), 3, 0);
    h->addWidget(m_remark, 3, 1, 1, 3);
    // m_discount stays null without the discount option. checkDiscount and showHeader then treat
    // the rate as having no field.
    if (m_options.discount) {
        m_discount = named(new QLineEdit(this), kDisCount);
        auto *disc = new QHBoxLayout;
        disc->addWidget(label(QStringLiteral("折扣率:")));
        disc->addWidget(m_discount);
        disc->addWidget(label(QStringLiteral("%")));
        h->addLayout(disc, 3, 4, 1, 2);
        connect(m_discount, &QLineEdit::editingFinished, this, [this] { if (!m_filling) checkDiscount(); });
    }
    // Enter in the remark and in the discount goes to the grid.
    for (QLineEdit *e : {m_remark, m_discount}) {
        if (!e) continue;
        e->setProperty(enterwalk::KeepEnterProperty, true);
        connect(e, &QLineEdit::returnPressed, this, [this, e] {
            // The discount is checked by editingFinished, which follows.
            if (e == m_discount && !SaleBill::parseDiscount(e->text())) return;
            grid()->view()->setFocus();
        });
    }

    // The line index is ignored and no `given` price is passed. Sheet imports and sales-order
    // lines are therefore priced at pricSale by this pricer.
    linesModel()->setPricer([this](int, const ProductInfo &p, BillLines::EntryPath path) -> std::optional<Money> {
        return SaleBill::priceFor(SaleBill::entryPathOf(path), p, m_rules->promotion().inForce).unitPrice;
    });
    // Entering the grid is refused until customerChosen returns true, which also marks and focuses
    // the customer box.
    grid()->setEnterGuard([this] { return customerChosen(); });

    auto *banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("promotionBanner"));
    banner->setStyleSheet(QStringLiteral("color: red;"));
    bottomArea()->addWidget(banner);
    // Shown or hidden only once, because the promotion is fixed when the rules are constructed.
    banner->setVisible(m_rules->promotion().inForce);
    if (m_rules->promotion().inForce) banner->setText(m_rules->promotion().banner());

    fillChoices();

    connect(m_cust, &QComboBox::currentIndexChanged, this, [this] { if (!m_filling) customerChanged(); });
    connect(m_invoice, &QComboBox::currentIndexChanged, this, [this] { if (!m_filling) invoiceChanged(); });
    // A box with index -1 writes an empty string to its column.
    const auto bindCombo = [this](QComboBox *box, const QString &column) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, column] {
            if (m_filling) return;
            clearMark(box);
            document().setValue(column, box->currentText());
        });
    };
    bindCombo(m_ware, kWareName);
    bindCombo(m_saleMan, QStringLiteral("SaleMan"));
    bindCombo(m_operater, QStringLiteral("Operater"));
    connect(m_makeDate, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &dt) {
        if (!m_filling) document().setValue(QStringLiteral("MakeDate"), dt);
    });
    // m_order is null without orderField and is skipped.
    for (QLineEdit *e : {m_number, m_remark, m_order})
        if (e) connect(e, &QLineEdit::textChanged, this, [this, e](const QString &s) {
            if (!m_filling) document().setValue(e->objectName(), s);
        });
}

// The first toggle is named btnScanner and later ones btnScanner2, btnScanner3 and so on: with one
// panel already listed, the next gets size()+1 = 2. Without a target layout, the toggle goes on
// the tool strip marked EditsLines and the panel into the bottom area.
ScannerPanel *SaleSideEditor::addScanner(BillLineGrid *lines, QWidget *panelParent, QLayout *into)
{
    auto *toggle = new QToolButton(this);
    toggle->setObjectName(m_scanners.isEmpty() ? QStringLiteral("btnScanner")
                                               : QStringLiteral("btnScanner%1").arg(m_scanners.size() + 1));
    auto *panel = new ScannerPanel(lines, panelParent);
    if (into) {
        into->addWidget(toggle);
        into->addWidget(panel);
    } else {
        toolStrip()->addWidget(toggle)->setProperty(EditsLines, true);
        bottomArea()->addWidget(panel);
    }
    panel->attachToggle(toggle);
    m_scanners << panel;
    return panel;
}

// Tests the item data, which holds the CustId, not the shown name, so index -1 counts as no
// customer.
bool SaleSideEditor::customerChosen()
{
    if (!m_cust->currentData().toString().isEmpty()) return true;
    markField(m_cust);
    m_cust->setFocus();
    return false;
}

// Every list box ends with no selection. m_filling stops the clears and refills from writing empty
// values into the document.
void SaleSideEditor::fillChoices()
{
    m_filling = true;
    m_cust->clear();
    for (const auto &c : SaleBill::customers()) m_cust->addItem(c.second, c.first);
    m_cust->setCurrentIndex(-1);
    const QStringList people = SaleBill::employees();
    for (QComboBox *b : {m_saleMan, m_operater}) {
        b->clear();
        b->addItems(people);
        b->setCurrentIndex(-1);
    }
    m_ware->clear();
    m_ware->addItems(SaleBill::warehouses());
    m_ware->setCurrentIndex(-1);
    m_filling = false;
}

void SaleSideEditor::newBillDefaults()
{
    BillDocument &d = document();
    if (m_ware->count() > 0) d.setValue(kWareName, m_ware->itemText(0));
    d.setValue(kInvoType, SaleBill::invoiceTypes().first());
    m_rules->setDefaultTax(SaleBill::taxForInvoice(d.text(kInvoType)));
    if (d.lineCount() > 0) d.setLineValue(0, kTax, m_rules->defaultTax().toString());
    for (ScannerPanel *s : m_scanners) s->entry().clearPackageSize();
}

// Shows a null DisCount as an empty discount field, not as 100.
void SaleSideEditor::showHeader()
{
    const BillDocument &d = document();
    m_filling = true;
    m_cust->setCurrentIndex(m_cust->findData(d.text(kCustId).trimmed()));
    m_makeDate->setDateTime(dateTimeOf(d.value(QStringLiteral("MakeDate"))));
    selectText(m_saleMan, d.text(QStringLiteral("SaleMan")));
    selectText(m_operater, d.text(QStringLiteral("Operater")));
    m_number->setText(d.text(QStringLiteral("EditSaleId")));
    if (m_order) m_order->setText(d.text(QStringLiteral("SaleOrdeId")));
    selectText(m_ware, d.text(kWareName));
    selectText(m_invoice, d.text(kInvoType));
    m_remark->setText(d.text(kRemark));
    if (m_discount)
        m_discount->setText(d.value(kDisCount).isNull() ? QString() : QString::number(d.value(kDisCount).toInt()));
    m_filling = false;
}

// Maps the document fields that the base editor may focus or mark to their widgets; any other
// field has none here.
QWidget *SaleSideEditor::fieldWidget(BillDocument::Field field) const
{
    switch (field) {
    case BillDocument::Field::Number: return m_number;
    case BillDocument::Field::Party: return m_cust;
    case BillDocument::Field::Warehouse: return m_ware;
    default: return nullptr;
    }
}

// The id is written first, so an empty choice clears it. On a DbError the terms are skipped, but
// the id stays set. The address replaces the remark only on a new bill. showHeader then redisplays
// discount and remark, and the amounts are recomputed for the new rate.
void SaleSideEditor::customerChanged()
{
    clearMark(m_cust);
    BillDocument &d = document();
    const QString custId = m_cust->currentData().toString();
    d.setValue(kCustId, custId);
    if (custId.isEmpty()) return;
    SaleBill::CustomerTerms terms;
    try {
        terms = SaleBill::customerTerms(custId);
    } catch (const DbError &e) {
        qWarning("customer terms: %s", qPrintable(e.message()));
        return;
    }
    if (m_options.discount && terms.discount) d.setValue(kDisCount, *terms.discount);
    if (m_options.addressToRemark && !OpenExisting()) d.setValue(kRemark, terms.address);
    showHeader();
    amountsChanged();
}

void SaleSideEditor::amountsChanged()
{
    linesModel()->refreshCalculated();
}

void SaleSideEditor::invoiceChanged()
{
    BillDocument &d = document();
    d.setValue(kInvoType, m_invoice->currentText());
    m_rules->setDefaultTax(SaleBill::taxForInvoice(m_invoice->currentText()));
    // Only the current line takes the new rate; later lines get it as their default.
    int line = currentLine();
    if (line < 0) line = linesModel()->lineCount() - 1;
    if (line >= 0) linesModel()->setLineValue(line, kTax, m_rules->defaultTax().toString());
}

// Returns true when there is no discount field. On bad text the warning is shown, the field is
// refocused with its text selected, and the document keeps its old rate.
bool SaleSideEditor::checkDiscount()
{
    if (!m_discount) return true;
    const auto n = SaleBill::parseDiscount(m_discount->text());
    if (!n) {
        prompter().inform(kBadNumber, session().BoxCaption, Prompter::Icon::Warning);
        m_discount->setFocus();
        m_discount->selectAll();
        return false;
    }
    document().setValue(kDisCount, *n);
    amountsChanged();
    return true;
}
