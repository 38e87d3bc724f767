#include <iostream>

#include <QApplication>
#include <QCommandLineParser>

#include "app/app_options.h"
#include "app/velmora_app.h"
#include "tools/screenshot/dialog_screenshot.h"
#include "tools/screenshot/screenshot_run.h"

// Pictures for the README: the window after one search, or the dialogs with a
// sample camera. Kept out of the product so that it carries no such options.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    velmora::SetUpApplication();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Saves a picture of the window after one search, or of a dialog."));
    parser.addHelpOption();
    velmora::AddWindowOptions(parser);
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("The PNG to write (a folder with --dialog all)."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption dialog(
        QStringLiteral("dialog"),
        QStringLiteral("A dialog instead of the window: ") +
            velmora::ScreenshotDialogNames().join(QStringLiteral(", ")) + QStringLiteral(", all."),
        QStringLiteral("NAME"));
    const QCommandLineOption find(
        QStringLiteral("find"), QStringLiteral("Type this into the find field before the picture."),
        QStringLiteral("TEXT"));
    const QCommandLineOption outcomes(
        QStringLiteral("outcomes"),
        QStringLiteral("Show an IP change's outcomes on the first two rows, this many (0 to 2) "
                       "verified."),
        QStringLiteral("VERIFIED"));
    const QCommandLineOption size(QStringLiteral("size"),
                                  QStringLiteral("The window's size, WIDTHxHEIGHT."),
                                  QStringLiteral("SIZE"));
    const QCommandLineOption details(
        QStringLiteral("details"),
        QStringLiteral("The Details dialog of the first row instead of the window."));
    parser.addOptions({out, dialog, find, outcomes, size, details});
    parser.process(application);

    if (!parser.isSet(out)) {
        std::cerr << "velmora-screenshot: --out is needed\n";
        return 2;
    }
    if (parser.isSet(dialog)) {
        return velmora::RunDialogScreenshot(parser.value(dialog), parser.value(out));
    }
    velmora::WindowOptions window;
    if (const auto error = velmora::ReadWindowOptions(parser, window)) {
        std::cerr << "velmora-screenshot: " << *error << '\n';
        return 2;
    }
    velmora::WindowShot shot;
    shot.findText = parser.value(find);
    shot.details = parser.isSet(details);
    if (parser.isSet(outcomes)) {
        bool number = false;
        shot.verified = parser.value(outcomes).toInt(&number);
        if (!number || *shot.verified < 0 || *shot.verified > 2) {
            std::cerr << "velmora-screenshot: --outcomes takes 0, 1 or 2\n";
            return 2;
        }
    }
    if (parser.isSet(size)) {
        const QStringList parts = parser.value(size).split(u'x');
        bool wide = false;
        bool high = false;
        const int width = parts.size() == 2 ? parts[0].toInt(&wide) : 0;
        const int height = parts.size() == 2 ? parts[1].toInt(&high) : 0;
        if (!wide || !high || width <= 0 || height <= 0) {
            std::cerr << "velmora-screenshot: --size takes WIDTHxHEIGHT, such as 1600x1000\n";
            return 2;
        }
        shot.size = QSize(width, height);
    }
    return velmora::RunForScreenshot(window, parser.value(out), shot);
}
