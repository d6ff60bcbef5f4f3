/*
 * Asks for a period and an account, builds the detail ledger from them and opens the result
 * window. Two check boxes choose the mode, and each mode has an account box of its own; both boxes
 * share one pick list, which is laid over the dialog and filled from the books at every drop-down.
 * A pick writes the code into the active box and enables the first button. BuildLedger reads the
 * box rather than the pick, since the code can be edited afterwards, and CaptionFor finds the name
 * that belongs to it. The dialog closes before the result window is opened.
 */
#include "ledgers/frmPartView.h"

#include "app/AppErrors.h"
#include "app/WindowRegistry.h"
#include "app/modFunction.h"
#include "app/modMain.h"
#include "ledgers/frmPart.h"
#include "platform/forms/Twips.h"
#include "vouchers/EntryRules.h"
#include "vouchers/frmEntry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

const QString frmPartView::kCaption = QStringLiteral("明细帐查询");

namespace {
QFont songti(double points) {
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    return f;
}
}  // namespace

frmPartView::frmPartView(QWidget* parent) : LedgerQueryDialog(QStringLiteral("frmPartView"), kCaption, parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(forms::twipsToPixels(QSize(5520, 3600)));

    AddLabel(QStringLiteral("Label1_0"), QStringLiteral("会计期间："), 360, 300, 1080, 255);
    AddNumberBox(0, QStringLiteral("txtMonth"), QStringLiteral("VSMonth"), 1440, 240, 1, modMain::gAccountSet.period,
                 modMain::gAccountSet.period);
    Check1_ = new QCheckBox(QStringLiteral("包含未记帐凭证"), this);
    Check1_->setObjectName(QStringLiteral("Check1"));
    Check1_->adjustSize();
    Check1_->move(forms::twipsToPixels(QPoint(2880, 270)));

    const QString modes[] = {QStringLiteral("明细科目"), QStringLiteral("所有科目")};
    const QString labels[] = {QStringLiteral("Label1_2"), QStringLiteral("Label1_1")};
    auto* group = new QButtonGroup(this);  // one mode at a time
    for (int i = 0; i < 2; ++i) {
        // In twips, the two groups start at 720 and 1740; each is 960 high, which leaves 60
        // between them.
        const int top = 720 + i * 1020;
        Check_[i] = AddCheckedGroup(QStringLiteral("Check_%1").arg(i), modes[i], 240, top, 5040, 960);
        group->addButton(Check_[i], i);
        AddLabel(labels[i], QStringLiteral("科目代码："), 360, top + 420, 1080, 255);
        cboSubject_[i] = new SubjectComboBox(this);
        cboSubject_[i]->setObjectName(QStringLiteral("cboSubject_%1").arg(i));
        cboSubject_[i]->setEditable(true);
        // The box is editable, and a typed code must not be added to its own items on Enter.
        cboSubject_[i]->setInsertPolicy(QComboBox::NoInsert);
        cboSubject_[i]->setFont(songti(10.5));
        forms::setGeometryTwips(cboSubject_[i], 1440, top + 360, 3720, 330);
        connect(cboSubject_[i], &SubjectComboBox::droppingDown, this, [this, i] { cboSubject_DropDown(i); });
    }
    // Ticked before idToggled is connected: ChooseMode uses List1_, which does not exist yet. The
    // next line therefore disables the other box by hand.
    Check_[0]->setChecked(true);
    cboSubject_[1]->setEnabled(false);
    // Changing the mode toggles two boxes, one off and one on; only the one turned on is acted
    // upon.
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            ChooseMode(id);
    });

    List1_ = new QListWidget(this);
    List1_->setObjectName(QStringLiteral("List1"));
    // The items pad codes with blanks to line up the bar: even-width letters.
    QFont even = songti(10.5);
    even.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei Mono")});
    List1_->setFont(even);
    List1_->resize(forms::twipsToPixels(QSize(3720, 1620)));
    List1_->hide();
    List1_->installEventFilter(this);
    connect(List1_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { List1_Click(List1_->row(item)); });

    AddButtons(2760, 2880);
    cmdInit_[0]->setEnabled(false);  // until an account is picked
}

frmPartView::~frmPartView() = default;

