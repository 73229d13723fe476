// The conversion panel, Codec Options, Filters and Profile Editor windows
// driven through their controls.
#include "advancedoptionsform.h"
#include "conversionpanel.h"
#include "effectform.h"
#include "encode/optionscontroller.h"
#include "profileform.h"
#include "screenshots.h"
#include "settings/inifile.h"
#include "testapp.h"
#include "testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace OptionLists;

namespace {

// A fresh user, an installation folder with three small profiles, and the panel
// with its windows.
class OptionWindows : public ::testing::Test {
protected:
    // The profile files and the folder override come first, so that they are in place when the
    // application and the panel are built. The two load requests go last: a signal emitted before
    // the panel exists would not be delivered to it later.
    void SetUp() override {
        QDir().mkpath(inst.filePath("Profiles"));
        // The names begin with A, B and C so that the rows are known: row 1 is "B HD 720p", whose
        // VCodec=7 arrives in the options as vcVP8, and row 2 is "C Audio", whose VCodec=11
        // arrives as vcNone with bitrate 320. Changing a number or a name here changes what the
        // profile tests expect.
        writeProfile("A Phone", "[Main]\nVCodec=4\nContainer=2\nACodec=2\n");
        writeProfile("B HD 720p", "[Main]\nVCodec=7\nContainer=7\nACodec=3\n");
        writeProfile("C Audio", "[Main]\nVCodec=11\nACodec=1\nABitrate=320\n");
        TToolPaths::SetInstallDirOverride(inst.path());
        core = std::make_unique<TTestApp>("Vantri");
        // The editor writes the user's profiles straight into this folder, so it has to exist
        // before a test saves one.
        QDir().mkpath(core->frame.Folders().AppData);
        panel = std::make_unique<TConversionPanel>(core->frame, core->converter, nullptr);
        emit core->frame.loadProfilesRequested();
        emit core->frame.loadMainChoicesRequested();
    }
    // The panel was built on the frame and converter inside core, so it must go before core does.
    // The override is static and outlives the fixture; left set, it would point the next test at a
    // temporary folder that is already removed.
    void TearDown() override {
        panel.reset();
        core.reset();
        TToolPaths::SetInstallDirOverride(QString());
    }
    // A failed ASSERT leaves only this function, so SetUp would go on and the tests would then
    // miss a profile. The file is closed when f goes out of scope, which puts the text on disk
    // before anything reads it.
    void writeProfile(const QString &name, const QByteArray &text) {
        QFile f(inst.filePath("Profiles/" + name + ".pdo"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // These are the converter's live options, by reference: tests read here what a control has
    // just written, and may also write to them directly. Like the two helpers below, it is valid
    // only between SetUp and TearDown.
    ConversionOptions &opts() { return core->converter.Options(); }
    TAdvancedOptionsForm &codec() { return *panel->CodecOptionsForm(); }
    TProfileForm &editor() { return *panel->ProfileEditor(); }

    // Members are destroyed in reverse order, so the scoped folders and services are set up before
    // the application starts and are still there when core and panel go, even if TearDown did not
    // reset them.
    testutil::ScopedUserFolders folders;
    testutil::ScopedServices services;
    QTemporaryDir inst;
    std::unique_ptr<TTestApp> core;
    std::unique_ptr<TConversionPanel> panel;
};

} // namespace

TEST_F(OptionWindows, TypedSizesSelectTheirItem) {
    codec().show();
    codec().WidthEdit->setText("854");
    codec().HeightEdit->setText("480");
    // The list is matched on width and height together. 854x480 is no entry, so the option and the
    // list both drop to -1; changing only the width to 640 makes the pair 640x480, which is entry
    // 14.
    EXPECT_EQ(opts().SizeIndex, -1);
    EXPECT_EQ(codec().VideoSizeList->currentIndex(), -1);
    codec().WidthEdit->setText("640");
    EXPECT_EQ(opts().SizeIndex, 14);
    EXPECT_EQ(codec().VideoSizeList->currentIndex(), 14);
    EXPECT_EQ(opts().Width, "640");

    codec().VideoSizeList->setCurrentIndex(0); // Original
    EXPECT_EQ(opts().SizeIndex, 0);
    EXPECT_FALSE(codec().WidthEdit->isEnabled());
    EXPECT_EQ(codec().WidthEdit->text(), "640") << "the edits keep their numbers";
    // Choosing an entry writes both edits, and writing an edit looks the size up again. If the
    // width goes in first, the edits briefly hold 1280x480, so a lookup at that moment could move
    // the selection away from 21.
    codec().VideoSizeList->setCurrentIndex(21);
    EXPECT_TRUE(codec().WidthEdit->isEnabled());
    EXPECT_EQ(opts().Width, "1280");
    EXPECT_EQ(opts().Height, "720");
    EXPECT_EQ(opts().SizeIndex, 21) << "writing the edits did not reselect";
    codec().close();
}

TEST_F(OptionWindows, CodecChoiceCouplesContainerEncoderAndControls) {
    panel->VideoEncoderList->setCurrentIndex(vcH264);
    EXPECT_EQ(panel->ContainerList->currentIndex(), ctMP4);
    EXPECT_EQ(opts().Encoder, enFFmpeg);
    EXPECT_TRUE(codec().VideobitrateList->isEnabled());

    // ProRes moves the container from MP4 to MOV and takes the bitrate away, but the picture can
    // still be scaled, so the size list stays on.
    panel->VideoEncoderList->setCurrentIndex(vcProRes);
    EXPECT_EQ(opts().Container, ctMOV);
    EXPECT_FALSE(codec().VideobitrateList->isEnabled());
    EXPECT_TRUE(codec().VideoSizeList->isEnabled());

    panel->ContainerList->setCurrentIndex(ctMKV); // by hand
    // MKV differs from the MOV that ProRes chose and the MP4 that H264 chose, so finding it
    // afterwards shows that direct copy keeps the user's container. With no video encoding, size
    // and bitrate controls are off.
    panel->VideoEncoderList->setCurrentIndex(vcDirectCopy);
    EXPECT_EQ(opts().Container, ctMKV);
    EXPECT_EQ(opts().Encoder, enFFmpeg);
    EXPECT_FALSE(codec().VideoSizeList->isEnabled());
    EXPECT_FALSE(codec().VideoCBrBtn->isEnabled());

    panel->AudioEncoderList->setCurrentIndex(acNone);
    EXPECT_FALSE(codec().AudioBitrateList->isEnabled());
    panel->AudioEncoderList->setCurrentIndex(acFlac);
    EXPECT_TRUE(codec().AudioSampleRateList->isEnabled());
    // The summary follows the audio codec at once.
    const QTreeWidgetItem *audio = panel->MainSummaryList->topLevelItem(1);
    // Row 1 of the summary is the audio branch. The assertion ends the test here instead of
    // letting the next line go through a null pointer.
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->child(0)->text(0), "Codec: Flac");
}

TEST_F(OptionWindows, X264SwitchesAndBars) {
    codec().show();
    // There are two levels of switches. The x264 button governs the whole group, but turning it on
    // enables only the preset list; the CRF edit also needs the CRF button, which is why it is
    // still disabled after the second step.
    codec().x264Btn->setChecked(false);
    EXPECT_FALSE(codec().x264PresetList->isEnabled());
    EXPECT_FALSE(codec().x264CRFEdit->isEnabled());
    codec().x264Btn->setChecked(true);
    EXPECT_TRUE(codec().x264PresetList->isEnabled());
    EXPECT_FALSE(codec().x264CRFEdit->isEnabled());
    codec().x264CRFBtn->setChecked(true);
    EXPECT_TRUE(codec().x264CRFEdit->isEnabled());
    EXPECT_TRUE(opts().X264Advanced && opts().X264UseCRF);
    codec().x265Btn->setChecked(true);
    EXPECT_TRUE(codec().x265PresetsList->isEnabled());
    codec().ProresQualityBar->setValue(30);
    EXPECT_EQ(codec().ProresQualityEdit->text(), "30");
    EXPECT_EQ(opts().ProResQuality, "30");
    codec().FlacCompBar->setValue(3);
    EXPECT_EQ(opts().FlacLevel, "3");
    // The level is held in two forms: the options get the item's text, "4.1", while the file keeps
    // the list index, 13. Inserting an item before it would therefore change the meaning of saved
    // files.
    codec().x264LevelList->setCurrentIndex(13);
    EXPECT_EQ(opts().X264LevelText, "4.1");

    // Closing saves the keys.
    codec().close();
    // The file is opened only after close(), since that is when the keys are written. The defaults
    // of 0 differ from 30 and 13, so a missing key fails the test too.
    const TIniFile ini(core->frame.Folders().InfoDat());
    EXPECT_EQ(ini.ReadInteger("prores", "Quality", 0), 30);
    EXPECT_EQ(ini.ReadInteger("x264", "Level", 0), 13);
}

TEST_F(OptionWindows, OutputFolderControls) {
    opts().OutputFolder = folders.root() + "/missing";
    // The folder was put into the options behind the controls' back, so the panel has to be
    // refreshed before the button is used.
    panel->RefreshControls();
    panel->OpenOutDirBtn->click();
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].caption, "Error");
    EXPECT_EQ(services.ui.messages[0].text, "Cannot open output folder because it does not exist!");

