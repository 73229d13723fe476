// The "Encoder Logs" window: its pages, Clear, Save and the diagnostic ZIP made
// from a real window.
#include "app/branding.h"
#include "app/services.h"
#include "logform.h"
#include "logs/encoderslotlog.h"
#include "logs/logs.h"
#include "mainform.h"
#include "testapp.h"
#include "testutil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <zip.h>

namespace {

// A file that can't be opened gives an empty array, the same as an empty file. Comparing with
// non-empty text therefore also proves that the file exists.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The form works on logs by reference, so logs is declared before it and outlives it. The user
// folders also come first, as SetUp builds the paths from their root.
class LogFormTest : public ::testing::Test {
protected:
    testutil::ScopedServices services;
    testutil::ScopedUserFolders folders;
    TLogs logs;
    TLogForm form{logs};

    // Feeds the form in both ways it knows: callbacks in TSources for text owned by other parts of
    // the program, and lines put straight into logs. InfoDatPath and LogFolder are only named
    // here; a test that needs them on disk creates them itself.
    void SetUp() override {
        TLogForm::TSources sources;
        sources.Title = QStringLiteral("Vantri");
        sources.LogFolder = folders.root() + QStringLiteral("/data/Vantri/logs/");
        sources.InfoDatPath = folders.root() + QStringLiteral("/data/Vantri/info.dat");
        // Two slots used by the last run, as the slot owner reports them.
        sources.EncoderSlotLog = [](int n) {
            // arg() replaces both %1 marks, so slot 2 gives in2.mkv and out2.mp4, the name looked
            // for later.
            const QString commandLine = QStringLiteral(" -y -i \"in%1.mkv\" \"out%1.mp4\"").arg(n);
            return n <= 2 ? EncoderSlotLog(n, {commandLine}, {QStringLiteral("frame=1")})
                          : EncoderSlotLog(n, {}, {});
        };
        sources.DVDOutput = [] { return QStringList{QStringLiteral("Pos: 1.0s 25f (5%)")}; };
        sources.SaveMainChoices = [this] { ++savedChoices; };
        form.SetSources(sources);
        logs.AddToLog(0, QStringLiteral("Version: 1.0"));
        // The first argument picks the log: 0 goes to the main log and 6 to the DVD command log.
        logs.AddToLog(6, QStringLiteral("Renaming command: \"dvdrenametool\" \"dvdogg.txt\""));
        logs.MPlayerLogList = {QStringLiteral("ANS_LENGTH=5.02")};
        logs.OtherLog = {QStringLiteral("Video to GIF")};
    }

    int savedChoices = 0;
};

TEST_F(LogFormTest, ShowsSixPagesAndFillsThemOnShowing) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Encoder Logs"));
    const QStringList expected{QStringLiteral("Main"),
                               QStringLiteral("Video/Audio Converter"),
                               QStringLiteral("MPlayer"),
                               QStringLiteral("Others"),
                               QStringLiteral("Video Downloader"),
                               QStringLiteral("DVD Ripper")};
    QStringList captions;
    for (int i = 0; i < form.PageControl->count(); ++i)
        captions << form.PageControl->tabText(i);
    EXPECT_EQ(captions, expected);
    // The lists have a fixed length that does not depend on how many slots were used: 16 encoder
    // entries although only two have output. In the download list the last entry, index 8, is the
    // one for the command lines.
    EXPECT_EQ(form.EncoderList->count(), 16);
    EXPECT_EQ(form.DownloadList->count(), 9);
    EXPECT_EQ(form.DownloadList->itemText(8), QStringLiteral("Command lines"));

    form.ShowLogs();
    EXPECT_TRUE(form.PageControl->isEnabled());
    // AddToLog puts a prefix ending in "]" before the text. Only the end of the line is compared,
    // so the rest of the prefix stays free.
    EXPECT_TRUE(form.MainMemo->toPlainText().endsWith(QStringLiteral("] Version: 1.0")));
    EXPECT_EQ(form.MPlayerMemo->toPlainText(), QStringLiteral("ANS_LENGTH=5.02"));
    EXPECT_EQ(form.DVDLogMemo->toPlainText(), QStringLiteral("Pos: 1.0s 25f (5%)"));
    // Showing the window also stores the fetched DVD output in logs.DVDLog, where the clearing
    // tests later look for it.
    EXPECT_EQ(logs.DVDLog, QStringList{QStringLiteral("Pos: 1.0s 25f (5%)")});
    EXPECT_TRUE(form.DVDCMDMemo->toPlainText().contains(QStringLiteral("Renaming command:")));

