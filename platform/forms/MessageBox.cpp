#include "platform/forms/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace forms {

namespace {

MessageHandler& handlerSlot() {
    static MessageHandler handler;
    return handler;
}

QMessageBox::Icon toQtIcon(Icon icon) {
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// What closing the box without pressing a button means.
Answer closeAnswer(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return Answer::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel: break;
    }
    return Answer::Cancel;
}

Answer showBox(const Message& m) {
    QPointer<QMessageBox> box = new QMessageBox(QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setIcon(toQtIcon(m.icon));
    // Messages carry outside text (error descriptions, names): never interpret it as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(m.text);
    // A blank rather than empty title, so the window system does not put the program name there.
    box->setWindowTitle(m.title.isEmpty() ? QStringLiteral(" ") : m.title);

    QMessageBox::StandardButton first = QMessageBox::Ok;
    QMessageBox::StandardButton escape = QMessageBox::NoButton;
    switch (m.buttons) {
    case Buttons::Ok:
        box->setStandardButtons(QMessageBox::Ok);
        escape = QMessageBox::Ok;
        break;
    case Buttons::OkCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        escape = QMessageBox::Cancel;
        break;
    case Buttons::YesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        first = QMessageBox::Yes;
        escape = QMessageBox::No;
        break;
    case Buttons::YesNoCancel:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        first = QMessageBox::Yes;
        escape = QMessageBox::Cancel;
        break;
    }
    box->setDefaultButton(first);
    box->setEscapeButton(escape);
    // The program speaks Chinese whatever translations the machine has.
    const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
        {QMessageBox::Ok, "确定"}, {QMessageBox::Cancel, "取消"}, {QMessageBox::Yes, "是(&Y)"}, {QMessageBox::No, "否(&N)"}};
    for (const auto& [button, caption] : captions)
        if (QAbstractButton* b = box->button(button))
            b->setText(QString::fromUtf8(caption));

    box->exec();
    if (!box)  // the parent went away while the box was open
        return closeAnswer(m.buttons);

    Answer answer = closeAnswer(m.buttons);
    if (QAbstractButton* clicked = box->clickedButton()) {
        switch (box->standardButton(clicked)) {
        case QMessageBox::Ok: answer = Answer::Ok; break;
        case QMessageBox::Cancel: answer = Answer::Cancel; break;
        case QMessageBox::Yes: answer = Answer::Yes; break;
        case QMessageBox::No: answer = Answer::No; break;
        default: break;
        }
    }
    delete box.data();
    return answer;
}

}  // namespace

Answer msgBox(const QString& text, Icon icon, Buttons buttons, const QString& title) {
    const Message m{text, icon, buttons, title};
    // Copy: the handler may replace itself while it runs.
    if (MessageHandler handler = handlerSlot())
        return handler(m);
    return showBox(m);
}

MessageHandler setMessageHandler(MessageHandler handler) {
    MessageHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

}  // namespace forms
