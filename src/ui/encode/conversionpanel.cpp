/*
 * Keeps the panel's controls, the converter's options record and the secondary windows in step. A
 * user's change travels from a control's signal into the record and, for the choices the summary
 * depends on, on to a rebuild of the summary. A change made elsewhere arrives as a controller or
 * frame signal and is copied back by RefreshControls. FUpdating marks that second direction, so
 * that setting a control does not count as a user's choice. Opening a secondary window disables
 * the main window, and that window's closed signal enables it again.
 */
#include "conversionpanel.h"

#include "formcontrols.h"

#include "advancedoptionsform.h"
#include "app/appframe.h"
#include "app/desktop.h"
#include "app/services.h"
#include "app/userinterface.h"
#include "effectform.h"
#include "encode/optioncoupling.h"
#include "encode/optionscontroller.h"
#include "media/fileinfoitem.h"
#include "profileform.h"
#include "run/afterrun.h"
#include "run/conversionrun.h"
#include "run/converter.h"
#include "run/queueexport.h"
#include "settings/settings.h"
#include "summarytree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace FormControls;
using namespace OptionLists;

TConversionPanel::TConversionPanel(TAppFrame &frame, TConverter &converter, QWidget *parent)
    : QWidget(parent), FFrame(frame), FConverter(converter),
      FController(std::make_unique<TOptionsController>(converter.Options(), converter.Choices(),
                                                       converter.Folders())) {
    setObjectName(QStringLiteral("ConversionPanel"));
    // Comes first because the refreshes below use the control pointers without testing them.
    CreateControls();

    // The secondary windows are created now and read their keys.
    FController->LoadCodecOptions();
    FController->LoadFilterSettings();
    // The windows get no parent, so these pointers are their only owners. TEffectForm fills its
    // controls from the record while it is constructed, which is why the settings are loaded
    // before this point.
    FCodecForm = std::make_unique<TAdvancedOptionsForm>(converter, *FController);
    FEffectForm = std::make_unique<TEffectForm>(converter, *FController);
    FProfileForm = std::make_unique<TProfileForm>(*FController);

    // The summary is rebuilt before the main window becomes usable, so it already shows the
    // choices made in the codec window.
    connect(FCodecForm.get(), &TAdvancedOptionsForm::closed, this, [this] {
        UpdateSummary();
        SetMainWindowEnabled(true);
    });
    connect(FEffectForm.get(), &TEffectForm::closed, this, [this] { SetMainWindowEnabled(true); });
    // Closing the editor takes the same path as picking a profile from the list, whether or not
    // anything was edited.
    connect(FProfileForm.get(), &TProfileForm::closed, this, [this] {
        SetMainWindowEnabled(true);
        ProfileListChange();
    });
    // The record has changed as a whole, so each view of it is read again. The lambda uses both
    // forms and is therefore connected only once they exist.
    connect(FController.get(), &TOptionsController::optionsChanged, this, [this] {
        RefreshControls();
        FCodecForm->RefreshControls();
        FEffectForm->RefreshControls();
    });
    connect(FController.get(), &TOptionsController::profilesChanged, this,
            &TConversionPanel::FillProfileList);
    // UpdateSummary returns nothing. The tree comes back through this signal, so the list is
    // filled in one place whoever asked for the rebuild.
    connect(FController.get(), &TOptionsController::summaryChanged, this,
            [this](const TSummaryTree &tree) { FillSummaryTree(MainSummaryList, tree); });
    connect(&TSettings::Instance(), &TSettings::Changed, this, &TConversionPanel::UpdateSummary);
    ConnectCore();
    RefreshControls();
}

// Defined here and not in the header, because the unique_ptr members need the complete form and
// controller types to delete them, and the header only declares those types.
TConversionPanel::~TConversionPanel() = default;

