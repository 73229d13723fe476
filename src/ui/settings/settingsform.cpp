/*
 * Edits the program's settings in a window that writes accepted changes straight into the
 * TSettings model, so there is no apply or cancel step. Values travel both ways: UpdateControls
 * copies the model into the controls, and the handlers made in Connect copy a control back and
 * announce the change. FUpdating is what keeps one direction from setting off the other. The
 * constructor depends on its order: load the model, build the pages, fill them, then connect. The
 * file is written on closing, after a confirmed reset and in the destructor, while CreateFor ties
 * the window to the shell's menu and buttons.
 */
#include "settingsform.h"

#include "app/appframe.h"
#include "app/services.h"
#include "app/uishell.h"
#include "app/userinterface.h"
#include "logs/logs.h"
#include "run/converter.h"
#include "settings/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The form made by CreateFor, or null before that and after its destruction. It is not owned here.
TSettingsForm *GCurrent = nullptr;

QCheckBox *CheckBox(const QString &name, const QString &caption, QWidget *parent) {
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QComboBox *ComboBox(const QString &name, const QStringList &items, QWidget *parent) {
    auto *list = new QComboBox(parent);
    list->setObjectName(name);
    list->addItems(items);
    return list;
}

QLineEdit *LineEdit(const QString &name, QWidget *parent) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// A track bar with the read-only edit beside it that shows its number.
QWidget *BarWithEdit(QSlider *bar, QLineEdit *edit, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The edit leaves here read-only, so MakeEditable has to be called after this function; in the
    // other order its effect would be lost.
    edit->setReadOnly(true);
    edit->setMaximumWidth(48);
    edit->setAlignment(Qt::AlignCenter);
    layout->addWidget(bar, 1);
    layout->addWidget(edit);
    return row;
}

// Up and Down keys in an edit step its track bar by one.
class TBarKeys : public QObject {
public:
    TBarKeys(QSlider *bar, QObject *parent) : QObject(parent), FBar(bar) {}

protected:
    // Returning true keeps the arrow key from the edit. The slider clamps what it is given, so Up
    // on a bar with the maximum 8 asks for 9 and stays at 8.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                FBar->setValue(FBar->value() + (key == Qt::Key_Up ? 1 : -1));
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QSlider *FBar;
};

// Makes a bar's number edit take typing (whole numbers in the bar's range, the
// bar follows at once) and the Up and Down keys.
void MakeEditable(QSlider *bar, QLineEdit *edit) {
    edit->setReadOnly(false);
    // The validator copies the bar's limits at this moment, so the range must be set before this
    // call, and a later change would not reach it.
    edit->setValidator(new QIntValidator(bar->minimum(), bar->maximum(), edit));
    edit->installEventFilter(new TBarKeys(bar, edit));
    // textEdited reports typing but not setText, so the number that the bar's own handler writes
    // into the edit does not come back here. An empty text fails the conversion and leaves the bar
    // where it is.
    QObject::connect(edit, &QLineEdit::textEdited, bar, [bar, edit](const QString &text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (ok && value >= bar->minimum() && value <= bar->maximum())
            bar->setValue(value);
    });
    // Leaving the edit with an unfinished number shows the bar's value again.
    QObject::connect(edit, &QLineEdit::editingFinished, bar,
                     [bar, edit] { edit->setText(QString::number(bar->value())); });
}

// An index outside the list selects nothing instead of a wrong entry: 5 in a list of 4 gives -1,
// and so does a negative number.
void SetIndex(QComboBox *list, int index) {
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

} // namespace

// Constructing the form also loads the settings, so code that reads the model afterwards finds the
// loaded values. The model is held by reference and must outlive the form, whose destructor still
// saves it.
TSettingsForm::TSettingsForm(TSettings &settings, const QString &infoDatPath, const QString &title,
                             QWidget *parent)
    : QDialog(parent), FSettings(settings), FTitle(title) {
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Settings"));
    setModal(false);

    // The font list first: FontIndex is a position in it.
    FSettings.LoadFontList();
    FSettings.LoadSettingsFile(infoDatPath);
    for (const QString &note : FSettings.LoadNotes())
        AddToLog(TLogs::MainLogId, note);

    auto *layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->addTab(CreateGeneralPage(), QStringLiteral("General"));
    PageControl->addTab(CreateSubtitlePage(), QStringLiteral("Subtitle"));
    PageControl->addTab(CreateEncodingPage(), QStringLiteral("Encoding"));
    PageControl->addTab(CreateDownloaderPage(), QStringLiteral("Video Downloader"));
    layout->addWidget(PageControl);

    auto *buttons = new QHBoxLayout;
    ResetBtn = new QPushButton(QStringLiteral("Reset"), this);
    ResetBtn->setObjectName(QStringLiteral("ResetBtn"));
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setDefault(true);
    buttons->addWidget(ResetBtn);
    buttons->addStretch(1);
    buttons->addWidget(CloseBtn);
    layout->addLayout(buttons);

    // Filling comes before connecting, so the first fill reaches no handler and cannot be taken
    // for an edit by the user.
    UpdateControls();
    Connect();
    // At least 520 wide, with the height left to the layout: a hint of 430 by 600 becomes 520 by
    // 600.
    resize(sizeHint().expandedTo(QSize(520, 0)));
}

// The check keeps a form that is not the current one from clearing another form's entry.
TSettingsForm::~TSettingsForm() {
    if (GCurrent == this)
        GCurrent = nullptr;
    // The application is ending (also by File, Exit): the keys are written.
    FSettings.SaveSettingsFile();
}

// Creates the window, connects it to the shell and hands it to the caller, who owns it. The
// lambdas keep a plain pointer to the form and references to the frame and the shell, so these
// must stay alive as long as the callbacks can be called.
std::unique_ptr<TSettingsForm> TSettingsForm::CreateFor(TUiShell &shell) {
    TAppFrame &frame = shell.Frame();
    TSettings &settings = TSettings::Instance();
    // Installed before the form exists, so the handler is in place by the time the form's button
    // can be pressed.
    settings.ClearTempFolderHandler = [&frame] { frame.TempFiles().ClearTempFolder(); };
    auto window =
        std::make_unique<TSettingsForm>(settings, frame.Folders().InfoDat(), frame.Title());
    // Shown without blocking the program, but the main window takes no input
    // until the Settings window closes.
    window->setWindowModality(Qt::ApplicationModal);
    TSettingsForm *settingsForm = window.get();
    shell.ServeMenuItem(TUiShell::TMenuItem::Settings, settingsForm,
                        [settingsForm] { settingsForm->ShowSettings(); });
    QObject::connect(settingsForm, &TSettingsForm::closed, &frame,
                     [&frame] { emit frame.refreshOptionSummaryRequested(); });
    // "Do not use trimming" turns the Trim item off at once; its owner turns it on.
    QObject::connect(&settings, &TSettings::TrimChanged, shell.Window(), [&shell](bool on) {
        if (on)
            shell.SetMenuItemEnabled(TUiShell::TMenuItem::Trim, false);
    });
    // The settings were loaded inside the constructor, before the connection above existed, so the
    // starting value has to be applied by hand.
    if (settings.NoTrim)
        shell.SetMenuItemEnabled(TUiShell::TMenuItem::Trim, false);
    shell.ServeSettingsButtons(settingsForm, [settingsForm](bool downloaderPage) {
        if (downloaderPage)
            settingsForm->ShowSettings(DownloaderPage);
        else
            settingsForm->ShowSettings();
    });
    GCurrent = settingsForm;
    return window;
}

// Can return null, so a caller has to check the result.
TSettingsForm *TSettingsForm::Current() {
    return GCurrent;
}

// Like the other page functions, this creates controls without their values, which UpdateControls
// fills in later. The member pointers must be set here, because UpdateControls and Connect use
// them without a check.
QWidget *TSettingsForm::CreateGeneralPage() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    CheckUpdatesChckBtn = CheckBox(QStringLiteral("CheckUpdatesChckBtn"),
                                   QStringLiteral("Check updates on startup"), page);
    layout->addWidget(CheckUpdatesChckBtn);
    ClearTempFolderBtn = new QPushButton(QStringLiteral("Clear temporary files folder"), page);
    ClearTempFolderBtn->setObjectName(QStringLiteral("ClearTempFolderBtn"));
    auto *clearRow = new QHBoxLayout;
    clearRow->addWidget(ClearTempFolderBtn);
    clearRow->addStretch(1);
    layout->addLayout(clearRow);
    auto *form = new QFormLayout;
    DefaultAudioLangEdit = LineEdit(QStringLiteral("DefaultAudioLangEdit"), page);
    DefaultSubLangEdit = LineEdit(QStringLiteral("DefaultSubLangEdit"), page);
    form->addRow(QStringLiteral("Default audio track language:"), DefaultAudioLangEdit);
    form->addRow(QStringLiteral("Default subtitle track language:"), DefaultSubLangEdit);
    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

// FontList takes the fonts in the order of FSettings.Fonts, because FontIndex is stored as a
// position: the third font is index 2. The file path goes along as item data.
QWidget *TSettingsForm::CreateSubtitlePage() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    LangIdList = ComboBox(QStringLiteral("LangIdList"), TSettings::LangIdItems(), page);
    FontList = ComboBox(QStringLiteral("FontList"), {}, page);
    for (const TFontInfoPair &font : FSettings.Fonts)
        FontList->addItem(font.FontName, font.FontFilePath);
    FontList->setMaxVisibleItems(20);
    AutoScaleList = ComboBox(QStringLiteral("AutoScaleList"), TSettings::AutoScaleItems(), page);
    // The pattern below admits one to four digits and up to three decimals, so 4.5 and 1234.567
    // fit and 12345 does not.
    DefScaleEdit = LineEdit(QStringLiteral("DefScaleEdit"), page);
    // The scale goes into the subtitle options of MEncoder: a plain number only.
    DefScaleEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{1,4}(\\.[0-9]{0,3})?")), DefScaleEdit));
    DefScaleEdit->setMaximumWidth(80);
    SubposBar = new QSlider(Qt::Horizontal, page);
    SubposBar->setObjectName(QStringLiteral("SubposBar"));
    SubposBar->setRange(0, 100);
    SubPosEdit = LineEdit(QStringLiteral("SubPosEdit"), page);
    form->addRow(QStringLiteral("Language:"), LangIdList);
    form->addRow(QStringLiteral("Fonts:"), FontList);
    form->addRow(QStringLiteral("Auto-scale method:"), AutoScaleList);
    form->addRow(QStringLiteral("Default scale:"), DefScaleEdit);
    form->addRow(QStringLiteral("Subtitle position:"), BarWithEdit(SubposBar, SubPosEdit, page));
    layout->addLayout(form);
    SubSSABtn = CheckBox(QStringLiteral("SubSSABtn"),
                         QStringLiteral("Don't override SSA or ASS subtitle styles"), page);
    layout->addWidget(SubSSABtn);
    layout->addStretch(1);
    return page;
}