int frmPartView::Mode() const { return Check_[1]->isChecked() ? 1 : 0; }

// Called again for a box that is already ticked, setChecked emits nothing, so the signal that
// leads here does not loop.
void frmPartView::ChooseMode(int index) {
    Check_[index]->setChecked(true);
    cboSubject_[index]->setEnabled(true);
    cboSubject_[1 - index]->setEnabled(false);
    List1_->hide();
    cmdInit_[0]->setEnabled(false);  // each mode waits for a pick of its own
}

// Reads the accounts afresh each time. If that fails the message is shown and the list stays as it
// was, neither cleared nor opened.
void frmPartView::cboSubject_DropDown(int index) {
    QStringList items;
    try {
        items = vouchers::DetailAccountItems(connection_.open());  // held while the dialog is open
    } catch (const NumberedError& e) {
        ShowAppError(e.description());
        return;
    }
    List1_->clear();
    List1_->addItems(items);
    dropped_ = index;
    const QRect box = cboSubject_[index]->geometry();
    // The upper box ends at 1410 twips, so a list 1620 high fits below it, down to 3030. The lower
    // box ends at 2430, and the list would run to 4050 in a dialog 3600 high, so it opens upwards.
    const int top = index == 0 ? box.bottom() + 1 : box.top() - List1_->height();
    List1_->setGeometry(box.left(), top, box.width(), List1_->height());
    List1_->raise();
    List1_->show();
    List1_->setFocus(Qt::OtherFocusReason);
}

void frmPartView::List1_Click(int row) {
    // Return with no current item arrives here as row -1.
    if (row < 0 || row >= List1_->count())
        return;
    const QString item = List1_->item(row)->text();
    pickedCode_ = PickListCode(item);
    pickedName_ = PickListName(item);
    SubjectComboBox* box = cboSubject_[Mode()];
    box->setEditText(pickedCode_);
    caption_ = ledgers::AccountCaption(pickedCode_, pickedName_);
    if (!pickedCode_.isEmpty())
        cmdInit_[0]->setEnabled(true);
    List1_->hide();
    box->setFocus(Qt::OtherFocusReason);
}

// Looks for the name in three steps: the last pick, then the items still in the list, then none,
// which leaves the caption with the code and an empty name.
QString frmPartView::CaptionFor(const QString& code) {
    if (code == pickedCode_)
        return ledgers::AccountCaption(pickedCode_, pickedName_);
    // Typed after the pick: the caption names the account typed.
    for (int i = 0; i < List1_->count(); ++i) {
        const QString item = List1_->item(i)->text();
        if (PickListCode(item) == code)
            return ledgers::AccountCaption(code, PickListName(item));
    }
    return ledgers::AccountCaption(code, QString());
}

void frmPartView::BuildLedger() {
    const int period = int(Val(txtMonth_[0]->text()));
    const QString code = cboSubject_[Mode()]->currentText().trimmed();
    ledgers::DetailQuery query;
    query.period = period;
    query.code = code;
    query.includeUnposted = Check1_->isChecked();
    const bool built = RunBuild([&](engine::Database db) {
        return ledgers::BuildDetailLedger(db, LedgerContextFromState(), query);
    });
    // After a failed build the dialog stays open with its entries, so they can be corrected.
    if (!built)
        return;
    caption_ = CaptionFor(code);
    const QString month = txtMonth_[0]->text();
    const QString caption = caption_;
    accept();  // lets go of the books before the ledger reads them
    ShowResult<frmPart>(QStringLiteral("frmPart"), month, [&](frmPart& ledger) { ledger.setKmname(caption); });
}

bool frmPartView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == List1_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                List1_Click(List1_->currentRow());
                // Consumed here, or the dialog would take Return for its default button and,
                // below, Escape for closing itself.
                return true;
            }
            if (key == Qt::Key_Escape) {
                List1_->hide();
                cboSubject_[dropped_]->setFocus(Qt::OtherFocusReason);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && List1_->isVisible()) {
            // Losing focus because another window became active keeps the list open; moving to
            // another control closes it.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
                List1_->hide();
        }
    }
    return LedgerQueryDialog::eventFilter(watched, event);
}