    // Encoder 3 of a two-slot run: the three headings, no command lines.
    form.EncoderList->setCurrentIndex(2);
    EXPECT_EQ(
        form.EncoderMemo->toPlainText(),
        QStringLiteral("Encoder 3 log\nEncoder 3 command lines:\n\nEncoder 3 console outputs:"));
    form.EncoderList->setCurrentIndex(1);
    EXPECT_TRUE(form.EncoderMemo->toPlainText().contains(QStringLiteral("\"out2.mp4\"")));

    // The main log follows while the window is open.
    logs.AddToLog(0, QStringLiteral("Encoding took 00:00:05"));
    EXPECT_TRUE(form.MainMemo->toPlainText().endsWith(QStringLiteral("] Encoding took 00:00:05")));
}

TEST_F(LogFormTest, DownloaderPageShowsTheChosenLogFileOnlyWhenItExists) {
    form.ShowLogs();
    form.DownloadList->setCurrentIndex(8); // "Command lines" before any download run
    EXPECT_TRUE(form.DownloadMemo->toPlainText().isEmpty());

    // Changes a copy of the present sources and sets it again, so the callbacks from SetUp stay in
    // place.
    TLogForm::TSources sources = form.Sources();
    sources.DownloadSlotLines = [] {
        return QList<QStringList>{{QStringLiteral("[download] 100% of 1.00MiB")}};
    };
    form.SetSources(sources);
    // The log folder is only a path so far, and QFile does not create missing folders when it
    // opens a file.
    QDir().mkpath(sources.LogFolder);
    QFile cmd(sources.LogFolder + QStringLiteral("cmd.txt"));
    ASSERT_TRUE(cmd.open(QIODevice::WriteOnly));
    cmd.write("-f 18 -v -c -w http://127.0.0.1/x\n");
    cmd.close();
    // The chosen entry is still index 8, so no selection change would make the form look at the
    // disk again; the refresh has to be asked for. The newline that ends the file is not shown in
    // the memo.
    form.RefreshPages();
    EXPECT_EQ(form.DownloadMemo->toPlainText(),
              QStringLiteral("-f 18 -v -c -w http://127.0.0.1/x"));
    form.DownloadList->setCurrentIndex(0);
    EXPECT_EQ(form.DownloadMemo->toPlainText(), QStringLiteral("[download] 100% of 1.00MiB"));
    // The lines came from the callback, yet they are now also in the log folder, with a closing
    // newline. File names count from 1, so list index 0 belongs to 1log.txt.
    EXPECT_EQ(readFile(sources.LogFolder + QStringLiteral("1log.txt")),
              QByteArray("[download] 100% of 1.00MiB\n"));
}

TEST_F(LogFormTest, ClearSelectedAndClearAll) {
    form.ShowLogs();
    form.PageControl->setCurrentIndex(TLogForm::DVDPage);
    form.DVDPageControl->setCurrentIndex(TLogForm::DVDCommandPage);
    // With the DVD page in front, the inner page decides what is cleared: the command log is
    // emptied while the DVD output and the main log stay.
    form.ClearSelectedClick();
    EXPECT_TRUE(logs.DVDCMDLog.isEmpty());
    EXPECT_FALSE(logs.DVDLog.isEmpty());
    EXPECT_FALSE(logs.MainLog.isEmpty());

    form.PageControl->setCurrentIndex(TLogForm::ConverterPage);
    // The converter text comes from the slot callback and not from a list in logs, so here the
    // memo is what can be checked.
    form.ClearSelectedClick();
    EXPECT_TRUE(form.EncoderMemo->toPlainText().isEmpty());
    EXPECT_FALSE(form.MainMemo->toPlainText().isEmpty());

    form.ClearAllClick();
    for (const QStringList *log :
         {&logs.MainLog, &logs.MPlayerLogList, &logs.OtherLog, &logs.DVDLog, &logs.DVDCMDLog})
        EXPECT_TRUE(log->isEmpty());
    // All seven memos share one check, so the object name is added to tell which one still held
    // text.
    for (QPlainTextEdit *memo : {form.MainMemo, form.EncoderMemo, form.MPlayerMemo, form.OtherMemo,
                                 form.DownloadMemo, form.DVDLogMemo, form.DVDCMDMemo})
        EXPECT_TRUE(memo->toPlainText().isEmpty()) << memo->objectName().toStdString();
}

