#pragma once

#include <QObject>

#include <memory>

class TBranding;
class TDubForm;
class TUiShell;
class TStartupUpdateCheck;
class TUpdateDownloaderForm;
class TVideoToGIFForm;
class TWatermarkForm;

// The Tools menu's windows (Video to GIF, Watermark, Dub, Update video downloader)
// and the start-up update check, wired to the main window. The tool windows keep
// the main window from taking input while they are open.
class TToolWindows : public QObject {
    Q_OBJECT
public:
    static std::unique_ptr<TToolWindows> Install(TUiShell &shell, const TBranding &branding);
    ~TToolWindows() override;

    std::unique_ptr<TVideoToGIFForm> VideoToGif;
    std::unique_ptr<TWatermarkForm> Watermark;
    std::unique_ptr<TDubForm> Dub;
    std::unique_ptr<TUpdateDownloaderForm> UpdateDownloader;
    TStartupUpdateCheck *UpdateCheck = nullptr;

private:
    TToolWindows() = default;
};
