/*
 * Shows a TTaskMessageText as a modal QMessageBox and turns the button pressed back into a
 * TTaskMessageResult. Three helpers translate the icon, the button set and the answer.
 * ShowTaskMessage builds the box over the owner window and adds the content as informative text
 * only when it is not empty. It then runs the box with exec and maps Escape or a closed window to
 * the gentlest button of the set.
 */
#include "ui/QtMessagePresenter.h"

#include <QMessageBox>

namespace lodestar {
namespace {

// tmiInformation, and any value outside the four named ones, falls through to the Information
// icon.
QMessageBox::Icon BoxIcon(TTaskMessageIcon icon) {
    switch (icon) {
        case TTaskMessageIcon::tmiWarning: return QMessageBox::Warning;
        case TTaskMessageIcon::tmiError: return QMessageBox::Critical;
        case TTaskMessageIcon::tmiQuestion: return QMessageBox::Question;
        case TTaskMessageIcon::tmiInformation: break;
    }
    return QMessageBox::Information;
}

QMessageBox::StandardButtons BoxButtons(TTaskMessageButtons buttons) {
    switch (buttons) {
        case TTaskMessageButtons::tmbYesNo: return QMessageBox::Yes | QMessageBox::No;
        case TTaskMessageButtons::tmbRetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
        case TTaskMessageButtons::tmbOk: break;
    }
    return QMessageBox::Ok;
}

// Ok and every button not listed read as tmrOk, so Escape and 0 must be handled before this call
// or they would answer tmrOk too.
TTaskMessageResult Result(int button) {
    switch (button) {
        case QMessageBox::Yes: return TTaskMessageResult::tmrYes;
        case QMessageBox::No: return TTaskMessageResult::tmrNo;
        case QMessageBox::Retry: return TTaskMessageResult::tmrRetry;
        case QMessageBox::Cancel: return TTaskMessageResult::tmrCancel;
        default: return TTaskMessageResult::tmrOk;
    }
}

}  // namespace

TTaskMessageResult TQtMessagePresenter::ShowTaskMessage(const TTaskMessageText& AMessage) {
    QMessageBox box(BoxIcon(AMessage.Icon), QString::fromStdString(AMessage.Title),
                    QString::fromStdString(AMessage.Instruction), BoxButtons(AMessage.Buttons), FOwner);
    box.setObjectName("TaskMessage");
    if (!AMessage.Content.empty()) box.setInformativeText(QString::fromStdString(AMessage.Content));
    const int answer = box.exec();
    // Escape or the window's close button answer as the gentlest button.
    if (answer == QMessageBox::Escape || answer == 0) {
        // For example, a Yes/No box closed with its window button answers tmrNo, a Retry/Cancel
        // box answers tmrCancel, and an Ok box answers tmrOk.
        return AMessage.Buttons == TTaskMessageButtons::tmbYesNo ? TTaskMessageResult::tmrNo
               : AMessage.Buttons == TTaskMessageButtons::tmbRetryCancel ? TTaskMessageResult::tmrCancel
                                                                         : TTaskMessageResult::tmrOk;
    }
    return Result(answer);
}

}  // namespace lodestar