QWidget *TSettingsForm::CreateEncodingPage() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;

    auto *threads = new QHBoxLayout;
    // ProcessNumber stores the position in this list, not the text of the entry, so the order of
    // NumberOfThreadsItems gives the stored number its meaning.
    NumberOfThreadsList =
        ComboBox(QStringLiteral("NumberOfThreadsList"), TSettings::NumberOfThreadsItems(), page);
    ResetThreadBtn = new QPushButton(QStringLiteral("Reset"), page);
    ResetThreadBtn->setObjectName(QStringLiteral("ResetThreadBtn"));
    threads->addWidget(NumberOfThreadsList);
    threads->addWidget(ResetThreadBtn);
    threads->addStretch(1);
    form->addRow(QStringLiteral("Number of processes:"), threads);

    PostEncodeActionList =
        ComboBox(QStringLiteral("PostEncodeActionList"), TSettings::PostEncodeItems(), page);
    form->addRow(QStringLiteral("Post-encode action:"), PostEncodeActionList);
    OverwriteList = ComboBox(QStringLiteral("OverwriteList"), TSettings::OverwriteItems(), page);
    form->addRow(QStringLiteral("If output file already exists:"), OverwriteList);
    layout->addLayout(form);

    auto *threadRow = new QHBoxLayout;
    ThreadChkBtn =
        CheckBox(QStringLiteral("ThreadChkBtn"), QStringLiteral("Use extra threads options"), page);
    // A QLabel does not open links by default. It emits linkActivated instead, which Connect leads
    // to ThreadInfoClick, so the target itself is not visited.
    ThreadInfoLabel = new QLabel(QStringLiteral("<a href=\"#info\">?</a>"), page);
    ThreadInfoLabel->setObjectName(QStringLiteral("ThreadInfoLabel"));
    ThreadInfoLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                             Qt::LinksAccessibleByKeyboard);
    ThreadInfoLabel->setCursor(Qt::PointingHandCursor);
    threadRow->addWidget(ThreadChkBtn);
    threadRow->addWidget(ThreadInfoLabel);
    threadRow->addStretch(1);
    layout->addLayout(threadRow);

    DeleteUnfinBtn =
        CheckBox(QStringLiteral("DeleteUnfinBtn"), QStringLiteral("Delete unfinished files"), page);
    x264Btn = CheckBox(QStringLiteral("x264Btn"),
                       QStringLiteral("Use single process for x264 (recommended)"), page);
    FolderStructBtn = CheckBox(QStringLiteral("FolderStructBtn"),
                               QStringLiteral("Do not create folder structure in output"), page);
    CopyDateBtn =
        CheckBox(QStringLiteral("CopyDateBtn"), QStringLiteral("Copy date info from source"), page);
    DontTrimBtn =
        CheckBox(QStringLiteral("DontTrimBtn"), QStringLiteral("Do not use trimming"), page);
    PlaySoundBtn = CheckBox(QStringLiteral("PlaySoundBtn"),
                            QStringLiteral("Play a sound after encoding"), page);
    HoldSleepBtn = CheckBox(QStringLiteral("HoldSleepBtn"),
                            QStringLiteral("Keep the computer awake while a run is active"), page);
    DiskCheckBtn = CheckBox(QStringLiteral("DiskCheckBtn"),
                            QStringLiteral("Pause when the output folder runs out of space"), page);
    // The boxes appear in the order of this list. ThreadChkBtn is absent because it already sits
    // in a row with its info link.
    for (QCheckBox *box : {DeleteUnfinBtn, x264Btn, FolderStructBtn, CopyDateBtn, DontTrimBtn,
                           PlaySoundBtn, HoldSleepBtn, DiskCheckBtn})
        layout->addWidget(box);

    layout->addWidget(new QLabel(QStringLiteral("Remote hosts (one a line: [N/]host or "
                                                "[N/]ssh -p PORT user@host; "
                                                "/local/folder = /remote/folder below a host):"),
                                 page));
    RemoteHostsEdit = new QPlainTextEdit(page);
    RemoteHostsEdit->setObjectName(QStringLiteral("RemoteHostsEdit"));
    // Line breaks separate the entries, so wrapping is off to keep a long one from looking like
    // two.
    RemoteHostsEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    RemoteHostsEdit->setMaximumHeight(RemoteHostsEdit->fontMetrics().lineSpacing() * 6);
    layout->addWidget(RemoteHostsEdit);
    auto *runForm = new QFormLayout;
    StallSecondsEdit = LineEdit(QStringLiteral("StallSecondsEdit"), page);
    // The upper limit is one day: 24 * 3600 = 86400 seconds.
    StallSecondsEdit->setValidator(new QIntValidator(0, 86400, StallSecondsEdit));
    runForm->addRow(QStringLiteral("End a tool that shows no progress for (s, 0 = never):"),
                    StallSecondsEdit);
    FinishCommandEdit = LineEdit(QStringLiteral("FinishCommandEdit"), page);
    FinishCommandEdit->setToolTip(
        QStringLiteral("A program and its arguments, run once when a run ends. The outcome is in "
                       "its environment: VANTRI_RUN, VANTRI_DONE, VANTRI_FAILED, VANTRI_TOTAL, "
                       "VANTRI_OUTPUT_FOLDER, VANTRI_EXIT_STATUS."));
    runForm->addRow(QStringLiteral("Command to run when a run ends:"), FinishCommandEdit);
    layout->addLayout(runForm);
    layout->addStretch(1);
    return page;
}

