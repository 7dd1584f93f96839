/*
 * Edits receipts and payments. The side is read from the session when the window is built, and
 * PayBill::Rules holds the bill logic. HeaderFields binds the header widgets to document columns
 * and routes edits to headerChanged. A party change reloads the lines with that party's open bills
 * through Rules::loadParty. The amount is allocated to them either by typing into PayAmt, which
 * reaches allocationEdited through dataChanged, or by double clicking BPay. m_busy mutes that
 * signal while the window writes the model itself. Each step ends in showTotals, which copies the
 * document's totals and balance flag into the strip.
 */
#include "tfrmpayedit.h"
#include "commandtable.h"
#include "datagrid.h"
#include "db.h"
#include "openbilleditor.h"
#include "prompter.h"
#include "salebill.h"
#include "session.h"
#include "stockbill.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

// The side is read once here. A later change of session().IsReceipt does not affect an open
// window.
TFrmPayEdit::TFrmPayEdit(QWidget *parent)
    : TFrmPayEdit(std::make_shared<PayBill::Rules>(session().IsReceipt), parent)
{
}

// BillEditor copies `rules` before m_rules moves it. m_fields needs the finished base for
// document().
TFrmPayEdit::TFrmPayEdit(std::shared_ptr<PayBill::Rules> rules, QWidget *parent)
    : BillEditor(PayBill::descriptor(rules->receipt()), rules, parent), m_rules(std::move(rules)), m_fields(document())
{
    setObjectName(QStringLiteral("TFrmPayEdit"));
    const bool receipt = IsReceipt();
    setWindowTitle(receipt ? QStringLiteral("收款单编辑") : QStringLiteral("付款单编辑"));
    titleLabel()->setText(receipt ? QStringLiteral("收款单") : QStringLiteral("付款单"));
    buildHeader();

    // The lines are the party's open bills: nothing to append, import or look up.
    linesModel()->setProductLines(false);
    grid()->setLastEntryField(QStringLiteral("-"));
    grid()->appendAction()->setEnabled(false);
    grid()->importAction()->setEnabled(false);
    // Column numbers are looked up once, and both lambdas use the captured values.
    const int bPay = linesModel()->columnOf(PayBill::BPay);
    connect(grid()->view(), &QAbstractItemView::doubleClicked, this, [this, bPay](const QModelIndex &index) {
        // The view shows rows through a proxy, so the clicked row is mapped back to the document's
        // own row before toggling.
        if (index.isValid() && index.column() == bPay)
            toggleAllocation(grid()->proxy()->mapToSource(index).row());
    });
    const int payAmt = linesModel()->columnOf(PayBill::PayAmt);
    connect(linesModel(), &QAbstractItemModel::dataChanged, this,
            [this, payAmt](const QModelIndex &tl, const QModelIndex &br) {
                // Reacts only to a one-row change that covers PayAmt, and never while m_busy is
                // set. With payAmt 3, a change from (2,0) to (2,5) calls allocationEdited(2),
                // while one spanning rows 1 to 4 is ignored.
                if (!m_busy && tl.row() == br.row() && tl.column() <= payAmt && payAmt <= br.column())
                    allocationEdited(tl.row());
            });
}

