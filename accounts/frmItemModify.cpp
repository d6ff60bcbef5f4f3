/*
 * Takes one line of text at a time and hands it to the FrmItem window, which is looked up anew at
 * each press of the first button. The text goes over through setItem and then AddItem, which takes
 * no argument, and the dialog stays open for more; the second button or the title bar's close
 * button ends it.
 */
#include "accounts/frmItemModify.h"

#include "accounts/FrmItem.h"
#include "app/WindowRegistry.h"
#include "platform/forms/DialogLayout.h"
#include "platform/forms/Twips.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

frmItemModify::frmItemModify(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmItemModify"));
    setModal(true);
    setWindowTitle(QStringLiteral("摘要维护"));

    auto* label = new QLabel(QStringLiteral("摘要："), this);
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    label->setBuddy(text1_);

    const char* captions[] = {"确定", "取消"};
    auto* row = new QHBoxLayout(this);
    const int margin = forms::twipsToPixels(120);
    row->setContentsMargins(margin, margin, margin, margin);
    row->addWidget(label);
    row->addWidget(text1_, 1);
    for (int i = 0; i < 2; ++i) {
        cmdItem_[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        cmdItem_[i]->setObjectName(QStringLiteral("cmdItem%1").arg(i));
        cmdItem_[i]->setMinimumWidth(forms::twipsToPixels(900));
        // The lambda copies i, as the loop variable is gone by the time a button is clicked.
        connect(cmdItem_[i], &QPushButton::clicked, this, [this, i] { cmdItem_Click(i); });
        row->addWidget(cmdItem_[i]);
    }
    cmdItem_[0]->setDefault(true);
    // Enter keeps pressing the first button even with the focus here; an auto-default button would
    // become the default when focused.
    cmdItem_[1]->setAutoDefault(false);
    // The dialog of 5595 by 1110 twips, without its title bar and borders.
    setFixedSize(forms::twipsToPixels(QSize(5505, 705)));
}

void frmItemModify::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    forms::centerOnScreen(this);
}

// The parent is tried first, then a window registered under this name; with neither the result is
// null and the first button does nothing.
FrmItem* frmItemModify::list() const {
    if (auto* owner = qobject_cast<FrmItem*>(parentWidget()))
        return owner;
    return qobject_cast<FrmItem*>(WindowRegistry::Existing(QStringLiteral("FrmItem")));
}

void frmItemModify::cmdItem_Click(int index) {
    if (index == 1) {
        reject();
        return;
    }
    if (index != 0)
        return;
    // Stays open with its text, so that several summaries go in one after another.
    if (FrmItem* target = list()) {
        target->setItem(text1_->text());
        target->AddItem();
    }
}
