#pragma once

#include <QObject>

#include <memory>

class TUiShell;
class TPreviewForm;
class TRangeEditorForm;
class TSmallPlayer;

// The three windows that show video, wired into the main window: the small player
// in the right-hand panel, the Preview window and the Trim window. Owned by the
// main window; every MPlayer they started ends with them.
class TPlayerWindows : public QObject {
    Q_OBJECT
public:
    static TPlayerWindows *Install(TUiShell &shell);
    ~TPlayerWindows() override;

    TSmallPlayer *SmallPlayer() const { return FSmallPlayer; }
    TPreviewForm *Preview() const { return FPreview.get(); }
    TRangeEditorForm *Trim() const { return FTrim.get(); }

    // Stops every player and closes the Preview and Trim windows.
    void StopAll();

private:
    explicit TPlayerWindows(TUiShell &shell);

    TSmallPlayer *FSmallPlayer = nullptr;
    std::unique_ptr<TPreviewForm> FPreview;
    std::unique_ptr<TRangeEditorForm> FTrim;
};