void TFrmPayEdit::buildHeader()
{
    const bool receipt = IsReceipt();
    QGridLayout *h = headerLayout();
    auto label = [this](const QString &text) { return new QLabel(text, this); };
    m_number = m_fields.line(this, QStringLiteral("EditPayId"));
    watchNumberField(m_number);
    QDateTimeEdit *makeDate = m_fields.dateTime(this, QStringLiteral("MakeDate"));
    QComboBox *account = m_fields.combo(this, QStringLiteral("Account"));
    QComboBox *operater = m_fields.combo(this, QStringLiteral("Operater"));
    m_amount = m_fields.line(this, PayBill::Amount);
    QLineEdit *checkNo = m_fields.line(this, QStringLiteral("CheckNO"));
    m_party = m_fields.combo(this, PayBill::ReLaId, true);
    m_type = m_fields.combo(this, PayBill::PayType);
    // Pay type is also free text, limited to 8 characters.
    m_type->setEditable(true);
    m_type->lineEdit()->setMaxLength(8);
    QLineEdit *remark = m_fields.line(this, QStringLiteral("Remark"));

    h->addWidget(label(receipt ? QStringLiteral("收款单号") : QStringLiteral("付款单号")), 0, 0);
    h->addWidget(m_number, 0, 1);
    h->addWidget(label(QStringLiteral("制单日期")), 0, 2);
    h->addWidget(makeDate, 0, 3);
    h->addWidget(label(receipt ? QStringLiteral("收款帐户") : QStringLiteral("付款帐户")), 0, 4);
    h->addWidget(account, 0, 5);
    h->addWidget(label(receipt ? QStringLiteral("客户") : QStringLiteral("供应商")), 1, 0);
    h->addWidget(m_party, 1, 1);
    h->addWidget(label(receipt ? QStringLiteral("收款金额") : QStringLiteral("付款金额")), 1, 2);
    h->addWidget(m_amount, 1, 3);
    h->addWidget(label(QStringLiteral("支票号")), 1, 4);
    h->addWidget(checkNo, 1, 5);
    h->addWidget(label(QStringLiteral("制单人")), 2, 0);
    h->addWidget(operater, 2, 1);
    h->addWidget(label(receipt ? QStringLiteral("收款类型") : QStringLiteral("付款类型")), 2, 2);
    h->addWidget(m_type, 2, 3);

    // The totals strip.
    auto *strip = new QHBoxLayout;
    // Each value label is named after the document column it shows and is kept at least 90 pixels
    // wide.
    auto value = [this](const QString &name) {
        auto *l = new QLabel(this);
        l->setObjectName(name);
        l->setMinimumWidth(90);
        return l;
    };
    m_noBalance = value(PayBill::NoBaAmt);
    m_total = value(PayBill::TotBaAmt);
    m_after = value(PayBill::SuBaAmt);
    m_useBalance = new QCheckBox(QStringLiteral("使用未结算款"), this);
    m_useBalance->setObjectName(PayBill::BalaTag);
    // Kept hidden; showTotals still sets its check state from BalaTag.
    m_useBalance->hide();
    strip->addWidget(label(receipt ? QStringLiteral("未结算收款：") : QStringLiteral("未结算付款：")));
    strip->addWidget(m_noBalance);
    strip->addWidget(m_useBalance);
    strip->addWidget(label(QStringLiteral("结算总金额：")));
    strip->addWidget(m_total);
    strip->addWidget(label(QStringLiteral("结算后余额：")));
    strip->addWidget(m_after);
    strip->addStretch();
    // The strip takes header row 3 across all six columns.
    h->addLayout(strip, 3, 0, 1, 6);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(label(QStringLiteral("备注")));
    bottom->addWidget(remark, 1);
    // The remark goes below the grid rather than in the header.
    bottomArea()->addLayout(bottom);

    // A database failure is only logged, leaving party and operator combos without items. Accounts
    // and pay types are filled after the try, so they are set regardless.
    try {
        HeaderFields::setItems(m_party, receipt ? SaleBill::customers() : StockBill::suppliers());
        HeaderFields::setItems(operater, SaleBill::employees());
    } catch (const DbError &e) {
        qWarning("payment choices: %s", qPrintable(e.message()));
    }
    HeaderFields::setItems(account, PayBill::accounts());
    HeaderFields::setItems(m_type, PayBill::payTypes(receipt));
    m_fields.onChanged([this](const QString &column) { headerChanged(column); });
    // Leaving the amount field parses it and recomputes the totals.
    connect(m_amount, &QLineEdit::editingFinished, this, [this] { amountEntered(); });
}

void TFrmPayEdit::headerChanged(const QString &column)
{
    BillDocument &d = document();
    if (column == PayBill::ReLaId) {
        clearMark(m_party);
        partyChanged();
    } else if (column == PayBill::PayType) {
        // PayTag is derived from the type text and the side each time the type changes.
        d.setValue(PayBill::PayTag, PayBill::payTagFor(d.text(PayBill::PayType), IsReceipt()));
        // An advance settles no bill: its lines go, and come back when the type is no longer one.
        const bool advance = PayBill::isAdvance(d.text(PayBill::PayType));
        // Reloads only when advance status and line presence disagree and a party is set. An
        // advance type with 3 lines (true != false) reloads, and so does a normal type with no
        // lines (false != true). An advance with no lines, or a normal type with lines, is left
        // alone.
        if (advance != (d.lineCount() == 0) && !d.text(PayBill::ReLaId).isEmpty()) partyChanged();
    }
}