// Creates and lays out the controls first and connects them last, so that filling the lists runs
// none of the handlers. The first values come later, from RefreshControls.
void TConversionPanel::CreateControls() {
    // Codecs and container.
    auto *codecs = new QGroupBox("Encoding", this);
    auto *cg = new QGridLayout(codecs);
    VideoEncoderList = PickList(codecs, "VideoEncoderList", VideoCodecs);
    AudioEncoderList = PickList(codecs, "AudioEncoderList", AudioCodecs);
    ContainerList = PickList(codecs, "ContainerList", Containers);
    EncoderList = PickList(codecs, "EncoderList", Encoders);
    // Hidden, but still connected and refreshed like the visible lists, so its index must stay
    // valid for the record's Encoder field.
    EncoderList->hide();
    cg->addWidget(new QLabel("Video codec:", codecs), 0, 0);
    cg->addWidget(VideoEncoderList, 0, 1);
    cg->addWidget(new QLabel("Audio codec:", codecs), 1, 0);
    cg->addWidget(AudioEncoderList, 1, 1);
    cg->addWidget(new QLabel("Container:", codecs), 2, 0);
    cg->addWidget(ContainerList, 2, 1);
    DoTwoPassBtn = Named(new QCheckBox("Do two pass encoding", codecs), "DoTwoPassBtn");
    EnableSubBtn = Named(new QCheckBox("Enable subtitles", codecs), "EnableSubBtn");
    ExportScriptBtn = Named(new QCheckBox("Export to script", codecs), "ExportScriptBtn");
    ExportScriptBtn->hide();
    cg->addWidget(DoTwoPassBtn, 0, 2);
    cg->addWidget(EnableSubBtn, 1, 2);
    VideoSettingsBtn =
        Named(new QPushButton("Video and Audio Options", codecs), "VideoSettingsBtn");
    SubOptionsBtn = Named(new QPushButton("Subtitle Options", codecs), "SubOptionsBtn");
    cg->addWidget(VideoSettingsBtn, 2, 2);
    cg->addWidget(SubOptionsBtn, 3, 2);
    cg->setColumnStretch(1, 1);

    // Profiles and output folder.
    auto *profiles = new QGroupBox("Profile and output", this);
    auto *pg = new QGridLayout(profiles);
    ProfileList = Named(new QComboBox(profiles), "ProfileList");
    ProfileList->setMinimumContentsLength(28);
    // The width follows the 28 characters set above instead of the longest profile name, so a long
    // name cannot widen the whole panel.
    ProfileList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ProfileList->setMaxVisibleItems(20);
    ApplyProfileBtn = Named(new QPushButton("Apply", profiles), "ApplyProfileBtn");
    NewProfileBtn = Named(new QPushButton("New/Edit", profiles), "NewProfileBtn");
    pg->addWidget(new QLabel("Profiles:", profiles), 0, 0);
    pg->addWidget(ProfileList, 0, 1, 1, 2);
    pg->addWidget(ApplyProfileBtn, 0, 3);
    pg->addWidget(NewProfileBtn, 0, 4);
    EditSearch = Named(new QLineEdit(profiles), "EditSearch");
    EditSearch->setPlaceholderText("for example: hd 720");
    // QLineEdit has no signal for gaining focus, so eventFilter has to watch for it.
    EditSearch->installEventFilter(this);
    pg->addWidget(new QLabel("Search:", profiles), 1, 0);
    pg->addWidget(EditSearch, 1, 1, 1, 2);
    DirectoryEdit = Named(new QLineEdit(profiles), "DirectoryEdit");
    SelectBtn = Named(new QPushButton("Browse", profiles), "SelectBtn");
    OpenOutDirBtn = Named(new QPushButton("Open", profiles), "OpenOutDirBtn");
    UseSourceChkBtn = Named(new QCheckBox("Same as source", profiles), "UseSourceChkBtn");
    pg->addWidget(new QLabel("Output Path:", profiles), 2, 0);
    pg->addWidget(DirectoryEdit, 2, 1, 1, 2);
    pg->addWidget(SelectBtn, 2, 3);
    pg->addWidget(OpenOutDirBtn, 2, 4);
    pg->addWidget(UseSourceChkBtn, 3, 1);
    SettingsBtn = Named(new QPushButton("Settings", profiles), "SettingsBtn");
    StartBtn = Named(new QPushButton("Start", profiles), "StartBtn");
    StartBtn->setToolTip("Start converting the files of the list");
    pg->addWidget(SettingsBtn, 3, 3);
    pg->addWidget(StartBtn, 3, 4);
    pg->setColumnStretch(1, 1);

    MainSummaryList = Named(new QTreeWidget(this), "MainSummaryList");
    MainSummaryList->setHeaderHidden(true);
    MainSummaryList->setMinimumWidth(260);
    MainSummaryList->setMinimumHeight(120);
    MainSummaryList->setRootIsDecorated(true);
    MainSummaryList->setIndentation(14);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch factors share the width 3:4:2. At 1800 pixels that is about 600, 800 and 400,
    // leaving aside spacing and minimum widths.
    layout->addWidget(codecs, 3);
    layout->addWidget(profiles, 4);
    layout->addWidget(MainSummaryList, 2);

    // currentIndexChanged is also emitted when the program sets the index, so without the flag
    // each refresh would run the codec coupling again.
    connect(VideoEncoderList, &QComboBox::currentIndexChanged, this, [this] {
        if (!FUpdating)
            VideoEncoderListChange();
    });
    connect(AudioEncoderList, &QComboBox::currentIndexChanged, this, [this] {
        if (!FUpdating)
            AudioEncoderListChange();
    });
    // The row number itself is stored, so reordering the entries of the list changes the meaning
    // of stored values.
    connect(ContainerList, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (FUpdating)
            return;
        FConverter.Options().Container = i;
        UpdateSummary();
    });
    connect(EncoderList, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (FUpdating)
            return;
        FConverter.Options().Encoder = i;
        UpdateSummary();
    });
    connect(DoTwoPassBtn, &QCheckBox::toggled, this, [this](bool on) {
        if (!FUpdating)
            FConverter.Options().TwoPass = on;
    });
    connect(EnableSubBtn, &QCheckBox::toggled, this, [this](bool on) {
        if (FUpdating)
            return;
        FConverter.Options().BurnSubtitles = on;
        UpdateSummary();
    });
    connect(ExportScriptBtn, &QCheckBox::toggled, this, [this](bool on) {
        if (!FUpdating)
            FConverter.Options().ExportScript = on;
    });
    // Runs on each keystroke, so the record may hold a half-typed path. Nothing here checks that
    // the folder exists.
    connect(DirectoryEdit, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (!FUpdating)
            FConverter.Options().OutputFolder = t;
    });
    // The write is skipped during a refresh, but the enabling is not: it reads the record, which
    // by then holds the new value in both cases.
    connect(UseSourceChkBtn, &QCheckBox::toggled, this, [this](bool on) {
        if (!FUpdating)
            FConverter.Options().UseSourceFolder = on;
        UseSourceChkBtnClick();
    });
    connect(SelectBtn, &QPushButton::clicked, this, &TConversionPanel::SelectBtnClick);
    connect(OpenOutDirBtn, &QPushButton::clicked, this, &TConversionPanel::OpenOutDirBtnClick);
    connect(ProfileList, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (FUpdating)
            return;
        // Raised so that a profilesChanged signal sent during this call does not refill the list
        // while it is still reporting its own change. It is lowered before ProfileListChange, so
        // that updates caused by applying the profile are taken over normally.
        FUpdating = true;
        FController->SetProfileIndex(i);
        FUpdating = false;
        ProfileListChange();
    });
    // Picking the row that is already current emits no index change, so this button is the way to
    // apply the same profile again.
    connect(ApplyProfileBtn, &QPushButton::clicked, this, &TConversionPanel::ProfileListChange);
    connect(SubOptionsBtn, &QPushButton::clicked, this, &TConversionPanel::ProfileListChange);
    connect(NewProfileBtn, &QPushButton::clicked, this, &TConversionPanel::ShowProfileEditor);
    connect(VideoSettingsBtn, &QPushButton::clicked, this, &TConversionPanel::ShowCodecOptions);
    // The panel does not start the run itself. It only passes the request to the frame.
    connect(StartBtn, &QPushButton::clicked, &FFrame, &TAppFrame::startConversionRequested);
    connect(EditSearch, &QLineEdit::textChanged, this,
            [this](const QString &t) { FController->SearchChanged(t); });
}