TEST_F(LogFormTest, SaveWritesTheLogOfThePageShown) {
    form.ShowLogs();
    const QString mainFile = folders.root() + QStringLiteral("/main.txt");
    const QString dvdFile = folders.root() + QStringLiteral("/dvd cmd.txt");
    const QString playerFile = folders.root() + QStringLiteral("/player.txt");
    // The answers are used up in order, one for each save, so the saves below must keep this order
    // of pages.
    services.ui.saveAnswers = {mainFile, dvdFile, playerFile};

    form.PageControl->setCurrentIndex(TLogForm::MainPage);
    form.SaveClick();
    // Lines are joined with newlines and the last one is ended too, in UTF-8. The log is read from
    // logs, not from the memo, so both must agree with the file.
    EXPECT_EQ(readFile(mainFile),
              (logs.MainLog.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());

    form.PageControl->setCurrentIndex(TLogForm::DVDPage);
    form.DVDPageControl->setCurrentIndex(TLogForm::DVDCommandPage);
    form.SaveClick();
    EXPECT_EQ(readFile(dvdFile), (logs.DVDCMDLog.at(0) + QLatin1Char('\n')).toUtf8());

    // The player page writes to the chosen file too.
    form.PageControl->setCurrentIndex(TLogForm::MPlayerPage);
    form.SaveClick();
    EXPECT_EQ(readFile(playerFile), QByteArray("ANS_LENGTH=5.02\n"));

    // Cancelling the dialog writes nothing and shows nothing.
    const QStringList before = QDir(folders.root()).entryList(QDir::Files);
    // The three prepared answers are used up, so this fourth save gets no file name, the same as a
    // cancelled dialog. Comparing the folder before and after shows that no file was added under a
    // default name.
    form.SaveClick();
    EXPECT_EQ(QDir(folders.root()).entryList(QDir::Files), before);
    EXPECT_TRUE(services.ui.messages.isEmpty());
}

TEST_F(LogFormTest, GenerateLogsPacksAJpegOfTheMainWindow) {
    QMainWindow main;
    // The menu bar makes the window taller than its central widget. A picture of the whole window
    // would then fail the size check below.
    main.menuBar()->addMenu(QStringLiteral("File"));
    auto *client = new QLabel(QStringLiteral("client area"));
    client->setMinimumSize(320, 200);
    main.setCentralWidget(client);
    main.show();
    // The settings file has to exist before packing, and its folder is not there yet.
    QDir().mkpath(QFileInfo(form.Sources().InfoDatPath).absolutePath());
    QFile info(form.Sources().InfoDatPath);
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write("[Main]\nOut=/tmp\n");
    info.close();

    ASSERT_TRUE(form.MakeDiagnosticBundle(&main));
    // The main window's choices are saved exactly once for each bundle.
    EXPECT_EQ(savedChoices, 1);
    // The archive is named after sources.Title: "Vantri" gives Vantri_log.zip.
    const QString zipPath =
        qEnvironmentVariable("XDG_DESKTOP_DIR") + QStringLiteral("/Vantri_log.zip");
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    // The number of entries does not follow from what was logged: the test of the whole program,
    // with other log content, expects 24 as well.
    EXPECT_EQ(zip_get_num_entries(za, 0), 24);
    zip_stat_t st;
    ASSERT_EQ(zip_stat(za, "ss.jpg", 0, &st), 0);
    // zip_stat gives the unpacked size, so the buffer holds the whole picture. The bytes are
    // copied out before zip_close, after which the entry can no longer be read.
    QByteArray jpeg(static_cast<qsizetype>(st.size), '\0');
    zip_file_t *f = zip_fopen(za, "ss.jpg", 0);
    ASSERT_NE(f, nullptr);
    zip_fread(f, jpeg.data(), st.size);
    zip_fclose(f);
    ASSERT_EQ(zip_stat(za, "enc_log2.txt", 0, &st), 0);
    zip_close(za);

    // A progressive JPEG (start-of-frame marker 2) of the client area alone.
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8"));
    EXPECT_TRUE(jpeg.contains("\xFF\xC2"));
    // Data that can't be decoded gives a null image of size 0 by 0, so the size check also proves
    // that the JPEG is readable.
    const QImage image = QImage::fromData(jpeg, "JPEG");
    EXPECT_EQ(image.size(), client->size());
    // The settings file is packed as a copy; the original must stay in place.
    EXPECT_TRUE(QFileInfo::exists(form.Sources().InfoDatPath));
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages.at(0).caption, QStringLiteral("Info"));
}

