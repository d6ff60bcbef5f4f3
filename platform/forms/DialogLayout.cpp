/*
 * Builds the picture dialogs from an OK and Cancel pair and a fixed-size layout, and runs and
 * closes windows. Every modal run passes through runModal: a QDialog uses its own exec, while
 * another widget is shown application-modal and a local event loop waits until it hides or is
 * destroyed. runPreviewHiding wraps that call to hide another widget meanwhile. Pointers used
 * again after a modal run are guarded, since a window may be deleted while events are processed.
 */
#include "platform/forms/DialogLayout.h"

#include "platform/forms/ScreenFit.h"
#include "platform/forms/Twips.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace forms {

std::pair<QPushButton*, QPushButton*> makeOkCancel(QWidget* parent, const QString& okName,
                                                   const QString& cancelName) {
    auto* ok = new QPushButton(parent->style()->standardIcon(QStyle::SP_DialogOkButton),
                               QStringLiteral("确定"), parent);
    ok->setObjectName(okName);
    ok->setDefault(true);
    auto* cancel = new QPushButton(parent->style()->standardIcon(QStyle::SP_DialogCancelButton),
                                   QStringLiteral("取消"), parent);
    cancel->setObjectName(cancelName);
    // A push button in a dialog is auto-default, so with focus it would take Enter from OK;
    // switched off, Enter still means OK.
    cancel->setAutoDefault(false);
    for (QPushButton* button : {ok, cancel})
        button->setMinimumSize(twipsToPixels(QSize(1200, 420)));
    return {ok, cancel};
}

void layoutPictureDialog(QDialog* dialog, QWidget* picture, QLayout* fields,
                         const QList<QPushButton*>& buttons) {
    auto* top = new QHBoxLayout;
    top->setSpacing(twipsToPixels(240));
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(fields, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* button : buttons)
        row->addWidget(button);
    auto* all = new QVBoxLayout(dialog);
    const int margin = twipsToPixels(240);
    all->setContentsMargins(margin, margin, margin, margin);
    all->setSpacing(twipsToPixels(240));
    all->addLayout(top);
    all->addLayout(row);
    // The dialog follows the layout's size hint, so the user cannot resize it and it adapts when
    // its contents change.
    all->setSizeConstraint(QLayout::SetFixedSize);
}

void centerOnScreen(QWidget* window) { fitOnScreen(window, true); }

void runPreviewHiding(QWidget* preview, QWidget* hidden) {
    if (!preview)
        return;
    // The widget may be destroyed while the preview's loop runs; the guard then turns null and
    // nothing is shown. It must not be null on entry.
    QPointer<QWidget> guard(hidden);
    hidden->hide();
    runModal(preview);
    if (guard)
        guard->show();
}

void runModal(QWidget* window, QWidget* owner) {
    if (owner && !window->parentWidget()) {
        // setParent without flags would turn the window into an embedded child of the owner, so
        // its flags are passed again, with Dialog added if it was no window.
        Qt::WindowFlags flags = window->windowFlags();
        if (!(flags & Qt::Window))
            flags |= Qt::Dialog;
        window->setParent(owner, flags);
    }
    fitOnScreen(window);
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->exec();
        return;
    }
    QPointer<QWidget> guard(window);
    QEventLoop loop;
    struct HideWatch : QObject {
        QEventLoop* loop;
        explicit HideWatch(QEventLoop* l) : loop(l) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Hide)
                loop->quit();
            return false;
        }
    } watch(&loop);
    window->installEventFilter(&watch);
    // Ends the wait also when the window is destroyed rather than hidden.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    // Showing may run code that hides or deletes the window at once. A quit before exec has no
    // effect, so entering the loop then would wait forever.
    if (guard && guard->isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (guard) {
        guard->removeEventFilter(&watch);
        guard->setWindowModality(Qt::NonModal);
    }
}

bool closeWindow(QWidget* window) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        return sub->close();
    return window->close();
}

QLabel* makeReportTitle(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("Label1"));
    QFont font(QStringLiteral("楷体_GB2312"));
    font.setPointSizeF(15.75);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0xC0));
    label->setPalette(palette);
    label->setAutoFillBackground(false);
    return label;
}

}  // namespace forms
