#pragma once
// The category tree of the product windows: built from Cotegories by FatherId from 0, each node showing
// the trimmed name and carrying the Id under a role.
#include "products.h"

class QTreeWidget;

// Replaces the items of tree with the categories (a node met twice is shown once) and expands it.
void fillCategoryTree(QTreeWidget *tree, const QList<ProductRules::Category> &categories, int idRole);
