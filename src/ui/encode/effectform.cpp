/*
 * Edits the filter settings of the options record: deinterlacing, cropping, rotation and volume,
 * with a file list for the preview. A change in a control runs one shared handler that copies the
 * whole form into the record, and RefreshControls copies the other way with that handler held back
 * by FUpdating. The settings are saved only when the window closes, which also empties the file
 * list and tells the owner through closed.
 */
#include "effectform.h"

#include "formcontrols.h"

#include "app/appframe.h"
#include "encode/optionlists.h"
#include "encode/optionscontroller.h"
#include "run/converter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

using FormControls::Named;

namespace {

// The pattern limits what can be typed, in characters and not in value: "-?\\d{0,3}" admits -999
// and also an empty text, so the range is enforced when the value is stored. The validator is a
// child of the edit and is deleted with it.
QLineEdit *NumberEdit(QWidget *parent, const char *name, const QString &pattern) {
    auto *e = Named(new QLineEdit(parent), name);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    e->setMaximumWidth(90);
    return e;
}

} // namespace

// Qt::Window makes this a separate window even when a parent is given. The controls are connected
// before the first refresh, which relies on FUpdating to keep them from writing to the record.
TEffectForm::TEffectForm(TConverter &converter, TOptionsController &controller, QWidget *parent)
    : QWidget(parent, Qt::Window), FConverter(converter), FController(controller) {
    setObjectName("EffectForm");
    setWindowTitle("Filters");

    Tabs = Named(new QTabWidget(this), "Tabs");

    auto *deint = new QWidget(Tabs);
    auto *df = new QFormLayout(deint);
    DeintEnblBtn = Named(new QCheckBox("Enable", deint), "DeintEnblBtn");
    df->addRow(DeintEnblBtn);
    DeintMethodList = Named(new QComboBox(deint), "DeintMethodList");
    DeintMethodList->addItems(OptionLists::DeinterlaceMethods);
    df->addRow("Method:", DeintMethodList);
    Tabs->addTab(deint, "Deinterlace");

    auto *crop = new QWidget(Tabs);
    auto *cf = new QFormLayout(crop);
    CropEnable = Named(new QCheckBox("Enable", crop), "CropEnable");
    cf->addRow(CropEnable);
    CropWidthEdit = NumberEdit(crop, "CropWidthEdit", "\\d{0,5}");
    CropHeightEdit = NumberEdit(crop, "CropHeightEdit", "\\d{0,5}");
    CropXEdit = NumberEdit(crop, "CropXEdit", "\\d{0,5}");
    CropYEdit = NumberEdit(crop, "CropYEdit", "\\d{0,5}");
    cf->addRow("Width:", CropWidthEdit);
    cf->addRow("Heigth:", CropHeightEdit);
    cf->addRow("X:", CropXEdit);
    cf->addRow("Y:", CropYEdit);
    auto *note = new QLabel("Make sure width and height values match with  the values from main "
                            "window.",
                            crop);
    note->setWordWrap(true);
    cf->addRow(note);
    Tabs->addTab(crop, "Crop");

    auto *rotate = new QWidget(Tabs);
    auto *rf = new QFormLayout(rotate);
    RotateList = Named(new QComboBox(rotate), "RotateList");
    RotateList->addItems(OptionLists::Rotations);
    rf->addRow("Rotate:", RotateList);
    Tabs->addTab(rotate, "Rotate");

    auto *volume = new QWidget(Tabs);
    auto *vf = new QFormLayout(volume);
    VolumeEnableBtn = Named(new QCheckBox("Enable", volume), "VolumeEnableBtn");
    vf->addRow(VolumeEnableBtn);
    VolumeMencoderEdit = NumberEdit(volume, "VolumeMencoderEdit", "-?\\d{0,3}");
    vf->addRow("Volume level (-200 - 60 dB)", VolumeMencoderEdit);
    VolumeFFMpegEdit = NumberEdit(volume, "VolumeFFMpegEdit", "\\d{0,3}");
    vf->addRow("Volume level (%):", VolumeFFMpegEdit);
    Tabs->addTab(volume, "Volume");

    PreviewList = Named(new QComboBox(this), "PreviewList");
    PreviewList->setMinimumContentsLength(24);
    PreviewBtn = Named(new QPushButton("Preview", this), "PreviewBtn");
    CloseBtn = Named(new QPushButton("Close", this), "CloseBtn");
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel("Select file:", this));
    bottom->addWidget(PreviewList, 1);
    bottom->addWidget(PreviewBtn);
    bottom->addWidget(CloseBtn);

    auto *main = new QVBoxLayout(this);
    main->addWidget(Tabs, 1);
    main->addLayout(bottom);

    // Stores all fields whichever control changed, so the controls must have been filled from the
    // record before the first edit.
    auto write = [this] {
        // A refresh sets the controls one by one. Without this test the first changed check box
        // would write the old text of the edits not yet set over the new values in the record.
        if (FUpdating)
            return;
        ConversionOptions &o = FConverter.Options();
        o.DeinterlaceEnabled = DeintEnblBtn->isChecked();
        // A list without a selection reports -1, which is stored as the first entry.
        o.DeinterlaceMethod = qMax(0, DeintMethodList->currentIndex());
        o.CropEnabled = CropEnable->isChecked();
        // An emptied edit counts as 0, so that no empty value reaches a filter.
        auto number = [](QLineEdit *e, const QString &def) {
            const QString t = e->text().trimmed();
            // A lone minus sign is a valid intermediate text in the decibel edit, so it is treated
            // like an empty one.
            return t.isEmpty() || t == "-" ? def : t;
        };
        o.CropWidth = number(CropWidthEdit, "0");
        o.CropHeight = number(CropHeightEdit, "0");
        o.CropX = number(CropXEdit, "0");
        o.CropY = number(CropYEdit, "0");
        o.RotateIndex = qMax(0, RotateList->currentIndex());
        o.VolumeEnabled = VolumeEnableBtn->isChecked();
        // Limited to the range named in the label: -999 is stored as -200 and 75 as 60. The edit
        // itself keeps the typed text until the next refresh.
        o.VolumeDb = QString::number(qBound(-200, number(VolumeMencoderEdit, "0").toInt(), 60));
        // An emptied edit means 100 here and not 0, so clearing the field does not mute the sound.
        // 150 is stored as 100.
        o.VolumePercent = qBound(0, number(VolumeFFMpegEdit, "100").toInt(), 100);
        UpdateEnabling();
    };
    for (QCheckBox *b : {DeintEnblBtn, CropEnable, VolumeEnableBtn})
        connect(b, &QCheckBox::toggled, this, write);
    for (QComboBox *c : {DeintMethodList, RotateList})
        connect(c, &QComboBox::currentIndexChanged, this, write);
    for (QLineEdit *e : {CropWidthEdit, CropHeightEdit, CropXEdit, CropYEdit, VolumeMencoderEdit,
                         VolumeFFMpegEdit})
        connect(e, &QLineEdit::textChanged, this, write);
    connect(PreviewBtn, &QPushButton::clicked, this, &TEffectForm::PreviewBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);

    RefreshControls();
}

