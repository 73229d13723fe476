/*
 * PickList's result belongs to its parent widget, and SetIndex turns an index outside 0 to count
 * minus one into -1, which clears the selection.
 */
#include "formcontrols.h"

#include <QComboBox>

namespace FormControls {

QComboBox *PickList(QWidget *Parent, const char *Name, const QStringList &Items, bool Editable) {
    auto *c = Named(new QComboBox(Parent), Name);
    c->addItems(Items);
    if (Editable) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
    }
    return c;
}

void SetIndex(QComboBox *List, int Index) {
    List->setCurrentIndex(Index >= 0 && Index < List->count() ? Index : -1);
}

} // namespace FormControls
