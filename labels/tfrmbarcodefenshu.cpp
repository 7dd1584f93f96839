/*
 * Asks for the number of copies and the four print flags. The flags start from Option.ini, and
 * confirm writes them back before accepting. The copies text is not validated here; the caller
 * reads copies() after the dialog is accepted and handles a nullopt itself.
 */
#include "tfrmbarcodefenshu.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmBarcodeFenshu::TFrmBarcodeFenshu(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TFrmBarcodeFenshu"));
    setWindowTitle(Caption);
    m_copies = new QLineEdit(QStringLiteral("1"), this);
    m_copies->setObjectName(QStringLiteral("edtCopies"));
    auto *copiesRow = new QHBoxLayout;
    copiesRow->addWidget(new QLabel(QStringLiteral("每个商品各打印"), this));
    copiesRow->addWidget(m_copies);
    copiesRow->addWidget(new QLabel(QStringLiteral("个(份)"), this));

    auto *group = new QGroupBox(QStringLiteral("可选项"), this);
    m_price = new QCheckBox(QStringLiteral("打印价格"), group);
    m_price->setObjectName(QStringLiteral("chkPrice"));
    m_member = new QCheckBox(QStringLiteral("会员价"), group);
    m_member->setObjectName(QStringLiteral("chkMemberPrice"));
    m_shop = new QCheckBox(QStringLiteral("打印店名"), group);
    m_shop->setObjectName(QStringLiteral("chkShopName"));
    m_prodSpec = new QCheckBox(QStringLiteral("规格"), group);
    m_prodSpec->setObjectName(QStringLiteral("chkProdSpec"));
    // The member price and spec boxes are disabled, but they still take the stored values below
    // and are still reported by options().
    m_member->setEnabled(false);
    m_prodSpec->setEnabled(false);
    // Turning the member price on also turns the price on. Because the price box is set before the
    // member box below, a stored Mebprice=true with Price=false opens with both checked.
    connect(m_member, &QCheckBox::toggled, this, [this](bool on) { if (on) m_price->setChecked(true); });
    auto *checks = new QHBoxLayout(group);
    for (QCheckBox *c : {m_price, m_member, m_shop, m_prodSpec}) checks->addWidget(c);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    connect(ok, &QPushButton::clicked, this, &TFrmBarcodeFenshu::confirm);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(copiesRow);
    layout->addWidget(group);
    layout->addWidget(ok, 0, Qt::AlignRight);

    const PrintOptions o = loadOptions();
    m_price->setChecked(o.price);
    m_member->setChecked(o.memberPrice);
    m_shop->setChecked(o.shopName);
    m_prodSpec->setChecked(o.prodSpec);
}

QCheckBox *TFrmBarcodeFenshu::check(const QString &objectName) const { return findChild<QCheckBox *>(objectName); }

std::optional<int> TFrmBarcodeFenshu::copies() const
{
    bool ok = false;
    const int n = m_copies->text().trimmed().toInt(&ok);
    // Any whole number is returned, including 0 and negative values; "abc" or "1.5" gives nullopt.
    return ok ? std::optional<int>(n) : std::nullopt;
}

PrintOptions TFrmBarcodeFenshu::options() const
{
    // The values are in PrintOptions field order: price, memberPrice, prodSpec, shopName.
    return {m_price->isChecked(), m_member->isChecked(), m_prodSpec->isChecked(), m_shop->isChecked()};
}

void TFrmBarcodeFenshu::confirm()
{
    // The flags are saved even when the copies text is not a whole number.
    saveOptions(options());
    accept();
}
