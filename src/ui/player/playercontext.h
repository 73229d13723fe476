#pragma once

#include <QString>

#include <functional>

class QWidget;
class TMediaList;
struct ConversionOptions;

// What the player windows need from the rest of the program; the wiring fills it.
struct TPlayerContext {
    TMediaList *List = nullptr;
    const ConversionOptions *Options = nullptr;
    QString MPlayerPath;
    QString InfoDatPath; // info.dat: [Options] Player keeps the volume
    QString LinkFolder;  // temporary folder for links to awkward paths
    QWidget *MainWindow = nullptr;
    // The main window's selected row, -1 when none.
    std::function<int()> SelectedRow;
};
