/*
 * Starts programs as detached processes from an argument vector and opens files with the desktop's
 * handler, reporting any failure through AError.
 */
#include "ui/QtProgramLauncher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace lodestar {

bool TQtProgramLauncher::Start(const std::vector<std::string>& AArguments, std::string& AError) {
    // An empty vector or an empty program name fails before any process is set up.
    if (AArguments.empty() || AArguments.front().empty()) {
        AError = "No program is set.";
        return false;
    }
    QStringList arguments;
    for (std::size_t i = 1; i < AArguments.size(); ++i) arguments << QString::fromStdString(AArguments[i]);
    QProcess process;
    process.setProgram(QString::fromStdString(AArguments.front()));
    process.setArguments(arguments);
    // The child is started detached, so it does not depend on the local QProcess object, which
    // ends with this call.
    if (process.startDetached()) return true;
    AError = process.errorString().toStdString();
    return false;
}

bool TQtProgramLauncher::OpenWithDesktop(const std::string& AFile, std::string& AError) {
    // The path becomes a file URL so the desktop chooses the handler by the file's type. A false
    // answer carries no detail, so a fixed reason is given.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(AFile)))) return true;
    AError = "The desktop has no program to open this file.";
    return false;
}

}  // namespace lodestar