    // The folder dialog is answered from this list, so the answer has to be there before the click
    // that asks for it.
    services.ui.folderAnswers = {folders.root()};
    panel->SelectBtn->click();
    EXPECT_EQ(opts().OutputFolder, folders.root());
    EXPECT_EQ(panel->DirectoryEdit->text(), folders.root());
    panel->OpenOutDirBtn->click();
    // Exactly one entry: the earlier click on the missing folder gave a message and opened
    // nothing.
    EXPECT_EQ(services.desktop.opened, QStringList({folders.root()}));

    panel->UseSourceChkBtn->setChecked(true);
    EXPECT_TRUE(opts().UseSourceFolder);
    EXPECT_FALSE(panel->DirectoryEdit->isEnabled());
    EXPECT_FALSE(panel->SelectBtn->isEnabled());
    EXPECT_FALSE(panel->OpenOutDirBtn->isEnabled());
}

TEST_F(OptionWindows, ProfileListAndSearchApplyProfiles) {
    ASSERT_EQ(panel->ProfileList->count(), 3);
    EXPECT_EQ(panel->ProfileList->currentIndex(), -1) << "866 is no entry here";
    panel->ProfileList->setCurrentIndex(2);
    EXPECT_EQ(opts().VideoCodec, vcNone);
    EXPECT_EQ(opts().AudioBitrate, "320");
    EXPECT_EQ(panel->VideoEncoderList->currentIndex(), vcNone);

    panel->EditSearch->setFocus();
    core->converter.Choices().ProfileIndex = 2;
    // This test does not show the panel, so setFocus() cannot be relied on to deliver a focus
    // event and the handler is called directly. It has to run before the text changes, while
    // profile 2 is current, because emptying the search goes back to that profile.
    panel->Controller().SearchFocused();
    // Part of a name is enough and case does not matter: "hd 720" finds "B HD 720p" in row 1. The
    // match is applied as well as selected, so the codec changes with it.
    panel->EditSearch->setText("hd 720");
    EXPECT_EQ(panel->ProfileList->currentIndex(), 1);
    EXPECT_EQ(opts().VideoCodec, vcVP8);
    panel->EditSearch->clear();
    EXPECT_EQ(panel->ProfileList->currentIndex(), 2);
    EXPECT_EQ(opts().VideoCodec, vcNone);
}

