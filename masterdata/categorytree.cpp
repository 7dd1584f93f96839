/*
 * Rebuilds a tree widget from a flat category list, grouping by father id and walking depth first
 * from father 0, with siblings sorted by id.
 */
#include "categorytree.h"
#include <QMultiMap>
#include <QSet>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

void fillCategoryTree(QTreeWidget *tree, const QList<ProductRules::Category> &categories, int idRole)
{
    tree->clear();
    QMultiMap<int, const ProductRules::Category *> children;
    for (const ProductRules::Category &c : categories) children.insert(c.fatherId, &c);
    QSet<int> seen;
    std::function<void(int, QTreeWidgetItem *)> add = [&](int father, QTreeWidgetItem *parent) {
        QList<const ProductRules::Category *> kids = children.values(father);
        std::sort(kids.begin(), kids.end(), [](auto *a, auto *b) { return a->id < b->id; });
        for (const ProductRules::Category *c : kids) {
            // The seen set places each id at most once, so a repeated id cannot recurse without
            // end; categories whose fathers never lead back to 0 are not shown.
            if (seen.contains(c->id)) continue;
            seen.insert(c->id);
            auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
            item->setText(0, c->name);
            item->setData(0, idRole, c->id);
            add(c->id, item);
        }
    };
    add(0, nullptr);
    tree->expandAll();
}