QWidget *TSettingsForm::CreateDownloaderPage() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    PreferredFormatEdit = LineEdit(QStringLiteral("PreferredFormatEdit"), page);
    form->addRow(QStringLiteral("Preferred format:"), PreferredFormatEdit);
    ProcessCountBar = new QSlider(Qt::Horizontal, page);
    ProcessCountBar->setObjectName(QStringLiteral("ProcessCountBar"));
    ProcessCountBar->setRange(1, 8);
    // A slider's default page step of 10 would cross the whole range of 1 to 8 in one jump.
    ProcessCountBar->setPageStep(1);
    ProcessCountBar->setTickPosition(QSlider::TicksBelow);
    ProcessCountEdit = LineEdit(QStringLiteral("ProcessCountEdit"), page);
    form->addRow(QStringLiteral("Parallel download count:"),
                 BarWithEdit(ProcessCountBar, ProcessCountEdit, page));
    MakeEditable(ProcessCountBar, ProcessCountEdit);
    // The site whose watch pages the ids of a playlist or user page are added as.
    WatchHostEdit = LineEdit(QStringLiteral("WatchHostEdit"), page);
    // A placeholder is display only and does not count as the edit's text, so it does not end up
    // in watchhost when the field is left empty.
    WatchHostEdit->setPlaceholderText(QStringLiteral("https://www.youtube.com"));
    form->addRow(QStringLiteral("Playlist video host:"), WatchHostEdit);
    layout->addLayout(form);
    DashVideoBtn =
        CheckBox(QStringLiteral("DashVideoBtn"),
                 QStringLiteral("When a \"DASH\" video is selected download audio too"), page);
    DontDoubleDownloadBtn =
        CheckBox(QStringLiteral("DontDoubleDownloadBtn"),
                 QStringLiteral("Don't download again if local file contains audio"), page);
    DontPreviewImgBtn =
        CheckBox(QStringLiteral("DontPreviewImgBtn"), QStringLiteral("Don't load thumbs"), page);
    for (QCheckBox *box : {DashVideoBtn, DontDoubleDownloadBtn, DontPreviewImgBtn})
        layout->addWidget(box);
    layout->addStretch(1);
    return page;
}