// Shows the record's values, for instance after a profile was applied, and drops any text that was
// typed but stored in a limited form.
void TEffectForm::RefreshControls() {
    const ConversionOptions &o = FConverter.Options();
    FUpdating = true;
    DeintEnblBtn->setChecked(o.DeinterlaceEnabled);
    DeintMethodList->setCurrentIndex(o.DeinterlaceMethod);
    CropEnable->setChecked(o.CropEnabled);
    CropWidthEdit->setText(o.CropWidth);
    CropHeightEdit->setText(o.CropHeight);
    CropXEdit->setText(o.CropX);
    CropYEdit->setText(o.CropY);
    RotateList->setCurrentIndex(o.RotateIndex);
    VolumeEnableBtn->setChecked(o.VolumeEnabled);
    VolumeMencoderEdit->setText(o.VolumeDb);
    VolumeFFMpegEdit->setText(QString::number(o.VolumePercent));
    FUpdating = false;
    // The handler returned early for each change above, before its own call of this, so the
    // enabling is brought up to date here.
    UpdateEnabling();
}

// Depends on the check boxes alone. A disabled control keeps its value, which stays in the record
// and is there again when the filter is switched back on. Rotation has no switch and is not
// touched.
void TEffectForm::UpdateEnabling() {
    DeintMethodList->setEnabled(DeintEnblBtn->isChecked());
    for (QLineEdit *e : {CropWidthEdit, CropHeightEdit, CropXEdit, CropYEdit})
        e->setEnabled(CropEnable->isChecked());
    VolumeMencoderEdit->setEnabled(VolumeEnableBtn->isChecked());
    VolumeFFMpegEdit->setEnabled(VolumeEnableBtn->isChecked());
}

// Row n of the preview list stands for filePaths[n]. Only file names are shown, so files of the
// same name from different folders look alike and are told apart by their row.
void TEffectForm::ShowForFiles(const QStringList &filePaths) {
    PreviewList->clear();
    for (const QString &path : filePaths)
        PreviewList->addItem(QFileInfo(path).fileName());
    // With no files nothing is selected, and PreviewBtnClick then does nothing.
    PreviewList->setCurrentIndex(filePaths.isEmpty() ? -1 : 0);
    RefreshControls();
    show();
    raise();
}

// Unlike ShowForFiles this leaves the preview list as it is. Any rows for the DVD case have to be
// put there by other code.
void TEffectForm::ShowForDvd() {
    RefreshControls();
    show();
    raise();
}

// Sends only the row, so the receiver must still hold the files in the order in which the list was
// filled.
void TEffectForm::PreviewBtnClick() {
    const int index = PreviewList->currentIndex();
    if (index >= 0)
        emit previewRequested(index);
}

// Runs for the Close button and for the window's own close control alike. The record is already
// current, so saving needs no last read of the controls. Accepting only hides the window, which
// can be shown again later, and closed comes last so that its receivers find the settings saved
// and the list empty.
void TEffectForm::closeEvent(QCloseEvent *event) {
    FController.SaveFilterSettings();
    PreviewList->clear();
    event->accept();
    emit closed();
}
