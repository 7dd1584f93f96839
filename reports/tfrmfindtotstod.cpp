/*
 * A query dialog whose getters give the caller a period, movement kind, warehouse, partner and
 * product. The outVariant flag is fixed at construction and chooses between stock-out kinds with
 * customers and stock-in kinds with suppliers. partyKind carries this choice into the look-ups.
 * Partner and product each keep two states: the name shown in the box, and the key in m_partyId or
 * m_prodId. The key is set only when a looked-up code resolves, and it returns to "*ALL" when the
 * box is emptied. takeKind and wareName resolve blank boxes when they are read.
 */
#include "tfrmfindtotstod.h"
#include "dialogbuttons.h"
#include "clock.h"
#include "db.h"
#include "procedures/movementreports.h"
#include "reportwindow.h"
#include "tfrmfiltcust.h"
#include "tdm.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>


TFrmFindTotStoD::TFrmFindTotStoD(bool outVariant, QWidget *parent) : TFrmb(parent), m_out(outVariant)
{
    setObjectName(QStringLiteral("TFrmFindTotStoD"));
    setWindowTitle(QStringLiteral("销售单查询"));
    // Removes the help and minimize/maximize buttons from the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint);

    auto *group = new QGroupBox(QStringLiteral("查询条件"), this);
    // Both dates start at the period that Reports::defaultPeriod derives from Clock's current
    // date.
    const auto [b, e] = Reports::defaultPeriod(Clock::today());
    m_begin = new QDateEdit(b, group);
    m_begin->setObjectName(QStringLiteral("BeginDate"));
    m_end = new QDateEdit(e, group);
    m_end->setObjectName(QStringLiteral("EndDate"));
    for (QDateEdit *d : {m_begin, m_end}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    m_kind = new QComboBox(group);
    m_kind->setObjectName(QStringLiteral("KindBox"));
    m_kind->addItems(MovementReports::kindNames(outVariant ? MovementReports::Direction::Out
                                                           : MovementReports::Direction::In));
    // No kind is selected at first, and takeKind selects the first entry if the box is still blank
    // when it is read.
    m_kind->setCurrentIndex(-1);
    m_ware = new QComboBox(group);
    m_ware->setObjectName(QStringLiteral("WareBox"));
    m_ware->setEditable(true);
    // This blank first entry lets the warehouse stay unset, which wareName reports as "*ALL".
    m_ware->addItem(QString());
    try {
        QSqlQuery q = runSql(dm().Cnn(), QStringLiteral("SELECT WareName FROM WareHouse ORDER BY WareName"));
        while (q.next()) m_ware->addItem(q.value(0).toString().trimmed());
    } catch (const DbError &) {
        // The list only helps typing; a typed name still filters.
    }
    m_party = new QLineEdit(group);
    m_party->setObjectName(QStringLiteral("PartyBox"));
    m_prod = new QLineEdit(group);
    m_prod->setObjectName(QStringLiteral("ProdBox"));
    // Every filter starts as "*ALL"; an emptied box goes back to it.
    m_partyId = m_prodId = QStringLiteral("*ALL");
    // The key is cleared only when the box becomes empty, so typing a different name over a chosen
    // one keeps the old key until a look-up replaces it.
    connect(m_party, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (t.trimmed().isEmpty()) m_partyId = QStringLiteral("*ALL");
    });
    connect(m_prod, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (t.trimmed().isEmpty()) m_prodId = QStringLiteral("*ALL");
    });
    const auto ellipsis = [group](const char *name) {
        auto *b = new QToolButton(group);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QStringLiteral("..."));
        return b;
    };
    QToolButton *partyButton = ellipsis("PartyLookUp");
    QToolButton *prodButton = ellipsis("ProdLookUp");
    connect(partyButton, &QToolButton::clicked, this, &TFrmFindTotStoD::lookUpParty);
    connect(prodButton, &QToolButton::clicked, this, &TFrmFindTotStoD::lookUpProduct);

    auto *grid = new QGridLayout(group);
    int row = 0;
    // Each call fills the next grid row, with the label in column 0, the field in column 1 and an
    // optional button in column 2, so the order of calls is the on-screen order.
    const auto add = [&](const QString &label, QWidget *w, QWidget *extra = nullptr) {
        grid->addWidget(new QLabel(label, group), row, 0);
        grid->addWidget(w, row, 1);
        if (extra) grid->addWidget(extra, row, 2);
        ++row;
    };
    add(QStringLiteral("期初"), m_begin);
    add(QStringLiteral("期未"), m_end);
    add(outVariant ? QStringLiteral("出库类型") : QStringLiteral("入库类型"), m_kind);
    add(QStringLiteral("仓库"), m_ware);
    add(QStringLiteral("往来单位"), m_party, partyButton);
    add(QStringLiteral("货品"), m_prod, prodButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(okCancelRow(this));
}

int TFrmFindTotStoD::takeKind()
{
    // Choosing index 0 also changes what the box shows, so later reads return the same kind.
    if (m_kind->currentIndex() < 0) m_kind->setCurrentIndex(0);
    return m_kind->currentIndex();
}

QString TFrmFindTotStoD::wareName() const
{
    const QString w = m_ware->currentText().trimmed();
    return w.isEmpty() ? QStringLiteral("*ALL") : w;
}

void TFrmFindTotStoD::lookUpParty()
{
    const QString code = TFrmFiltCust::lookUpCode(this, partyKind());
    if (!code.isEmpty()) choosePartyCode(code);
}

void TFrmFindTotStoD::lookUpProduct()
{
    const QString code = TFrmFiltCust::lookUpCode(this, TFrmFiltCust::Kind::Products);
    if (!code.isEmpty()) chooseProductCode(code);
}

TFrmFiltCust::Kind TFrmFindTotStoD::partyKind() const
{
    return m_out ? TFrmFiltCust::Kind::Customers : TFrmFiltCust::Kind::Suppliers;
}

void TFrmFindTotStoD::choosePartyCode(const QString &code)
{
    // An unknown code or a database error yields an empty key, and the box and key then stay as
    // they were.
    const auto [key, name] = TFrmFiltCust::recordForCode(partyKind(), code);
    if (key.isEmpty()) return;
    m_party->setText(name);
    // The key is assigned after setText, whose textChanged handler would otherwise reset it to
    // "*ALL" when the name is blank.
    m_partyId = key;
}

void TFrmFindTotStoD::chooseProductCode(const QString &code)
{
    const auto [key, name] = TFrmFiltCust::recordForCode(TFrmFiltCust::Kind::Products, code);
    if (key.isEmpty()) return;
    m_prod->setText(name);
    m_prodId = key;
}
