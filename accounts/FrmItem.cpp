/*
 * Edits the list of common summaries in memory and writes it back whole. The constructor opens the
 * connection, reads the entries into the list and sets loaded_; the buttons then change only the
 * list until Save passes its entries to SaveSummaries over the connection already held. item_ is
 * the current summary, set by a click or setItem and appended by AddItem. A failed read leaves
 * loaded_ false, which blocks Save, and showEvent reports the kept error.
 */
#include "accounts/FrmItem.h"

#include "accounts/Summaries.h"
#include "accounts/frmItemModify.h"
#include "app/AppErrors.h"
#include "app/CDatabase.h"
#include "app/modFunction.h"
#include "app/modMain.h"
#include "platform/forms/DialogLayout.h"
#include "platform/forms/Twips.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

FrmItem::FrmItem(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FrmItem"));
    // Closing destroys the object, so a caller must not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(QStringLiteral("常用摘要"));

    auto* label = new QLabel(QStringLiteral("摘要："), this);
    lstItem_ = new QListWidget(this);
    lstItem_->setObjectName(QStringLiteral("lstItem"));
    lstItem_->setFont(QFont(QStringLiteral("宋体"), 12));
    lstItem_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(lstItem_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { lstItem_Click(lstItem_->row(item)); });

    // The position of a caption is the index cmdItem_Click switches on, so the two must change
    // together.
    const char* captions[] = {"增加", "删除", "保存", "退出"};
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(forms::twipsToPixels(120));
    for (int i = 0; i < 4; ++i) {
        cmdItem_[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        cmdItem_[i]->setObjectName(QStringLiteral("cmdItem%1").arg(i));
        // Buttons in a QDialog are auto-default otherwise, and Enter could then press one of them.
        cmdItem_[i]->setAutoDefault(false);
        cmdItem_[i]->setMinimumSize(forms::twipsToPixels(QSize(1100, 380)));
        connect(cmdItem_[i], &QPushButton::clicked, this, [this, i] { cmdItem_Click(i); });
        buttons->addWidget(cmdItem_[i]);
    }
    buttons->addStretch();

    auto* grid = new QGridLayout(this);
    const int margin = forms::twipsToPixels(180);
    grid->setContentsMargins(margin, margin, margin, margin);
    grid->setHorizontalSpacing(forms::twipsToPixels(180));
    grid->addWidget(label, 0, 0);
    grid->addWidget(lstItem_, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->setRowStretch(1, 1);
    // The dialog of 5760 by 5250 twips, without its title bar and borders.
    setFixedSize(forms::twipsToPixels(QSize(5670, 4845)));

    // A table that cannot be read is reported: a list shown empty would be saved over it.
    LoadSteps steps;
    QStringList summaries;
    steps([&] { summaries = Summaries::LoadSummaries(connection_.open()); });
    if (steps.failed()) {
        openError_ = steps.firstError();
        steps.logFailure();
        connection_.release();
        return;
    }
    lstItem_->addItems(summaries);
    loaded_ = true;
}

FrmItem::~FrmItem() = default;

void FrmItem::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    forms::centerOnScreen(this);
    if (!loaded_ && !openError_.isEmpty())
        ReportLoadFailure(this, openError_);
}

void FrmItem::setItem(const QString& text) { item_ = ProperCase(text); }

void FrmItem::AddItem() { lstItem_->addItem(item_); }

QStringList FrmItem::entries() const {
    QStringList out;
    for (int i = 0; i < lstItem_->count(); ++i)
        out << lstItem_->item(i)->text();
    return out;
}

void FrmItem::lstItem_Click(int row) {
    if (QListWidgetItem* entry = lstItem_->item(row))
        item_ = entry->text();
}

void FrmItem::cmdItem_Click(int index) {
    switch (index) {
    case 0: {
        frmItemModify entry(this);
        entry.exec();
        return;
    }
    case 1: {
        // takeItem gives up ownership, hence the delete. The stored summaries keep the entry until
        // Save runs.
        const QList<QListWidgetItem*> selected = lstItem_->selectedItems();
        if (!selected.isEmpty())
            delete lstItem_->takeItem(lstItem_->row(selected.first()));
        return;
    }
    case 2:
        Save();
        return;
    case 3:
        reject();
        return;
    default:
        return;
    }
}

void FrmItem::Save() {
    if (!loaded_)
        return;
    // After a failed save the window stays open with its list intact, so the user can press the
    // button again.
    try {
        Summaries::SaveSummaries(connection_.current(), entries());
    } catch (const NumberedError& e) {
        ShowAppError(e.description());
    }
}

// Escape, the title bar's close button and "退出" all reach this through reject(), so the connection
// is released whichever way the window is closed.
void FrmItem::done(int result) {
    connection_.release();
    QDialog::done(result);
}

