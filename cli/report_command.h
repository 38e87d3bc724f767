#pragma once

#include <memory>

#include <QCoreApplication>
#include <QStringList>

namespace velmora::cli {

// The program's application object: a QGuiApplication on the offscreen
// platform for `report`, which draws its pages (no display is needed), and a
// plain QCoreApplication for every other command, which never loads a
// platform plugin.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv);

// `velmora-cli report`: searches and writes the handover report. Exit 0
// written, 2 bad usage or input or the file cannot be written (nothing is
// left half-written), 128 + the signal when stopped.
int RunReportCommand(const QStringList& arguments);

}  // namespace velmora::cli