void TConversionPanel::ConnectCore() {
    connect(&FFrame, &TAppFrame::loadProfilesRequested, this,
            [this] { FController->LoadProfiles(); });
    connect(&FFrame, &TAppFrame::loadMainChoicesRequested, this,
            [this] { FController->LoadMainWindowState(); });
    // "Same as source" rule and the codec option controls for the loaded codecs.
    connect(&FFrame, &TAppFrame::applyOptionControlsRequested, this, [this] {
        // The refresh runs under FUpdating, which holds back the codec handlers that would
        // otherwise update the codec window, hence the explicit call after it.
        RefreshControls();
        FCodecForm->UpdateCodecEnabling();
    });
    connect(&FFrame, &TAppFrame::refreshOptionSummaryRequested, this,
            &TConversionPanel::UpdateSummary);
    connect(&FFrame, &TAppFrame::saveMainChoicesRequested, this,
            [this] { FController->SaveMainWindowState(); });
    connect(&FFrame, &TAppFrame::closeQueryRequested, this,
            [this] { FController->SaveCodecOptions(); });
}

// Brings the list in line with the controller's names and selected index, without reporting either
// as a user's choice.
void TConversionPanel::FillProfileList() {
    // Reached while a selection is being handled. With 12 rows and 12 names the list is left
    // alone; with 13 names it is filled again.
    if (FUpdating && ProfileList->count() == FController->ProfileNames().size())
        return;
    // The former value is restored at the end instead of false, so a call nested in another update
    // does not end that update's protection early.
    const bool was = FUpdating;
    FUpdating = true;
    QStringList current;
    for (int i = 0; i < ProfileList->count(); ++i)
        current << ProfileList->itemText(i);
    // Rows are replaced only when the names differ, so a mere change of index does not rebuild the
    // list.
    if (current != FController->ProfileNames()) {
        ProfileList->clear();
        ProfileList->addItems(FController->ProfileNames());
    }
    const int index = FController->ProfileIndex();
    // An index outside the rows clears the selection. With 5 rows, 4 selects the last one, while 5
    // or -1 gives -1.
    ProfileList->setCurrentIndex(index >= 0 && index < ProfileList->count() ? index : -1);
    FUpdating = was;
}

