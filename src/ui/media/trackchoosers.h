#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class TMediaList;

// The audio chooser, the subtitle source chooser and the subtitle chooser of the
// converter tab. They show and edit the choices of one row of the media list (the
// current row); every user change is written to that row's item at once.
class TTrackChoosers : public QWidget {
    Q_OBJECT
public:
    TTrackChoosers(TMediaList &list, QWidget *parent = nullptr);

    // Fills the choosers from the item of `row`; -1 empties them.
    void ShowRow(int row);
    int Row() const { return FRow; }

    QComboBox *AudioTracksList = nullptr;
    QComboBox *SubtitleTypesList = nullptr; // "Embedded", "Subtitle Files"
    QComboBox *SubtitleTracksList = nullptr;

    // The user's changes, as the windows' handlers run them (also for tests).
    void AudioTracksListChange();
    void SubtitleTypesListChange();
    void SubtitleTracksListChange();

private:
    void FillSubtitles();
    void RowsChanged();

    TMediaList &FList;
    int FRow = -1;
};