TEST_F(OptionWindows, EditorDeletesTheLastProfileAndSelectsTheNewLast) {
    panel->ProfileList->setCurrentIndex(2);
    panel->ShowProfileEditor();
    // The editor opens on the profile selected in the main window, so the delete below hits "C
    // Audio". Row 2 no longer exists after that, and the selection moves to row 1 in both lists.
    ASSERT_EQ(editor().SelectedIndex(), 2);
    EXPECT_FALSE(editor().SaveProfileBtn->isEnabled());
    editor().DeleteBtn->click();
    EXPECT_FALSE(QFile::exists(inst.filePath("Profiles/C Audio.pdo")));
    EXPECT_EQ(editor().Names().size(), 2);
    EXPECT_EQ(editor().SelectedIndex(), 1);
    EXPECT_EQ(panel->ProfileList->count(), 2);
    EXPECT_EQ(panel->ProfileList->currentIndex(), 1);
    EXPECT_TRUE(services.ui.messages.isEmpty());
}

TEST_F(OptionWindows, EditorNewSaveAndTheCloseQuestion) {
    panel->ShowProfileEditor();
    EXPECT_FALSE(panel->isEnabled()) << "the main window waits for the editor";

    services.ui.textAnswers = {"bad/name"};
    editor().NewProfileBtn->click();
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].text, "Given profile name is not valid!");

    services.ui.textAnswers = {"Mine"};
    editor().NewProfileBtn->click();
    EXPECT_EQ(editor().Names().last(), "[User] Mine");
    EXPECT_TRUE(editor().SaveProfileBtn->isEnabled());

    // Closing without saving asks; No keeps the editor open.
    services.ui.answers = {TAnswer::No};
    editor().close();
    EXPECT_TRUE(editor().isVisible());
    ASSERT_EQ(services.ui.questions.size(), 1);
    EXPECT_EQ(services.ui.questions[0].caption, "Confirm");
    EXPECT_EQ(services.ui.questions[0].text, "You changed some values. Close anyway?");

    // Save writes the user's file and reloads both lists on it.
    editor().VCodecList->setCurrentIndex(vcX265);
    editor().SaveProfileBtn->click();
    // AppData already ends with a separator, so the name is appended directly. The "[User] "
    // prefix is part of the file name, not just of the list text.
    const QString file = core->frame.Folders().AppData + "[User] Mine.pdo";
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(TIniFile(file).ReadInteger("Main", "VCodec", -1), vcX265);
    EXPECT_EQ(panel->ProfileList->currentText(), "[User] Mine");
    EXPECT_FALSE(editor().SaveProfileBtn->isEnabled());

    // A new name discarded on closing does not stay in the list.
    services.ui.textAnswers = {"Gone"};
    editor().NewProfileBtn->click();
    services.ui.answers = {TAnswer::Yes};
    editor().close();
    // The window may still be visible when close() returns, so this polls for up to ten seconds.
    // The checks after it hold only once the editor has gone.
    EXPECT_TRUE(testutil::waitFor([&] { return !editor().isVisible(); }, 10000));
    EXPECT_FALSE(editor().Names().contains("[User] Gone"));
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_EQ(opts().VideoCodec, vcX265) << "closing applies the main window's profile";
}