void TSettingsForm::Edited() {
    // Tell the readers of the model; the controls already show the value.
    FUpdating = true;
    // The form itself listens to the model's signals. With the flag set, UpdateControls returns at
    // once instead of rewriting the edit that is being typed in.
    FSettings.NotifyChanged();
    FUpdating = false;
}

// Copies the model into the controls. Setting a control fires its change signal, and while
// FUpdating is true the handlers skip writing to the model, so showing a value does not count as
// an edit.
void TSettingsForm::UpdateControls() {
    if (FUpdating)
        return;
    FUpdating = true;
    const TSettings &s = FSettings;
    CheckUpdatesChckBtn->setChecked(s.Update);
    DefaultAudioLangEdit->setText(s.defaud);
    DefaultSubLangEdit->setText(s.defsub);
    SetIndex(LangIdList, s.LangID);
    SetIndex(FontList, s.FontIndex);
    SetIndex(AutoScaleList, s.Autoscale);
    DefScaleEdit->setText(s.DefScale);
    SubposBar->setValue(s.SubPos);
    // Read back from the bar because the bar clamps: a stored 120 shows as 100. It is set here
    // directly since valueChanged does not fire when the bar's value stays the same.
    SubPosEdit->setText(QString::number(SubposBar->value()));
    SubSSABtn->setChecked(s.SubSSA);
    SetIndex(NumberOfThreadsList, s.ProcessNumber);
    ThreadChkBtn->setChecked(s.UseThreads);
    SetIndex(PostEncodeActionList, s.PostEncodeAction);
    DeleteUnfinBtn->setChecked(s.Unfinished);
    x264Btn->setChecked(s.x264);
    FolderStructBtn->setChecked(s.NoFolderStructure);
    CopyDateBtn->setChecked(s.copydate);
    DontTrimBtn->setChecked(s.NoTrim);
    PlaySoundBtn->setChecked(s.playsound);
    HoldSleepBtn->setChecked(s.holdsleep);
    DiskCheckBtn->setChecked(s.diskcheck);
    StallSecondsEdit->setText(QString::number(s.stallseconds));
    FinishCommandEdit->setText(s.finishcommand);
    SetIndex(OverwriteList, s.OverwriteAction);
    PreferredFormatEdit->setText(s.downloadformat);
    DashVideoBtn->setChecked(s.DashVideo);
    ProcessCountBar->setValue(s.downloadcount);
    // A stored count of 1 equals the bar's starting value and sends no signal, so without this
    // line the edit would stay blank at first.
    ProcessCountEdit->setText(QString::number(ProcessCountBar->value()));
    DontDoubleDownloadBtn->setChecked(s.doubledownload);
    DontPreviewImgBtn->setChecked(s.noimg);
    WatchHostEdit->setText(s.watchhost);
    // Setting the text again would lose the cursor position and the undo history, so it is
    // replaced only when it differs.
    if (RemoteHostsEdit->toPlainText() != s.remotehosts)
        RemoteHostsEdit->setPlainText(s.remotehosts);
    FUpdating = false;
}

