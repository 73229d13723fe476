/*
 * Edits profile files through a list of names and controls that show one profile's values at a
 * time. Picking a name reads its file into a TProfileValues record and on into the controls; Save
 * gathers the record back from the controls and writes it, after which both this list and the main
 * window's are reloaded. The Save button doubles as the unsaved-changes flag, which closing
 * checks. FUpdating marks changes made by code rather than by the user, and FSizeListChanging
 * keeps the size list and the width and height boxes from driving each other in a loop.
 */
#include "profileform.h"

#include "formcontrols.h"

#include "app/services.h"
#include "app/userinterface.h"
#include "encode/optioncoupling.h"
#include "encode/optionscontroller.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace FormControls;
using namespace OptionLists;

// The controls are built first and connected afterwards, so filling the lists reaches no handler.
// SetValues then runs with the connections live and may enable Save, which is why Save is disabled
// as the last step.
TProfileForm::TProfileForm(TOptionsController &controller, QWidget *parent)
    : QWidget(parent, Qt::Window), FController(controller) {
    setObjectName("ProfileForm");
    setWindowTitle("Profile Editor");

    ProfileList = Named(new QListWidget(this), "ProfileList");
    ProfileList->setMinimumWidth(300);

    auto *video = new QGroupBox("Video", this);
    auto *vf = new QFormLayout(video);
    VCodecList = PickList(video, "VCodecList", VideoCodecs);
    vf->addRow("Codec:", VCodecList);
    VBitrateList = PickList(video, "VBitrateList", VideoBitrates, true);
    vf->addRow("Bitrate (kbit/s):", VBitrateList);
    VSizeList = PickList(video, "VSizeList", VideoSizes);
    vf->addRow("Size:", VSizeList);
    WidthEdit = Named(new QLineEdit(video), "WidthEdit");
    HeightEdit = Named(new QLineEdit(video), "HeightEdit");
    auto *size = new QHBoxLayout;
    for (QLineEdit *e : {WidthEdit, HeightEdit}) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,5}"), e));
        e->setMaximumWidth(70);
    }
    size->addWidget(WidthEdit);
    size->addWidget(new QLabel("x", video));
    size->addWidget(HeightEdit);
    size->addStretch();
    vf->addRow("Width x Height:", size);
    VFPSList = PickList(video, "VFPSList", FrameRates, true);
    vf->addRow("Frame rate:", VFPSList);
    VASRList = PickList(video, "VASRList", Aspects);
    vf->addRow("Aspect ratio:", VASRList);

    auto *audio = new QGroupBox("Audio", this);
    auto *af = new QFormLayout(audio);
    ACodecList = PickList(audio, "ACodecList", AudioCodecs);
    af->addRow("Codec:", ACodecList);
    ABitrateList = PickList(audio, "ABitrateList", AudioBitrates, true);
    af->addRow("Bitrate (kbit/s):", ABitrateList);
    ASampleRateList = PickList(audio, "ASampleRateList", SampleRates);
    af->addRow("Sample rate:", ASampleRateList);
    AChanList = PickList(audio, "AChanList", Channels);
    af->addRow("Channels:", AChanList);

    auto *other = new QGroupBox("Output", this);
    auto *of = new QFormLayout(other);
    EncoderList = PickList(other, "EncoderList", Encoders);
    of->addRow("Encoder:", EncoderList);
    LContainerList = PickList(other, "LContainerList", Containers);
    of->addRow("Container:", LContainerList);
    // These two have no row in any layout but still carry the profile's custom texts: SetValues
    // fills them and ValuesFromControls reads them, so saving a profile doesn't drop them.
    CustomVideoEdit = Named(new QLineEdit(this), "CustomVideoEdit");
    CustomAudioEdit = Named(new QLineEdit(this), "CustomAudioEdit");
    CustomVideoEdit->hide();
    CustomAudioEdit->hide();

    auto *values = new QVBoxLayout;
    values->addWidget(video);
    values->addWidget(audio);
    values->addWidget(other);
    values->addStretch();

    auto *lists = new QHBoxLayout;
    lists->addWidget(ProfileList, 1);
    lists->addLayout(values);

    NewProfileBtn = Named(new QPushButton("New", this), "NewProfileBtn");
    SaveProfileBtn = Named(new QPushButton("Save", this), "SaveProfileBtn");
    DeleteBtn = Named(new QPushButton("Delete", this), "DeleteBtn");
    ResetBtn = Named(new QPushButton("Reset Values", this), "ResetBtn");
    RefreshBtn = Named(new QPushButton("Refresh", this), "RefreshBtn");
    CloseBtn = Named(new QPushButton("Close", this), "CloseBtn");
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {NewProfileBtn, SaveProfileBtn, DeleteBtn, ResetBtn, RefreshBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(CloseBtn);

    auto *main = new QVBoxLayout(this);
    main->addLayout(lists, 1);
    main->addLayout(buttons);

    connect(ProfileList, &QListWidget::currentRowChanged, this, [this] {
        if (!FUpdating)
            LoadProfileIntoEditor();
    });
    for (QComboBox *c : {VCodecList, VBitrateList, VFPSList, VASRList, ACodecList, ABitrateList,
                         ASampleRateList, AChanList, EncoderList, LContainerList}) {
        connect(c, &QComboBox::currentIndexChanged, this, &TProfileForm::Changed);
        if (c->isEditable())
            connect(c, &QComboBox::editTextChanged, this, &TProfileForm::Changed);
    }
    connect(VSizeList, &QComboBox::currentIndexChanged, this, [this] {
        if (!FUpdating)
            VSizeListChange();
        Changed();
    });
    connect(WidthEdit, &QLineEdit::textChanged, this, &TProfileForm::SizeEditChange);
    connect(HeightEdit, &QLineEdit::textChanged, this, &TProfileForm::SizeEditChange);
    connect(CustomVideoEdit, &QLineEdit::textChanged, this, &TProfileForm::Changed);
    connect(CustomAudioEdit, &QLineEdit::textChanged, this, &TProfileForm::Changed);
    connect(NewProfileBtn, &QPushButton::clicked, this, &TProfileForm::NewProfileBtnClick);
    connect(SaveProfileBtn, &QPushButton::clicked, this, &TProfileForm::SaveProfileBtnClick);
    connect(DeleteBtn, &QPushButton::clicked, this, &TProfileForm::DeleteBtnClick);
    connect(ResetBtn, &QPushButton::clicked, this, &TProfileForm::ResetBtnClick);
    connect(RefreshBtn, &QPushButton::clicked, this, &TProfileForm::RefreshBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);

    SetValues(TProfileValues());
    LoadList();
    SaveProfileBtn->setEnabled(false);
}