TEST_F(OptionWindows, EditorSaveWithoutSelectionAndReset) {
    panel->ShowProfileEditor();
    editor().ProfileList->setCurrentRow(-1);
    // click() does nothing on a disabled button, so it is enabled by hand to reach the handler
    // with no row selected.
    editor().SaveProfileBtn->setEnabled(true);
    editor().SaveProfileBtn->click();
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].text,
              "Please select an existing profile or create a new one using \"New\" button.");
    // This width is here to be overwritten: after the reset the size must read 352x288, with no
    // trace of 100.
    editor().WidthEdit->setText("100");
    editor().ResetBtn->click();
    const TProfileValues v = editor().ValuesFromControls();
    EXPECT_EQ(v.VCodec, vcXvid);
    EXPECT_EQ(v.VBitrate, "512");
    EXPECT_EQ(v.VideoSize, "352x288");
    EXPECT_EQ(v.ACodec, acAAC);
    EXPECT_EQ(v.ABitrate, "128");
    EXPECT_EQ(v.Encoder, enMEncoder);
    services.ui.answers = {TAnswer::Yes};
    editor().close();
}

TEST_F(OptionWindows, FiltersWindowEnablingPreviewAndSaving) {
    TEffectForm &f = *panel->FiltersForm();
    // The spy is connected before the first click, so its count covers the whole test: none while
    // the list is empty, then one carrying the chosen row.
    QSignalSpy preview(&f, &TEffectForm::previewRequested);
    panel->ShowDvdFilters();
    EXPECT_EQ(f.PreviewList->count(), 0);
    f.PreviewBtn->click();
    EXPECT_EQ(preview.count(), 0);
    f.close();

    panel->ShowFilters({"/videos/a.mkv", "/other/b.mp4"});
    EXPECT_EQ(f.PreviewList->count(), 2);
    EXPECT_EQ(f.PreviewList->itemText(1), "b.mp4");
    f.PreviewList->setCurrentIndex(1);
    f.PreviewBtn->click();
    ASSERT_EQ(preview.count(), 1);
    EXPECT_EQ(preview.at(0).at(0).toInt(), 1);

    EXPECT_FALSE(f.CropWidthEdit->isEnabled());
    f.CropEnable->setChecked(true);
    EXPECT_TRUE(f.CropWidthEdit->isEnabled());
    f.CropWidthEdit->setText("300");
    f.CropXEdit->clear();
    f.VolumeEnableBtn->setChecked(true);
    EXPECT_TRUE(f.VolumeFFMpegEdit->isEnabled());
    f.VolumeFFMpegEdit->setText("37");
    f.RotateList->setCurrentIndex(8);
    EXPECT_TRUE(opts().CropEnabled);
    EXPECT_EQ(opts().CropWidth, "300");
    EXPECT_EQ(opts().CropX, "0") << "an emptied edit is no empty filter value";
    EXPECT_EQ(opts().VolumePercent, 37);
    f.close();
    EXPECT_EQ(f.PreviewList->count(), 0);
    EXPECT_TRUE(panel->isEnabled());
    // Read after close(), which writes the keys. The volume is a number in the options but is
    // compared as text here.
    const TIniFile ini(core->frame.Folders().InfoDat());
    EXPECT_EQ(ini.ReadString("effect", "CropW", ""), "300");
    EXPECT_EQ(ini.ReadInteger("Effect", "rotate", 0), 8);
    EXPECT_EQ(ini.ReadString("Effects", "VolF", ""), "37");
}