// Copies the record into the controls with the handlers held back. The flag is saved and restored
// because this can run inside another update.
void TConversionPanel::RefreshControls() {
    const ConversionOptions &o = FConverter.Options();
    const bool was = FUpdating;
    FUpdating = true;
    VideoEncoderList->setCurrentIndex(o.VideoCodec);
    AudioEncoderList->setCurrentIndex(o.AudioCodec);
    ContainerList->setCurrentIndex(o.Container);
    EncoderList->setCurrentIndex(o.Encoder);
    DoTwoPassBtn->setChecked(o.TwoPass);
    EnableSubBtn->setChecked(o.BurnSubtitles);
    ExportScriptBtn->setChecked(o.ExportScript);
    // setText moves the cursor to the end, so an unchanged path is not set again. Otherwise a
    // refresh during typing would disturb the edit.
    if (DirectoryEdit->text() != o.OutputFolder)
        DirectoryEdit->setText(o.OutputFolder);
    UseSourceChkBtn->setChecked(o.UseSourceFolder);
    FUpdating = was;
    // toggled is emitted only when the check state changes, so the folder controls are enabled or
    // disabled here for the case where it stayed the same.
    UseSourceChkBtnClick();
}

void TConversionPanel::UpdateSummary() {
    FController->UpdateSummary();
}

// The coupling receives the whole record and not just the codec field, so the controls are read
// again afterwards to show whatever else it set.
void TConversionPanel::VideoEncoderListChange() {
    OptionCoupling::VideoCodecChosen(FConverter.Options(), VideoEncoderList->currentIndex());
    RefreshControls();
    FCodecForm->UpdateCodecEnabling();
    UpdateSummary();
}