// Enabling Save is the record that something was edited. Nothing happens while FUpdating is set,
// so values loaded by code don't count as edits.
void TProfileForm::Changed() {
    if (!FUpdating)
        SaveProfileBtn->setEnabled(true);
}

// Rebuilds the visible list from FNames and selects a row, or none when it is out of range.
// FUpdating silences currentRowChanged, so no file is read; a caller that wants the values loaded
// must call LoadProfileIntoEditor itself.
void TProfileForm::FillList(int select) {
    FUpdating = true;
    ProfileList->clear();
    ProfileList->addItems(FNames);
    // Wide enough for the longest name, within reason.
    const int wanted = ProfileList->sizeHintForColumn(0) + 2 * ProfileList->frameWidth() +
                       ProfileList->verticalScrollBar()->sizeHint().width() + 8;
    // A wanted width of 240 gives 300 pixels, 420 stays 420, and 700 is cut to 560.
    ProfileList->setMinimumWidth(qBound(300, wanted, 560));
    ProfileList->setCurrentRow(select >= 0 && select < FNames.size() ? select : -1);
    FUpdating = false;
}

// When loading fails, the names from before are kept. Either way the selection is gone afterwards,
// so callers note the row or name they need before calling this.
void TProfileForm::LoadList() {
    QStringList names;
    if (FController.Profiles().LoadProfiles(names))
        FNames = names;
    FillList(-1);
}

int TProfileForm::SelectedIndex() const {
    return ProfileList->currentRow();
}

void TProfileForm::SelectProfile(int index) {
    FillList(index);
    LoadProfileIntoEditor();
}