// Pictures of the windows for a look by eye (VANTRI_SHOTS names the folder).
TEST_F(OptionWindows, WindowsRenderToPictures) {
    const QString dir = qEnvironmentVariable("VANTRI_SHOTS", QDir::tempPath() + "/vantri-shots");
    QDir().mkpath(dir);
    panel->resize(1000, 220);
    panel->ProfileList->setCurrentIndex(1);
    for (QWidget *w :
         std::initializer_list<QWidget *>{panel.get(), panel->CodecOptionsForm(),
                                          panel->FiltersForm(), panel->ProfileEditor()}) {
        // The windows are grabbed at the size their layout asks for, and the width check below
        // catches one narrower than its contents need.
        w->adjustSize();
        EXPECT_TRUE(TScreenshots::grabWidget(w, dir + "/" + TScreenshots::fileNameFor(w)));
        EXPECT_GE(w->width(), w->minimumSizeHint().width());
    }
    TEffectForm &f = *panel->FiltersForm();
    // A grab shows only the current tab, so these two get pictures under names of their own.
    for (int tab : {1, 3}) {
        f.Tabs->setCurrentIndex(tab);
        EXPECT_TRUE(
            TScreenshots::grabWidget(&f, dir + "/effectform_tab" + QString::number(tab) + ".png"));
    }
}