// Only one field is written and it comes from the list itself, so unlike the video codec this
// needs no refresh of the panel.
void TConversionPanel::AudioEncoderListChange() {
    FConverter.Options().AudioCodec = AudioEncoderList->currentIndex();
    FCodecForm->UpdateCodecEnabling();
    UpdateSummary();
}

// Decides from the record and not from the check box, so the record must be written before this is
// called.
void TConversionPanel::UseSourceChkBtnClick() {
    const bool own = !FConverter.Options().UseSourceFolder;
    DirectoryEdit->setEnabled(own);
    OpenOutDirBtn->setEnabled(own);
    SelectBtn->setEnabled(own);
}

// Tab 0 has the folder controls, the subtitle box and Start; tab 1 has only the folder controls;
// other tabs have none of them. Nothing changes during a run.
void TConversionPanel::MainTabChanged(int index) {
    if (FConverter.Run().IsRunning())
        return;
    const bool converter = index == 0;
    // The downloader saves into the output folder too: its folder controls stay
    // usable while it is idle (a run disables the whole panel).
    const bool folder = converter || index == 1;
    for (QWidget *w :
         std::initializer_list<QWidget *>{DirectoryEdit, SelectBtn, OpenOutDirBtn, UseSourceChkBtn})
        w->setEnabled(folder);
    EnableSubBtn->setEnabled(converter);
    // The loop has enabled all four controls, and this takes three back when the source folder is
    // used, leaving only the check box. On other tabs it must not run, since it could enable those
    // three again.
    if (folder)
        UseSourceChkBtnClick();
    StartBtn->setVisible(converter);
}

void TConversionPanel::SelectBtnClick() {
    const QString current = FConverter.Options().OutputFolder;
    // A folder that no longer exists is not offered as the starting point; the chooser gets an
    // empty path instead.
    const QString start = QFileInfo(current).isDir() ? current : QString();
    Services::ui().chooseFolder(this, "Output Path", start, [this](const QString &folder) {
        // An empty result leaves the record as it was. Otherwise the record is written directly,
        // because the refresh sets the edit under FUpdating and its handler would store nothing.
        if (folder.isEmpty())
            return;
        FConverter.Options().OutputFolder = folder;
        RefreshControls();
    });
}

void TConversionPanel::OpenOutDirBtnClick() {
    OpenOutputFolder(FConverter.Options().OutputFolder);
}

void TConversionPanel::ProfileListChange() {
    FController->ProfileListChange();
}

// Acts on the top-level window, so the tabs and menus are covered as well as this panel. Each call
// with false relies on the closed signal of the window shown next to undo it; a new secondary
// window needs the same pair.
void TConversionPanel::SetMainWindowEnabled(bool on) {
    if (QWidget *w = window())
        w->setEnabled(on);
}

void TConversionPanel::ShowCodecOptions() {
    SetMainWindowEnabled(false);
    FCodecForm->show();
    FCodecForm->raise();
}

void TConversionPanel::ShowFilters(const QStringList &filePaths) {
    SetMainWindowEnabled(false);
    FEffectForm->ShowForFiles(filePaths);
}

// The paths keep the order of the media list, because the Filters window reports the file to
// preview by row number alone.
void TConversionPanel::ShowFiltersForMediaList() {
    QStringList paths;
    for (int i = 0; i < FConverter.MediaList().count(); ++i)
        paths << FConverter.MediaList().item(i).FilePath;
    ShowFilters(paths);
}

void TConversionPanel::ShowDvdFilters() {
    SetMainWindowEnabled(false);
    FEffectForm->ShowForDvd();
}

void TConversionPanel::ShowProfileEditor() {
    SetMainWindowEnabled(false);
    FProfileForm->show();
    FProfileForm->raise();
}

// The event is only observed. The base class result is passed on, so the edit still receives its
// focus event.
bool TConversionPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == EditSearch && event->type() == QEvent::FocusIn)
        FController->SearchFocused();
    return QWidget::eventFilter(watched, event);
}

void TConversionPanel::ExportForParallelClick() {
    ExportQueueForParallel(FConverter, this);
}