// Puts a whole record into the controls. The size list's handler is live for one step and can
// enable Save, so callers disable Save afterwards.
void TProfileForm::SetValues(const TProfileValues &v) {
    FUpdating = true;
    SetIndex(VCodecList, v.VCodec);
    VBitrateList->setEditText(v.VBitrate);
    FUpdating = false;
    // The size list's rule runs, then the file's width and height win.
    FSizeListChanging = true;
    SetIndex(VSizeList, VideoSizes.indexOf(v.VideoSize));
    FSizeListChanging = false;
    FUpdating = true;
    // Called directly because setting the index sends no signal when it is already the current
    // one, yet the boxes must still be enabled or disabled for it.
    VSizeListChange();
    FSizeListChanging = true;
    WidthEdit->setText(v.Width);
    HeightEdit->setText(v.Height);
    FSizeListChanging = false;
    VFPSList->setEditText(v.FPS);
    const int fps = FrameRates.indexOf(v.FPS);
    if (fps >= 0)
        VFPSList->setCurrentIndex(fps);
    SetIndex(VASRList, v.VAR);
    SetIndex(ACodecList, v.ACodec);
    ABitrateList->setEditText(v.ABitrate);
    SetIndex(ASampleRateList, v.ASR);
    SetIndex(AChanList, v.AChan);
    SetIndex(EncoderList, v.Encoder);
    SetIndex(LContainerList, v.Container);
    CustomVideoEdit->setText(v.CustomVideo);
    CustomAudioEdit->setText(v.CustomAudio);
    FUpdating = false;
}

void TProfileForm::LoadProfileIntoEditor() {
    const int i = SelectedIndex();
    if (i < 0 || i >= FNames.size())
        return;
    TProfileValues v;
    if (!TProfiles::ReadProfile(FController.Profiles().PathOf(FNames.at(i)), v)) {
        Services::ui().showMessage("Error", "Cannot find profile file!", TMsgKind::Error);
        return;
    }
    SetValues(v);
    SaveProfileBtn->setEnabled(false);
}

// The reverse of SetValues. Editable lists and the size list are read as text, so a typed bitrate
// survives; the others are stored as an index, with -1 for no selection.
TProfileValues TProfileForm::ValuesFromControls() const {
    TProfileValues v;
    v.VCodec = VCodecList->currentIndex();
    v.VBitrate = VBitrateList->currentText();
    v.VideoSize = VSizeList->currentText();
    v.Width = WidthEdit->text();
    v.Height = HeightEdit->text();
    v.FPS = VFPSList->currentText();
    v.VAR = VASRList->currentIndex();
    v.ACodec = ACodecList->currentIndex();
    v.ABitrate = ABitrateList->currentText();
    v.ASR = ASampleRateList->currentIndex();
    v.AChan = AChanList->currentIndex();
    v.Encoder = EncoderList->currentIndex();
    v.Container = LContainerList->currentIndex();
    v.CustomVideo = CustomVideoEdit->text();
    v.CustomAudio = CustomAudioEdit->text();
    return v;
}

// Applies the chosen size entry to the boxes. Entry 0 locks them and leaves their text; any other
// index unlocks them, and the text is replaced if SizeOfItem knows a size for it.
void TProfileForm::VSizeListChange() {
    const int index = VSizeList->currentIndex();
    if (index == 0) {
        WidthEdit->setEnabled(false);
        HeightEdit->setEnabled(false);
        return;
    }
    WidthEdit->setEnabled(true);
    HeightEdit->setEnabled(true);
    QString w, h;
    if (OptionCoupling::SizeOfItem(index, w, h)) {
        // Without the flag, setting the width would make SizeEditChange look up the new width with
        // the old height and move the size list away from the user's pick.
        FSizeListChanging = true;
        WidthEdit->setText(w);
        HeightEdit->setText(h);
        FSizeListChanging = false;
    }
}

void TProfileForm::SizeEditChange() {
    if (FSizeListChanging)
        return;
    Changed();
    if (FUpdating)
        return;
    const int index = OptionCoupling::SizeIndexOf(WidthEdit->text(), HeightEdit->text());
    // Held while the typed size picks its list entry, so the size list's handler skips
    // VSizeListChange and can't overwrite what the user is typing.
    FUpdating = true;
    SetIndex(VSizeList, index);
    FUpdating = false;
}

void TProfileForm::NewProfileBtnClick() {
    Services::ui().askText(this, "Please enter a name for new profile", "Name", "",
                           [this](const QString &name, bool ok) {
                               if (ok && !name.isEmpty())
                                   AddNewProfileName(name);
                           });
}

// Adds the name to the list only; the file is written at the first Save. "Phone" becomes "[User]
// Phone", and a name already listed is selected instead of added twice. The controls keep their
// values, so the new profile starts from whatever the editor shows.
void TProfileForm::AddNewProfileName(const QString &name) {
    if (!TProfiles::IsValidProfileName(name)) {
        Services::ui().showMessage("Error", "Given profile name is not valid!", TMsgKind::Error);
        return;
    }
    const QString full = "[User] " + name;
    int index = FNames.indexOf(full);
    if (index < 0) {
        FNames << full;
        index = FNames.size() - 1;
    }
    FillList(index);
    SaveProfileBtn->setEnabled(true);
}

