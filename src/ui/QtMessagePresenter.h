#pragma once
// The task message as a QMessageBox: the instruction as its text, the content as its
// informative text.

#include "ui/MessagePresenter.h"

class QWidget;

namespace lodestar {

class TQtMessagePresenter final : public IMessagePresenter {
  public:
    // AOwner (may be null) is the window the message box is modal for.
    explicit TQtMessagePresenter(QWidget* AOwner) : FOwner(AOwner) {}
    void SetOwner(QWidget* AOwner) { FOwner = AOwner; }
    TTaskMessageResult ShowTaskMessage(const TTaskMessageText& AMessage) override;

  private:
    QWidget* FOwner;
};

}  // namespace lodestar
