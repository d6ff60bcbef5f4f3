#include "platform/forms/DialogLayout.h"

#include "platform/forms/Twips.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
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
    all->setSizeConstraint(QLayout::SetFixedSize);
}

void centerOnScreen(QWidget* window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

}  // namespace forms
