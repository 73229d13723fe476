#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

// Small makers the option windows (Codec Options, Profile Editor, Filters and the
// main window's conversion panel) build their controls with.
namespace FormControls {

// W with the object name Name.
template <typename T> T *Named(T *W, const char *Name) {
    W->setObjectName(QString::fromLatin1(Name));
    return W;
}

// A drop-down list named Name holding Items; an editable one takes typed text
// without adding it to the list.
QComboBox *PickList(QWidget *Parent, const char *Name, const QStringList &Items,
                    bool Editable = false);

// Selects Index, or nothing when Index is outside the list.
void SetIndex(QComboBox *List, int Index);

} // namespace FormControls