// Reloads this list and, through the controller, the main window's one, with the same index for
// both, then reads that entry's file. Save is disabled last in any case, as the load is skipped
// for an index out of range and can fail.
void TProfileForm::ReloadBoth(int index) {
    LoadList();
    FillList(index);
    FController.ReloadProfiles(index);
    if (index >= 0 && index < FNames.size())
        LoadProfileIntoEditor();
    SaveProfileBtn->setEnabled(false);
}

void TProfileForm::SaveProfileBtnClick() {
    const int i = SelectedIndex();
    if (i < 0 || i >= FNames.size()) {
        Services::ui().showMessage("Error",
                                   "Please select an existing profile or create a new one using "
                                   "\"New\" button.",
                                   TMsgKind::Error);
        return;
    }
    const QString name = FNames.at(i);
    if (!TProfiles::WriteProfile(FController.Profiles().PathOf(name), ValuesFromControls())) {
        Services::ui().showMessage("Error", "Cannot save profile file!", TMsgKind::Error);
        return;
    }
    // The lists are sorted by name: select the saved profile where it now is.
    LoadList();
    ReloadBoth(qMax(0, FNames.indexOf(name)));
}

void TProfileForm::DeleteBtnClick() {
    const int i = SelectedIndex();
    const QString name = i >= 0 && i < FNames.size() ? FNames.at(i) : QString();
    if (name.isEmpty() || !FController.Profiles().DeleteProfile(name))
        Services::ui().showMessage("Error", "Selected profile somehow does not exist!",
                                   TMsgKind::Error);
    LoadList();
    // After a deletion the same row holds the next profile, so the row is kept, or steps back at
    // the end: with five entries, deleting row 4 leaves four and selects row 3, while row 2 stays
    // row 2. Deleting the sole entry gives -1.
    int index = i;
    if (index >= FNames.size())
        index = FNames.size() - 1;
    ReloadBoth(index);
}

// The handlers run as they do for a user's pick, so any real change enables Save and a new size
// entry goes through VSizeListChange. The container and the custom texts are left alone.
void TProfileForm::ResetBtnClick() {
    SetIndex(VCodecList, vcXvid);
    VBitrateList->setCurrentIndex(6);
    VSizeList->setCurrentIndex(6);
    VFPSList->setCurrentIndex(0);
    VASRList->setCurrentIndex(1);
    ACodecList->setCurrentIndex(acAAC);
    ABitrateList->setCurrentIndex(7);
    ASampleRateList->setCurrentIndex(5);
    AChanList->setCurrentIndex(1);
    EncoderList->setCurrentIndex(enMEncoder);
}

// Both rows are read first, since LoadList clears the editor's selection. The selected file isn't
// loaded here, so values being edited stay in the controls.
void TProfileForm::RefreshBtnClick() {
    const int editorIndex = SelectedIndex();
    const int mainIndex = FController.ProfileIndex();
    LoadList();
    FillList(editorIndex);
    FController.ReloadProfiles(mainIndex);
}

// Starts each showing on the main window's current profile, if its index lies within this list,
// with no change pending.
void TProfileForm::showEvent(QShowEvent *event) {
    const int index = FController.ProfileIndex();
    if (index >= 0 && index < FNames.size())
        SelectProfile(index);
    SaveProfileBtn->setEnabled(false);
    QWidget::showEvent(event);
}

void TProfileForm::closeEvent(QCloseEvent *event) {
    // Unsaved changes: the window stays open while the user is asked; Yes closes it.
    if (SaveProfileBtn->isEnabled() && !FCloseConfirmed) {
        event->ignore();
        Services::ui().ask(this, "Confirm", "You changed some values. Close anyway?",
                           TButtons::YesNo, TMsgKind::Question, [this](TAnswer answer) {
                               if (answer != TAnswer::Yes)
                                   return;
                               // Closed from the event loop: a close asked for inside
                               // the close that asked would be ignored.
                               QMetaObject::invokeMethod(
                                   this,
                                   [this] {
                                       FCloseConfirmed = true;
                                       // close() runs closeEvent before it returns, so the
                                       // confirmation covers just this one attempt and the next
                                       // unsaved change asks again.
                                       close();
                                       FCloseConfirmed = false;
                                   },
                                   Qt::QueuedConnection);
                           });
        return;
    }
    SaveProfileBtn->setEnabled(false);
    // A new name that was never saved has no file: it leaves the list.
    const int index = SelectedIndex();
    LoadList();
    FillList(index);
    event->accept();
    emit closed();
}
