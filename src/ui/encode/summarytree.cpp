/*
 * Rebuilds a two-level tree from the summary; each item is created under the tree or its parent
 * item, which owns it from then on.
 */
#include "summarytree.h"

#include <QTreeWidget>

void FillSummaryTree(QTreeWidget *tree, const TSummaryTree &summary) {
    tree->clear();
    for (const TSummaryNode &node : summary) {
        auto *top = new QTreeWidgetItem(tree, {node.Text});
        for (const QString &line : node.Children)
            new QTreeWidgetItem(top, {line});
    }
    tree->expandAll();
    if (tree->topLevelItemCount() > 0)
        tree->scrollToItem(tree->topLevelItem(0));
}
