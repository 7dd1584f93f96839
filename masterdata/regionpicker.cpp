/*
 * Builds a line edit with a drop-down button and a popup frame holding a tree of Regions names.
 * The tree is filled on the first showPopup() or by reload(). Picking a node copies its trimmed
 * name into the box, closes the popup and emits committed(). Leaving the box emits committed()
 * too, but only while the popup is closed.
 */
#include "regionpicker.h"
#include "catalogues.h"
#include "db.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

RegionPicker::RegionPicker(QWidget *parent) : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtRegionText"));
    m_edit->setMaxLength(20);   // width of the partners' Region column
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("btnRegionDrop"));
    m_button->setArrowType(Qt::DownArrow);
    // The button takes no focus, so clicking it does not end editing in the box or emit
    // committed() early.
    m_button->setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    setFocusProxy(m_edit);

    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("regionPopup"));
    m_popup->setFrameShape(QFrame::Box);
    m_tree = new QTreeWidget(m_popup);
    m_tree->setObjectName(QStringLiteral("regionTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *pl = new QVBoxLayout(m_popup);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(m_tree);

    connect(m_button, &QToolButton::clicked, this, [this] { isPopupVisible() ? hidePopup() : showPopup(); });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { choose(item); });
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { choose(item); });
    // showPopup() makes the popup visible before moving focus to the tree. The focus loss that
    // follows therefore does not commit half-typed text; choose() commits instead.
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        if (!isPopupVisible()) emit committed(text());
    });
}

QString RegionPicker::text() const
{
    return m_edit->text().trimmed();
}

void RegionPicker::setText(const QString &text)
{
    m_edit->setText(text.trimmed());
}

bool RegionPicker::isPopupVisible() const
{
    return m_popup->isVisible();
}

void RegionPicker::reload()
{
    m_tree->clear();
    // The flag is set before reading, so a failed read leaves an empty tree and is not retried on
    // each drop-down. Only an explicit reload() reads again.
    m_loaded = true;
    QList<CatalogueTrees::Node> nodes;
    try {
        nodes = CatalogueTrees::loadAll(CatalogueTrees::Tree::Regions);
    } catch (const DbError &e) {
        qWarning("RegionPicker: %s", qPrintable(e.message()));
        return;
    }
    // Parents come before their children.
    QHash<qint64, QTreeWidgetItem *> items;
    for (const CatalogueTrees::Node &n : nodes) {
        auto *item = new QTreeWidgetItem(QStringList{n.name.trimmed()});
        item->setData(0, Qt::UserRole, n.id);
        // A node whose fatherId matches no node placed so far, for example 0, becomes a top-level
        // item.
        if (QTreeWidgetItem *parent = items.value(n.fatherId)) parent->addChild(item);
        else m_tree->addTopLevelItem(item);
        items.insert(n.id, item);
    }
    m_tree->expandAll();
}

void RegionPicker::showPopup()
{
    if (!m_loaded) reload();
    // The popup is at least 200 pixels wide, or as wide as the picker if that is wider, and 240
    // high. It is placed in global coordinates just under the picker's bottom edge.
    m_popup->resize(qMax(width(), 200), 240);
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_tree->setFocus();
}

void RegionPicker::hidePopup()
{
    m_popup->hide();
}

void RegionPicker::choose(QTreeWidgetItem *item)
{
    // Clicks on empty space pass null and change nothing.
    if (!item) return;
    setText(item->text(0));
    hidePopup();
    m_edit->setFocus();
    emit committed(text());
}