// Must run once, after the pages exist; a second call would double the handlers.
void TSettingsForm::Connect() {
    TSettings &s = FSettings;
    // Each control writes its value into the model unless the model is being shown.
    auto bindBox = [this](QCheckBox *box, bool &field) {
        // The lambda keeps a reference to the model's field, not a copy, so the field must exist
        // as long as the form does.
        connect(box, &QCheckBox::toggled, this, [this, &field](bool on) {
            if (!FUpdating) {
                field = on;
                Edited();
            }
        });
    };
    // -1 means no selection and is not stored, so a list left blank by SetIndex keeps its old
    // number in the model.
    auto bindList = [this](QComboBox *list, int &field) {
        connect(list, &QComboBox::currentIndexChanged, this, [this, &field](int index) {
            if (!FUpdating && index >= 0) {
                field = index;
                Edited();
            }
        });
    };
    // textChanged also fires on setText, unlike textEdited, so the FUpdating test is what tells
    // typing from showing.
    auto bindEdit = [this](QLineEdit *edit, QString &field) {
        connect(edit, &QLineEdit::textChanged, this, [this, &field](const QString &text) {
            if (!FUpdating) {
                field = text;
                Edited();
            }
        });
    };
    bindBox(CheckUpdatesChckBtn, s.Update);
    bindEdit(DefaultAudioLangEdit, s.defaud);
    bindEdit(DefaultSubLangEdit, s.defsub);
    bindList(LangIdList, s.LangID);
    bindList(FontList, s.FontIndex);
    bindList(AutoScaleList, s.Autoscale);
    // Not bound with bindEdit, because a half-typed scale may be invalid; the model then keeps the
    // last valid one.
    connect(DefScaleEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!FUpdating && TSettings::IsValidScale(text)) {
            FSettings.DefScale = text;
            Edited();
        }
    });
    // When editing is finished the field returns to the stored scale, which replaces a text that
    // IsValidScale refused.
    connect(DefScaleEdit, &QLineEdit::editingFinished, this,
            [this] { DefScaleEdit->setText(FSettings.DefScale); });
    connect(SubposBar, &QSlider::valueChanged, this, [this](int value) {
        SubPosEdit->setText(QString::number(value));
        if (!FUpdating) {
            FSettings.SubPos = value;
            Edited();
        }
    });
    bindBox(SubSSABtn, s.SubSSA);
    bindList(NumberOfThreadsList, s.ProcessNumber);
    connect(ResetThreadBtn, &QPushButton::clicked, this, [this] { FSettings.ResetThreads(); });
    bindBox(ThreadChkBtn, s.UseThreads);
    connect(ThreadInfoLabel, &QLabel::linkActivated, this, [this] { ThreadInfoClick(); });
    // This choice and the trim box go through setters of the model instead of Edited. The form
    // listens to PostEncodeActionChanged and TrimChanged below to stay in step with them.
    connect(PostEncodeActionList, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!FUpdating)
            FSettings.SetPostEncodeAction(index);
    });
    bindBox(DeleteUnfinBtn, s.Unfinished);
    bindBox(x264Btn, s.x264);
    bindBox(FolderStructBtn, s.NoFolderStructure);
    bindBox(CopyDateBtn, s.copydate);
    // The box is worded as a negative, so true means that trimming is off, matching NoTrim.
    connect(DontTrimBtn, &QCheckBox::toggled, this, [this](bool on) {
        if (!FUpdating)
            FSettings.SetTrim(on);
    });
    bindBox(PlaySoundBtn, s.playsound);
    bindBox(HoldSleepBtn, s.holdsleep);
    bindBox(DiskCheckBtn, s.diskcheck);
    // An empty field fails the conversion and stores nothing. Each readable step is stored: typing
    // 300 into it writes 3, 30 and then 300.
    connect(StallSecondsEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        bool ok = false;
        const int seconds = text.toInt(&ok);
        if (!FUpdating && ok) {
            FSettings.stallseconds = seconds;
            Edited();
        }
    });
    bindEdit(FinishCommandEdit, s.finishcommand);
    bindList(OverwriteList, s.OverwriteAction);
    bindEdit(PreferredFormatEdit, s.downloadformat);
    bindBox(DashVideoBtn, s.DashVideo);
    // A number typed into ProcessCountEdit also arrives here, because MakeEditable moves the bar,
    // so typing and dragging share this one write to the model.
    connect(ProcessCountBar, &QSlider::valueChanged, this, [this](int value) {
        ProcessCountEdit->setText(QString::number(value));
        if (!FUpdating) {
            FSettings.downloadcount = value;
            Edited();
        }
    });
    bindBox(DontDoubleDownloadBtn, s.doubledownload);
    bindBox(DontPreviewImgBtn, s.noimg);
    bindEdit(WatchHostEdit, s.watchhost);
    // Unlike a line edit's signal, this textChanged carries no text, so the handler fetches it.
    // The lines are stored as typed, without a check of their form here.
    connect(RemoteHostsEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (!FUpdating) {
            FSettings.remotehosts = RemoteHostsEdit->toPlainText();
            Edited();
        }
    });

    connect(ClearTempFolderBtn, &QPushButton::clicked, this,
            [this] { FSettings.ClearTempFolder(); });
    connect(ResetBtn, &QPushButton::clicked, this, [this] { ResetClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { close(); });

    // Changes made elsewhere (the run's post-encode choice, a reset, a reload).
    connect(&FSettings, &TSettings::Changed, this, [this] { UpdateControls(); });
    // Listened to in addition to Changed, so a change announced by one of these signals alone
    // still reaches the controls.
    connect(&FSettings, &TSettings::PostEncodeActionChanged, this, [this] { UpdateControls(); });
    connect(&FSettings, &TSettings::TrimChanged, this, [this] { UpdateControls(); });
}