TEST(LogFormInProgram, HelpMenuShowsLogsAndGeneratesTheZipTwice) {
    testutil::ScopedUserFolders folders;
    testutil::ScopedServices services;
    // A static setting, made before the main window is built and put back at the end so that it
    // does not carry over into other tests in the same process.
    TMainForm::SetTrayDisabled(true);
    {
        TTestApp core(QStringLiteral("VantriLogs"));
        QDir().mkpath(core.frame.Folders().AppData);
        // Written before the main window exists, so that Player=20 is an earlier setting which
        // must survive the saves made before each packing.
        QFile info(core.frame.Folders().InfoDat());
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write("[Options]\nPlayer=20\n");
        info.close();
        TBranding branding;
        branding.Name = core.frame.Title();
        TMainForm main(core.frame, core.converter, branding);
        // Declared after main and therefore destroyed before it. CreateFor connects the form to
        // the window's log actions, which are triggered below.
        const std::unique_ptr<TLogForm> logForm = TLogForm::CreateFor(main);
        int choicesSaved = 0;
        QObject::connect(&core.frame, &TAppFrame::saveMainChoicesRequested,
                         [&] { ++choicesSaved; });

        ASSERT_TRUE(main.LogsAction->isEnabled());
        main.LogsAction->trigger();
        EXPECT_TRUE(logForm->isVisible());

        const QString zipPath =
            qEnvironmentVariable("XDG_DESKTOP_DIR") + QStringLiteral("/VantriLogs_log.zip");
        ASSERT_TRUE(main.GenerateLogsAction->isEnabled());
        main.GenerateLogsAction->trigger();
        const QDateTime first = QFileInfo(zipPath).lastModified();
        // This line can only be in the second archive. Finding it in main.txt shows that the
        // second run did not leave the first file in place.
        Services::logs().AddToLog(0, QStringLiteral("between the two"));
        main.GenerateLogsAction->trigger();
        // One save request for each archive, so two in all.
        EXPECT_EQ(choicesSaved, 2);
        ASSERT_EQ(services.ui.messages.size(), 2);
        EXPECT_EQ(services.ui.messages.at(1).text,
                  QStringLiteral("\"VantriLogs_log.zip\" is created at your desktop."));

        int err = 0;
        zip_t *za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &err);
        ASSERT_NE(za, nullptr);
        EXPECT_EQ(zip_get_num_entries(za, 0), 24);
        zip_stat_t st;
        // The settings file as saved just before packing, and still in place.
        const QByteArray settings = readFile(core.frame.Folders().InfoDat());
        EXPECT_TRUE(settings.contains("Player=20"));
        ASSERT_EQ(zip_stat(za, "info.dat", 0, &st), 0);
        QByteArray packedSettings(static_cast<qsizetype>(st.size), '\0');
        zip_file_t *sf = zip_fopen(za, "info.dat", 0);
        ASSERT_NE(sf, nullptr);
        zip_fread(sf, packedSettings.data(), st.size);
        zip_fclose(sf);
        // Compares byte for byte with the file on disk, so the settings must be packed after they
        // are saved and not changed afterwards.
        EXPECT_EQ(packedSettings, settings);
        ASSERT_EQ(zip_stat(za, "main.txt", 0, &st), 0);
        QByteArray mainLog(static_cast<qsizetype>(st.size), '\0');
        zip_file_t *f = zip_fopen(za, "main.txt", 0);
        ASSERT_NE(f, nullptr);
        zip_fread(f, mainLog.data(), st.size);
        zip_fclose(f);
        zip_close(za);
        EXPECT_TRUE(mainLog.contains("between the two")); // the second archive replaced the first
        // Equal times are allowed, since both archives may fall within one step of the file
        // system's clock. The marker line above is the real proof of replacement.
        EXPECT_GE(QFileInfo(zipPath).lastModified(), first);

        // Closing saves the encoder slot logs to the temporary folder.
        emit core.frame.saveEncoderLogsRequested();
        // Each of the 16 slots gets a file, used or not. Slot 16 ran nothing and still has its
        // headings, as the check after the loop shows.
        for (int n = 1; n <= 16; ++n)
            EXPECT_TRUE(
                QFileInfo::exists(QDir::tempPath() + QStringLiteral("/Encoder%1.txt").arg(n)));
        EXPECT_TRUE(readFile(QDir::tempPath() + QStringLiteral("/Encoder16.txt"))
                        .startsWith("Encoder 16 log\nEncoder 16 command lines:\n"));
    }
    // The inner block has ended, so the window, the log form and the application core are gone.
    // Events still queued run here, before the tray setting is put back.
    QApplication::processEvents();
    TMainForm::SetTrayDisabled(false);
}

} // namespace
