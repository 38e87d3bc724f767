// Writes the application icon as PNG files for the desktop's icon theme:
// DIR/velmora-SIZE.png for every size named. Needs no display.
#include <iostream>
#include <string>

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include "ui/application_icon.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: velmora-icon-files DIR SIZE...\n";
        return 2;
    }
    // The icon is painted, never shown: the offscreen platform is enough.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication application(argc, argv);
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size < 16 || size > 1024) {
            std::cerr << "velmora-icon-files: a size is a whole number from 16 to 1024, not '"
                      << argv[i] << "'\n";
            return 2;
        }
        const QString path =
            directory.filePath(QStringLiteral("velmora-") + QString::number(size) + u".png");
        if (!velmora::DrawApplicationIcon(size).save(path, "PNG")) {
            std::cerr << "velmora-icon-files: cannot write " << path.toStdString() << '\n';
            return 1;
        }
    }
    return 0;
}
