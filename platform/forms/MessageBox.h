#pragma once
// The one way the program shows a message, asks a question or refuses something.
// Tests install a handler that records every message and answers questions.
#include <QString>
#include <functional>

namespace forms {

enum class Icon { None, Information, Warning, Critical, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct Message {
    QString text;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    QString title;  // empty: no title
};

// Shows the message modally over the active window and returns the button pressed
// (closing the box answers Cancel, or No when there is no Cancel, or Ok for a plain message).
Answer msgBox(const QString& text, Icon icon = Icon::None, Buttons buttons = Buttons::Ok,
              const QString& title = QString());

using MessageHandler = std::function<Answer(const Message&)>;
// Replaces the real boxes; an empty handler restores them. Returns the previous handler.
MessageHandler setMessageHandler(MessageHandler handler);

}  // namespace forms
