// vantri_gifrun INSTALL_DIR SOURCE DEST START_MS END_MS [WIDTH HEIGHT]
//
// Makes one GIF the way the Video to GIF window does (same steps, same checks),
// without a window; for the benchmark. Exit 0 when the GIF was made.
#include "app/services.h"
#include "app/userinterface.h"
#include "tools/videotogif.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: %s INSTALL_DIR SOURCE DEST START_MS END_MS [WIDTH HEIGHT]\n",
                     argv[0]);
        return 2;
    }
    TConsoleUserInterface ui;
    Services::setUi(&ui);
    TToolEnvironment env;
    env.FFmpegPath = args[1] + "/FFmpeg/ffmpeg";
    env.ConvertPath = args[1] + "/convert";
    env.TempFolder = QDir::tempPath() + "/Vantri/";
    TGifRequest request;
    request.Source = args[2];
    request.Dest = args[3];
    request.StartMs = args[4].toLongLong();
    request.EndMs = args[5].toLongLong();
    request.Values.Width = args.value(6, "320");
    request.Values.Height = args.value(7, "240");
    TVideoToGif gif(env);
    int result = 1;
    QObject::connect(&gif, &TVideoToGif::finished, &app, [&](bool ok) {
        result = ok ? 0 : 1;
        QCoreApplication::quit();
    });
    if (!gif.Start(request))
        return 1;
    app.exec();
    Services::setUi(nullptr);
    return result;
}
