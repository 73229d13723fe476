#pragma once

#include "encode/summary.h"

class QTreeWidget;

// Shows an option summary in a tree: the top nodes with their lines, fully
// expanded, scrolled to the first node.
void FillSummaryTree(QTreeWidget *tree, const TSummaryTree &summary);