// A page outside the tab range leaves the current tab, so the call then just brings the window
// forward.
void TSettingsForm::ShowSettings(int page) {
    if (page >= 0 && page < PageControl->count())
        PageControl->setCurrentIndex(page);
    show();
    raise();
    activateWindow();
}

void TSettingsForm::ResetClick() {
    // The reset happens in the callback, so code placed after this call could not count on an
    // answer having been given.
    Services::ui().ask(this, QStringLiteral("Reset"),
                       QStringLiteral("Reset all settings to their default values?"),
                       TButtons::YesNo, TMsgKind::Question, [this](TAnswer answer) {
                           if (answer != TAnswer::Yes)
                               return;
                           // The defaults are saved at once, so closing the window does not bring
                           // the old values back. UpdateControls comes last to show what Reset
                           // left in the model.
                           FSettings.Reset();
                           FSettings.SaveSettingsFile();
                           UpdateControls();
                       });
}

void TSettingsForm::ThreadInfoClick() {
    Services::ui().showMessage(QStringLiteral("Info"),
                               QStringLiteral("If you select this, ") + FTitle +
                                   QStringLiteral(" will try to use your PC's all CPU power."),
                               TMsgKind::Information);
}

void TSettingsForm::Closing() {
    // An edit still being typed in counts.
    if (TSettings::IsValidScale(DefScaleEdit->text()))
        FSettings.DefScale = DefScaleEdit->text();
    // Saved before closed is emitted, so a listener runs when the last edits have already been
    // handed over for writing.
    FSettings.SaveSettingsFile();
    emit closed();
}

void TSettingsForm::done(int result) {
    // Escape, the Close button and the window's close button all end up here.
    const bool wasVisible = isVisible();
    // This hides the window, so the visibility has to be read before it. A call on a window that
    // is already hidden then neither saves nor emits closed a second time.
    QDialog::done(result);
    if (wasVisible)
        Closing();
}
