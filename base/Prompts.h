#pragma once
// Every message box, question and text prompt of the program goes through this
// interface: the window implements it with Qt dialogs, tests with a scripted
// fake that records what was shown and answers as told.

#include <QString>
#include <optional>

namespace phonalyx {

enum class MessageIcon { None, Exclamation, Question, Information, Critical };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct Message {
    QString text;
    // Empty: the application title, as for every box that names no caption.
    QString caption;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

struct TextPrompt {
    QString prompt;
    QString caption; // empty: the application title
    QString defaultText;
};

class Prompts {
public:
    virtual ~Prompts() = default;

    // Shows a modal message and returns the button pressed.
    virtual MessageAnswer showMessage(const Message& message) = 0;

    // Asks for a line of text; nullopt when the user cancels.
    virtual std::optional<QString> askText(const TextPrompt& prompt) = 0;
};

} // namespace phonalyx
