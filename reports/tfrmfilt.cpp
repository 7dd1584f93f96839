/*
 * A one-field OK/Cancel dialog for a product name, which result() returns with surrounding spaces
 * removed.
 */
#include "tfrmfilt.h"
#include "dialogbuttons.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFrmFilt::TFrmFilt(QWidget *parent) : TFrmb(parent)
{
    setObjectName(QStringLiteral("TFrmFilt"));
    setWindowTitle(Caption);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("ProdName"));

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("货品名称:"), this));
    // Stretch factor 1 gives the box all the extra width.
    row->addWidget(m_edit, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(okCancelRow(this));
}

QString TFrmFilt::result() const
{
    return m_edit->text().trimmed();
}
