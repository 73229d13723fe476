/*
 * Builds the rows that the tool windows have in common and connects their file buttons to the open
 * dialog. The new widgets are handed back through reference or pointer parameters and belong to
 * Form, which deletes them as their Qt parent.
 */
#include "toolformparts.h"

#include "app/services.h"
#include "app/userinterface.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ToolFormParts {

QString VideoFilter() {
    return QStringLiteral(
        "Video Files|*.flv;*.m2v;*.avi;*.mkv;*.mpeg;*.mpg;*.mov;*.wmv;*.mp4;*.m4v;*.dat;*.vob;"
        "*.rmvb;*.mts;*.mxf");
}

void AddPathRow(QWidget *Form, QGridLayout *Grid, int Row, const QString &Label,
                const QString &EditName, QLineEdit *&Edit, int EditColumns, QPushButton **Button,
                const QString &ButtonName) {
    Grid->addWidget(new QLabel(Label, Form), Row, 0);
    Edit = new QLineEdit(Form);
    Edit->setObjectName(EditName);
    Grid->addWidget(Edit, Row, 1, 1, EditColumns);
    if (Button) {
        *Button = new QPushButton(QStringLiteral("..."), Form);
        (*Button)->setObjectName(ButtonName);
        // The button follows the edit's last column: with EditColumns 3 the edit fills columns 1
        // to 3 and the button lands in column 4.
        Grid->addWidget(*Button, Row, 1 + EditColumns);
    }
}

void AddStartStopRow(QWidget *Form, QBoxLayout *Layout, QPushButton *&StartBtn,
                     QPushButton *&StopBtn) {
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    StartBtn = new QPushButton(QStringLiteral("Start"), Form);
    StartBtn->setObjectName(QStringLiteral("StartBtn"));
    StopBtn = new QPushButton(QStringLiteral("Stop"), Form);
    StopBtn->setObjectName(QStringLiteral("StopBtn"));
    buttons->addWidget(StartBtn);
    buttons->addWidget(StopBtn);
    Layout->addLayout(buttons);
}

void PickFileOnClick(QWidget *Form, QPushButton *Button, const QString &Title,
                     const QString &Filter, std::function<void(const QString &)> Picked,
                     std::function<QString()> Folder) {
    // Form is the connection's context, so the handler is dropped when the form is destroyed.
    // Folder is called at each click and so sees the form's present state.
    QObject::connect(Button, &QPushButton::clicked, Form,
                     [Form, Title, Filter, Picked = std::move(Picked), Folder = std::move(Folder)] {
                         Services::ui().chooseOpenFiles(Form, Title, Folder ? Folder() : QString(),
                                                        Filter, [Picked](const QStringList &files) {
                                                            // An empty list leaves the form as it was; from a
                                                            // longer one only the first file is used.
                                                            if (!files.isEmpty())
                                                                Picked(files.first());
                                                        });
                     });
}

} // namespace ToolFormParts
