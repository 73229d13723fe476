#pragma once

#include <QString>

// The MediaInfo library, loaded at run time ("libmediainfo.so.0", narrow-character
// C interface). Every returned text is copied at once, because the library reuses
// its buffers. Without the library every query answers empty (and durations 0).
class TMediaInfoLib {
public:
    enum StreamKind { General = 0, Video = 1, Audio = 2, Text = 3, Other = 4, Image = 5, Menu = 6 };

    // Loads the library and sets UTF-8 file names. Safe to call more than once.
    static bool load();
    static bool isLoaded();

    // One open file. Closes itself when it goes out of scope.
    class File {
    public:
        File();
        ~File();
        File(const File &) = delete;
        File &operator=(const File &) = delete;

        // False when the library is missing or no handle could be made.
        bool valid() const { return FHandle != nullptr; }
        bool open(const QString &path);
        QString option(const QString &name, const QString &value);
        // A parameter as text (information kind text, searched by name).
        QString get(StreamKind kind, int streamNumber, const QString &parameter);
        // Number of streams of a kind (0 when absent).
        int count(StreamKind kind);
        QString inform();
        void close();

    private:
        void *FHandle = nullptr;
        bool FOpen = false;
    };

    // One parameter of a file with option "Complete" set to "1"; empty when the file
    // cannot be read.
    static QString parameter(const QString &path, StreamKind kind, int streamNumber,
                             const QString &parameter);
    // The short text report ("Complete" set to empty); empty when unreadable.
    static QString informReport(const QString &path);
    // "Duration" of the first video stream, else of the general part, in milliseconds
    // as MediaInfo reports it; 0 when unknown.
    static qint64 durationMs(const QString &path);
};