bool TFrmPayEdit::amountEntered()
{
    BillDocument &d = document();
    const QString text = m_amount->text().trimmed();
    // An empty field counts as zero. "12a" gives no value, which shows the warning and keeps focus
    // in the field.
    const auto amount = text.isEmpty() ? std::optional<Money>(Money()) : Money::parse(text);
    if (!amount) {
        prompter().inform(BadNumber, session().BoxCaption, Prompter::Icon::Warning);
        m_amount->setFocus();
        m_amount->selectAll();
        return false;
    }
    // Stores the parsed amount's own text, not the typed text, before the rules recompute the
    // totals.
    d.setValue(PayBill::Amount, amount->toString());
    m_rules->updateTotals(d);
    showTotals();
    return true;
}

void TFrmPayEdit::partyChanged()
{
    // m_busy stays set through the load and the reload, so the model's dataChanged does not
    // trigger allocationEdited. On a database error the message is shown and the grid is still
    // reloaded from whatever the document holds.
    m_busy = true;
    try {
        m_rules->loadParty(document(), document().text(PayBill::ReLaId));
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
    }
    linesModel()->reload();
    m_busy = false;
    showTotals();
}

void TFrmPayEdit::allocationEdited(int line)
{
    m_busy = true;
    // Reads back the value the grid just stored. The rules may keep another amount, and a false
    // result warns only after the totals have been redrawn.
    const Money typed = Money::fromVariant(document().lineValue(line, PayBill::PayAmt));
    const bool ok = m_rules->setAllocation(document(), line, typed);
    linesModel()->refreshCalculated();
    m_busy = false;
    showTotals();
    if (!ok) prompter().inform(PayBill::AllocationAboveOpen, session().BoxCaption, Prompter::Icon::Warning);
}

void TFrmPayEdit::toggleAllocation(int line)
{
    // Out-of-range rows and posted bills are ignored.
    if (line < 0 || line >= document().lineCount() || state() == BillState::Posted) return;
    m_busy = true;
    m_rules->toggleAllocation(document(), line);
    linesModel()->refreshCalculated();
    m_busy = false;
    showTotals();
}

void TFrmPayEdit::showTotals()
{
    const BillDocument &d = document();
    // All three totals are shown with two decimals.
    m_noBalance->setText(Money::fromVariant(d.value(PayBill::NoBaAmt)).format(2));
    m_total->setText(Money::fromVariant(d.value(PayBill::TotBaAmt)).format(2));
    m_after->setText(Money::fromVariant(d.value(PayBill::SuBaAmt)).format(2));
    m_useBalance->setChecked(d.flag(PayBill::BalaTag));
}

void TFrmPayEdit::showHeader()
{
    m_fields.fill();
    try {
        // Failing to refresh settled amounts is only logged; the lines and totals are still
        // redrawn.
        m_rules->refreshSettled(document());
    } catch (const DbError &e) {
        qWarning("settled amounts: %s", qPrintable(e.message()));
    }
    linesModel()->refreshCalculated();
    showTotals();
}

QWidget *TFrmPayEdit::fieldWidget(BillDocument::Field field) const
{
    switch (field) {
    case BillDocument::Field::Number: return m_number;
    case BillDocument::Field::Party: return m_party;
    default: return nullptr;
    }
}

QWidget *TFrmPayEdit::columnWidget(const QString &column) const
{
    // Maps the amount and pay type columns to their header widgets for BillEditor.
    if (column == PayBill::Amount) return m_amount;
    if (column == PayBill::PayType) return m_type;
    return nullptr;
}

void registerPayEditWindows()
{
    registerWindowFactory(WindowIds::PayEdit, [](const WindowRequest &) -> QWidget * { return new TFrmPayEdit; });
    // Both kinds share one factory. The window takes its side from session().IsReceipt, not from
    // the kind name.
    auto create = []() -> BillEditor * { return new TFrmPayEdit; };
    registerBillEditorKind(QStringLiteral("销售收款"), {QStringLiteral("0305"), false, false, true, create});
    registerBillEditorKind(QStringLiteral("采购付款"), {QStringLiteral("0204"), false, false, false, create});
}
