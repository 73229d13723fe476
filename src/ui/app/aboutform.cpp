/*
 * Builds a fixed-size About dialog in code and fills it from a branding object. The constructor
 * creates the labels and buttons, arranges them, and then calls ApplyBranding, which writes the
 * texts and stores the link that VisitHomepageClick opens. ApplyBranding writes through the label
 * pointers, so it can run only after they exist. CreateFor makes the window and ties it to the
 * shell's About menu item.
 */
#include "aboutform.h"

#include "app/appframe.h"
#include "app/branding.h"
#include "uishell.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// The icon beside the executable; the copy built into the program when it is missing.
static QPixmap ApplicationIcon() {
    QPixmap icon(TToolPaths::InstallDir() + QStringLiteral("/icon.png"));
    if (icon.isNull()) {
        // Registers the built-in resources explicitly, since a linker may drop their automatic
        // registration when they sit in a static library. The macro declares a function, so this
        // code has to stay outside any namespace.
        Q_INIT_RESOURCE(vantri);
        icon.load(QStringLiteral(":/icon.png"));
    }
    return icon;
}

TAboutForm::TAboutForm(const TBranding &branding, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);

    IconImage = new QLabel(this);
    IconImage->setObjectName(QStringLiteral("IconImage"));
    const QPixmap icon = ApplicationIcon();
    // Without an icon the label stays blank but keeps its 72 by 72 place. A 128 by 64 image
    // becomes 64 by 32, and a full 64 by 64 one has 4 pixels free on each side.
    if (!icon.isNull())
        IconImage->setPixmap(icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    IconImage->setFixedSize(72, 72);
    IconImage->setAlignment(Qt::AlignCenter);

    NameLabel = new QLabel(this);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    QFont big = NameLabel->font();
    // Relative to the label's own font, so the title follows the desktop's text size: 10 points
    // become 16.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    NameLabel->setFont(big);
    VersionLabel = new QLabel(this);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    CopyrightLabel = new QLabel(this);
    CopyrightLabel->setObjectName(QStringLiteral("CopyrightLabel"));
    LegalLabel = new QLabel(LegalNotice(), this);
    LegalLabel->setObjectName(QStringLiteral("LegalLabel"));
    LegalLabel->setWordWrap(true);
    // A word-wrapped label can be squeezed into a narrow, tall column; the minimum width prevents
    // that when the dialog's size is worked out.
    LegalLabel->setMinimumWidth(360);

    VisitHomepageBtn = new QPushButton(QStringLiteral("Visit Homepage"), this);
    VisitHomepageBtn->setObjectName(QStringLiteral("VisitHomepageBtn"));
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setDefault(true);

    auto *texts = new QVBoxLayout;
    texts->addWidget(NameLabel);
    texts->addWidget(VersionLabel);
    texts->addWidget(CopyrightLabel);
    texts->addSpacing(8);
    texts->addWidget(LegalLabel);
    auto *top = new QHBoxLayout;
    top->addWidget(IconImage, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(VisitHomepageBtn);
    // The stretch takes the spare width and pushes the two buttons to opposite edges.
    buttons->addStretch(1);
    buttons->addWidget(CloseBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(VisitHomepageBtn, &QPushButton::clicked, this, &TAboutForm::VisitHomepageClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    ApplyBranding(branding);
    // Measured after the branding texts are in place, so they count towards the size. A later
    // ApplyBranding does not measure again.
    setFixedSize(sizeHint());
}

std::unique_ptr<TAboutForm> TAboutForm::CreateFor(const TBranding &branding, TUiShell &shell) {
    auto window = std::make_unique<TAboutForm>(branding);
    TAboutForm *about = window.get();
    // The caller owns the window and the callback holds only a raw pointer to it. open() shows the
    // dialog modally but returns at once, unlike exec(), which would run a nested event loop.
    shell.ServeMenuItem(TUiShell::TMenuItem::About, about, [about] { about->open(); });
    return window;
}

void TAboutForm::ApplyBranding(const TBranding &branding) {
    NameLabel->setText(branding.Name);
    VersionLabel->setText(QStringLiteral("Version %1").arg(branding.Version));
    // The year is read at each call, not once for the program.
    CopyrightLabel->setText(NoticeLine(QDate::currentDate().year(), branding.Copyright));
    FHomePageLink = branding.HelpHomePageLink;
    VisitHomepageBtn->setEnabled(!FHomePageLink.isEmpty());
}

QString TAboutForm::NoticeLine(int year, const QString &holder) {
    QString line = QStringLiteral("Copyright \u00A9 %1").arg(year);
    // The space is added together with the holder: 2024 and "Holder" end in "2024 Holder", while
    // an empty holder ends in "2024" with no trailing space.
    if (!holder.isEmpty())
        line += QLatin1Char(' ') + holder;
    return line;
}

QString TAboutForm::LegalNotice() {
    return QStringLiteral(
        "This program is provided \"as is\", without warranty of any kind. It drives "
        "FFmpeg, MPlayer, MEncoder, MP4Box, youtube-dl and ImageMagick, which are "
        "separate programs under their own licences and remain the property of their "
        "authors. Use it only for media you have the right to copy or convert.");
}

void TAboutForm::VisitHomepageClick() {
    // Tested again although the button is disabled for an empty link, because this method is
    // public and can be called without the button.
    if (!FHomePageLink.isEmpty())
        TAppFrame::OpenLink(FHomePageLink); // through the desktop, with a busy cursor
}
