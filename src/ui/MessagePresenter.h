#pragma once
// The task message: a question or a notice for the user, with a title, a main instruction, an
// optional content text, an icon and a set of buttons; answers the button pressed.

#include <string>

namespace lodestar {

enum class TTaskMessageIcon { tmiInformation, tmiWarning, tmiError, tmiQuestion };
enum class TTaskMessageButtons { tmbOk, tmbYesNo, tmbRetryCancel };
enum class TTaskMessageResult { tmrOk, tmrYes, tmrNo, tmrRetry, tmrCancel };

// (Named apart from the tasks' TTaskMessage, which is a message between threads.)
struct TTaskMessageText {
    std::string Title = "Lodestar";
    std::string Instruction;
    std::string Content;
    TTaskMessageIcon Icon = TTaskMessageIcon::tmiInformation;
    TTaskMessageButtons Buttons = TTaskMessageButtons::tmbOk;
};
class IMessagePresenter {
  public:
    virtual ~IMessagePresenter() = default;
    virtual TTaskMessageResult ShowTaskMessage(const TTaskMessageText& AMessage) = 0;
};

}  // namespace lodestar
