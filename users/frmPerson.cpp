/*
 * Shows one user record at a time in a modal window, to be picked, edited, added or deleted. The
 * toolbar, menu and picker call their methods through runCommand(), which does nothing without
 * loaded records and turns a NumberedError into a message. Editing a box ends in markDirty();
 * StorePerson() copies the boxes into the current record after checking the operator's role, and
 * storeShown() has CPersons save it. Going to another or a new record, and closing the window,
 * store pending changes first without asking. loading_ marks the times when ShowPerson() or
 * fillLevels() writes the boxes, which must not count as edits.
 */
#include "users/frmPerson.h"

#include "app/AppErrors.h"
#include "app/CDatabase.h"
#include "app/CWindow.h"
#include "app/modMain.h"
#include "platform/forms/DialogLayout.h"
#include "platform/forms/MessageBox.h"
#include "users/CPersons.h"
#include "users/UserWindows.h"
#include "users/Rights.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>
#include <functional>

namespace {

QString roleOf() { return modMain::gUserLevel; }

// Drops control characters from whatever reaches the box (typed, pasted or set), with the cursor
// kept after the same text.
void keepFieldText(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        const QString kept = CPerson::fieldText(text, edit->maxLength());
        if (kept == text)
            return;
        const int cursor = edit->cursorPosition();
        // The cursor moves back by the number of characters dropped before it: in a text of three
        // letters with a control character after the second and the cursor at 4, the first four
        // characters keep three, so it lands at 3.
        const int keptBefore = int(CPerson::fieldText(text.left(cursor), edit->maxLength()).size());
        // setText raises textChanged again, and that inner pass returns at the comparison once the
        // text is clean. It also leaves the cursor at the end, hence the next line.
        edit->setText(kept);
        edit->setCursorPosition(keptBefore);
    });
}

void reportError(const NumberedError& e) {
    ShowAppError(e.description());
}
}  // namespace

void DropDownComboBox::showPopup() {
    // Raised before the list opens, so the slots that fill it have finished when it shows.
    emit droppingDown();
    QComboBox::showPopup();
}

frmPerson::frmPerson(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    // The window deletes itself once closed, so it has to be made with new, as
    // RegisterUserWindows() does.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(QStringLiteral("用户管理（通讯录）"));
    // The boxes and commands must exist before ShowPerson() and updateCommands() touch them;
    // changes raised while building are ignored by markDirty(), since no records are loaded yet.
    buildWindow();

    LoadSteps steps;
    steps([&] { connection_.open(); })([&] { persons_ = std::make_unique<CPersons>(connection_.current()); });
    if (steps.failed()) {
        persons_.reset();
        // The message waits for showEvent(), when the window it belongs to is being shown; the log
        // entry is written at once.
        openError_ = steps.firstError();
        steps.logFailure();
    }
    if (persons_)
        ShowPerson();
    else
        release();
    updateCommands();
}

frmPerson::~frmPerson() { release(); }

void frmPerson::buildWindow() {
    auto* outer = new QVBoxLayout(this);

    tbToolBar_ = new QToolBar(this);
    tbToolBar_->setObjectName(QStringLiteral("tbToolBar"));
    tbToolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto addCommand = [this](const char* key, const QString& tip) {
        QAction* a = tbToolBar_->addAction(tip);
        // command() finds the action by this name, so updateCommands() depends on Save and Delete
        // being spelt the same there.
        a->setObjectName(QString::fromLatin1(key));
        a->setToolTip(tip);
        return a;
    };
    QAction* save = addCommand("Save", QStringLiteral("保存"));
    addCommand("Printer", QStringLiteral("打印"));  // prints nothing
    tbToolBar_->addSeparator();
    QAction* cut = addCommand("Cut", QStringLiteral("剪切"));
    QAction* copy = addCommand("Copy", QStringLiteral("复制"));
    QAction* paste = addCommand("Paste", QStringLiteral("粘贴"));
    tbToolBar_->addSeparator();
    QAction* add = addCommand("New", QStringLiteral("新建"));
    QAction* remove = addCommand("Delete", QStringLiteral("删除"));
    outer->addWidget(tbToolBar_);

    connect(save, &QAction::triggered, this, [this] { runCommand([this] { SavePerson(); }); });
    connect(add, &QAction::triggered, this, [this] { runCommand([this] { NewPerson(); }); });
    connect(remove, &QAction::triggered, this, [this] { runCommand([this] { DeletePerson(); }); });
    // A new helper for each use; it works on whichever box has the focus.
    connect(cut, &QAction::triggered, this, [this] { runCommand([] { CWindow().EditCut(); }); });
    connect(copy, &QAction::triggered, this, [this] { runCommand([] { CWindow().EditCopy(); }); });
    connect(paste, &QAction::triggered, this, [this] { runCommand([] { CWindow().EditPaste(); }); });

    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    int row = 0;
    auto label = [this, grid](const QString& text, int r) {
        auto* l = new QLabel(text, this);
        grid->addWidget(l, r, 0, Qt::AlignRight | Qt::AlignVCenter);
    };
    auto edit = [this](int index, int length) {
        auto* e = new QLineEdit(this);
        // The index serves as both the slot in txtPerson_ and the object name's suffix, so
        // renumbering the fields renames the boxes.
        e->setObjectName(QStringLiteral("txtPerson_%1").arg(index));
        e->setMaxLength(length);
        keepFieldText(e);
        txtPerson_[index] = e;
        connect(e, &QLineEdit::textChanged, this, [this] { markDirty(); });
        return e;
    };

    cboPerson_ = new DropDownComboBox(this);
    cboPerson_->setObjectName(QStringLiteral("cboPerson"));
    cboPerson_->setEditable(true);
    // Typed text stays out of the list, whose entries each need a PersonID as their data.
    cboPerson_->setInsertPolicy(QComboBox::NoInsert);
    label(QStringLiteral("姓名:"), row);
    grid->addWidget(cboPerson_, row++, 1, 1, 3);
    connect(cboPerson_, &DropDownComboBox::droppingDown, this, [this] { runCommand([this] { fillPicker(); }); });
    connect(cboPerson_, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        const qint64 id = cboPerson_->itemData(index).toLongLong();
        runCommand([this, id] { ShowPersonByID(id); });
    });

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    grid->addWidget(separator, row++, 0, 1, 4);

    label(QStringLiteral("姓名、权限:"), row);
    grid->addWidget(edit(Name, CPerson::kNameLength), row, 1);
    cboLevel_ = new DropDownComboBox(this);
    cboLevel_->setObjectName(QStringLiteral("cboLevel"));
    cboLevel_->setEditable(true);
    cboLevel_->setInsertPolicy(QComboBox::NoInsert);
    cboLevel_->lineEdit()->setMaxLength(CPerson::kLevelLength);
    keepFieldText(cboLevel_->lineEdit());
    grid->addWidget(cboLevel_, row++, 2, 1, 2);
    fillLevels();
    // Fills from constants and reads no books, so it needs no runCommand().
    connect(cboLevel_, &DropDownComboBox::droppingDown, this, [this] { fillLevels(); });
    connect(cboLevel_, &QComboBox::editTextChanged, this, [this] { markDirty(); });
    // activated is raised even for the entry already shown, so picking the same level again also
    // enables Save.
    connect(cboLevel_, &QComboBox::activated, this, [this] { markDirty(); });

    label(QStringLiteral("地址:"), row);
    grid->addWidget(edit(Address, CPerson::kAddressLength), row++, 1, 1, 3);

    label(QStringLiteral("省市邮编:"), row);
    grid->addWidget(edit(State, CPerson::kStateLength), row, 1);
    grid->addWidget(edit(City, CPerson::kCityLength), row, 2);
    grid->addWidget(edit(ZipCode, CPerson::kZipCodeLength), row++, 3);

    label(QStringLiteral("公司:"), row);
    grid->addWidget(edit(Company, CPerson::kCompanyLength), row++, 1, 1, 3);
    label(QStringLiteral("职务:"), row);
    grid->addWidget(edit(Title, CPerson::kTitleLength), row++, 1, 1, 3);
    label(QStringLiteral("电话:"), row);
    grid->addWidget(edit(Phone, CPerson::kPhoneLength), row, 1);
    auto* faxLabel = new QLabel(QStringLiteral("传真:"), this);
    grid->addWidget(faxLabel, row, 2, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(edit(Fax, CPerson::kFaxLength), row++, 3);
    label(QStringLiteral("E-MAIL:"), row);
    grid->addWidget(edit(EMail, CPerson::kEMailLength), row++, 1, 1, 3);
    label(QStringLiteral("部门:"), row);
    grid->addWidget(edit(Department, CPerson::kDepartmentLength), row++, 1, 1, 3);

    label(QStringLiteral("记事:"), row);
    notes_ = new QPlainTextEdit(this);
    notes_->setObjectName(QStringLiteral("txtPerson_12"));
    notes_->setTabChangesFocus(true);
    notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 4 + 12);
    grid->addWidget(notes_, row++, 1, 1, 3);
    connect(notes_, &QPlainTextEdit::textChanged, this, [this] {
        // A plain text box has no length limit of its own, and takes control characters.
        const QString text = notes_->toPlainText();
        const QString kept = CPerson::fieldText(text, CPerson::kNotesLength, true);
        if (kept != text) {
            // Blocked, because setPlainText would raise textChanged and run this handler again; it
            // also resets the cursor, which is therefore moved to the end.
            const QSignalBlocker block(notes_);
            notes_->setPlainText(kept);
            notes_->moveCursor(QTextCursor::End);
        }
        markDirty();
    });

    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 2);
    grid->setColumnStretch(3, 2);
    grid->setColumnMinimumWidth(1, fontMetrics().horizontalAdvance(QLatin1Char('M')) * 9);
    outer->addStretch(1);
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 44);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void frmPerson::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // In the middle of the screen, wherever the main window stands.
    forms::centerOnScreen(this);
    if (!isLoaded() && !openError_.isEmpty())
        ReportLoadFailure(this, openError_);
}

void frmPerson::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* add = menu.addAction(QStringLiteral("新建"));
    QAction* save = menu.addAction(QStringLiteral("保存"));
    menu.setDefaultAction(save);
    // exec returns null when the menu is dismissed, and then neither command runs. Save is offered
    // even without changes; SavePerson() returns by itself then.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == add)
        runCommand([this] { NewPerson(); });
    else if (chosen == save)
        runCommand([this] { SavePerson(); });
}

// Catches here because an exception must not pass through Qt's event loop; ShowPersonByID(),
// SavePerson() and the other commands let theirs rise to this point.
void frmPerson::runCommand(const std::function<void()>& command) {
    if (!isLoaded())
        return;
    try {
        command();
    } catch (const NumberedError& e) {
        reportError(e);
    }
}

void frmPerson::fillPicker() {
    const QString typed = cboPerson_->currentText();
    const QSignalBlocker block(cboPerson_);
    FillPersonList(cboPerson_, persons_->FillPersonList());
    // This can empty the edit box, so the typed text is put back after it.
    cboPerson_->setCurrentIndex(-1);
    cboPerson_->setEditText(typed);
}

void frmPerson::fillLevels() {
    // Keeping the typed role is not a change.
    const bool wasLoading = loading_;
    // The old value is put back at the end instead of false, so a load already under way would
    // stay marked as one.
    loading_ = true;
    const QString typed = cboLevel_->currentText();
    {
        const QSignalBlocker block(cboLevel_);
        cboLevel_->clear();
        cboLevel_->addItems({Rights::kAdministrator, Rights::kVoucherMaker, Rights::kVoucherAuditor,
                             Rights::kAddressBookEntry});
        cboLevel_->setCurrentIndex(-1);
        cboLevel_->setEditText(typed);
    }
    loading_ = wasLoading;
}

void frmPerson::markDirty() {
    if (loading_ || !isLoaded())
        return;
    persons_->setIsDirty(true);
    updateCommands();
}

void frmPerson::updateCommands() {
    const bool loaded = isLoaded();
    command(QStringLiteral("Save"))->setEnabled(loaded && persons_->IsDirty());
    // A record with ID 0 cannot be deleted; DeletePerson() returns for it too.
    command(QStringLiteral("Delete"))->setEnabled(loaded && persons_->Person().ID() != 0);
}

// Copies the boxes into the record in memory only; the saving is left to storeShown().
void frmPerson::StorePerson() {
    if (!persons_->IsDirty())
        return;
    if (!Rights::CanStorePerson(roleOf())) {
        forms::msgBox(Rights::kStorePersonRefused, forms::Icon::Information);
        // Nothing of the change reaches the books, and nothing is written for it.
        persons_->setIsDirty(false);
        return;
    }
    CPerson& p = persons_->Person();
    p.setPersonName(boxText(Name));
    p.setAddress(boxText(Address));
    p.setCity(boxText(City));
    p.setState(boxText(State));
    p.setZipCode(boxText(ZipCode));
    p.setCompany(boxText(Company));
    p.setTitle(boxText(Title));
    p.setDepartment(boxText(Department));
    p.setPhone(boxText(Phone));
    p.setFAX(boxText(Fax));
    p.setEMail(boxText(EMail));
    p.setNotes(boxText(Notes));
    p.setPersonLevel(levelText());
    // The stored password value stays as it was.
}

// False means the change was refused and the stored record read back, so a caller staying on this
// record must show it again, as SavePerson() does. ShowPersonByID() and NewPerson() ignore the
// result because they replace the boxes anyway.
bool frmPerson::storeShown() {
    StorePerson();
    switch (persons_->Save()) {
    case CPersons::SaveResult::Saved:
        return true;
    case CPersons::SaveResult::NoIdLeft:
        // Said once: the record is not tried again until it is changed.
        forms::msgBox(CPersons::kNoIdLeft, forms::Icon::Information);
        persons_->setIsDirty(false);
        return true;
    case CPersons::SaveResult::LastAdministrator:
        forms::msgBox(CPersons::kLastAdministratorKept, forms::Icon::Information);
        // The record goes back to what is stored, so nothing shown or kept claims the change.
        persons_->setIsDirty(false);
        persons_->Find(persons_->Person().ID());
        return false;
    }
    return true;
}

void frmPerson::ShowPerson() {
    const CPerson& p = persons_->Person();
    // Setting the boxes raises their change signals, which markDirty() ignores until loading_ is
    // false again. The picker is left alone, which is why NewPerson() clears it itself.
    loading_ = true;
    txtPerson_[Name]->setText(p.PersonName());
    txtPerson_[Address]->setText(p.Address());
    txtPerson_[City]->setText(p.City());
    txtPerson_[State]->setText(p.State());
    txtPerson_[ZipCode]->setText(p.ZipCode());
    txtPerson_[Company]->setText(p.Company());
    txtPerson_[Title]->setText(p.Title());
    txtPerson_[Department]->setText(p.Department());
    txtPerson_[Phone]->setText(p.Phone());
    txtPerson_[Fax]->setText(p.FAX());
    txtPerson_[EMail]->setText(p.EMail());
    notes_->setPlainText(p.Notes());
    cboLevel_->setEditText(p.PersonLevel());
    loading_ = false;
    persons_->setIsDirty(false);
    updateCommands();
}

void frmPerson::ShowPersonByID(qint64 id) {
    if (!isLoaded())
        return;
    // An error thrown in storing skips the rest, so the window stays on the record whose change
    // was not stored.
    storeShown();
    persons_->Find(id);
    ShowPerson();
}

void frmPerson::SavePerson() {
    if (!isLoaded() || !persons_->IsDirty())
        return;
    if (!storeShown())
        ShowPerson();
    updateCommands();
    // Unavailable even when a nameless record stays unwritten (and so still dirty).
    command(QStringLiteral("Save"))->setEnabled(false);
}

void frmPerson::NewPerson() {
    if (!isLoaded())
        return;
    storeShown();
    persons_->add();
    ShowPerson();
    const QSignalBlocker block(cboPerson_);
    cboPerson_->setCurrentIndex(-1);
    cboPerson_->setEditText(QString());
}

void frmPerson::DeletePerson() {
    if (!isLoaded())
        return;
    const CPerson& p = persons_->Person();
    if (p.ID() == 0)
        return;
    // Both ids are brought to the same plain number text, so that " 007 " and 7 compare as equal.
    const QString operatorId = QString::number(modMain::gUserID.trimmed().toLongLong());
    const QString personId = QString::number(p.ID());
    if (!Rights::CanDeletePerson(roleOf(), operatorId, personId)) {
        // One's own record gets its own message, even when the role would not allow the deletion
        // either.
        if (operatorId == personId)
            forms::msgBox(Rights::kDeleteSelfRefused);
        else
            forms::msgBox(Rights::kStorePersonRefused, forms::Icon::Information);
        return;
    }
    // Edits to a record being deleted are dropped, so StorePerson() inside NewPerson() finds
    // nothing to copy.
    persons_->setIsDirty(false);
    if (persons_->remove() == CPersons::RemoveResult::LastAdministrator) {
        forms::msgBox(CPersons::kLastAdministratorNotDeleted, forms::Icon::Information);
        // The record still exists; the boxes return to it, without the edits dropped above.
        ShowPerson();
        return;
    }
    NewPerson();
}

// QDialog sends both Esc and the close box here by way of reject(), so one override covers both.
void frmPerson::done(int result) {
    if (!closed_) {
        // Set before saving, so a second call made while a message is up goes straight to the base
        // and stores nothing again.
        closed_ = true;
        // Pending changes are stored without a question; one that cannot be stored is
        // reported while the window still shows it.
        if (isLoaded()) {
            // done() is not run through runCommand(), so it catches for itself.
            try {
                SavePerson();
            } catch (const NumberedError& e) {
                reportError(e);
            }
        }
        release();
    }
    QDialog::done(result);
}

void frmPerson::release() {
    // The records were built on the connection, so they are dropped before it is released.
    persons_.reset();
    connection_.release();
}

// Notes lies above the line boxes' indexes and has its own kind of box; an index outside the
// range, or one without a box, gives an empty text.
QString frmPerson::boxText(int index) const {
    if (index == Notes)
        return notes_->toPlainText();
    if (index >= 0 && index < Notes && txtPerson_[index])
        return txtPerson_[index]->text();
    return QString();
}

// Leaves signals on and loading_ alone, so unlike ShowPerson() a changed text counts as an edit.
void frmPerson::setBoxText(int index, const QString& text) {
    if (index == Notes)
        notes_->setPlainText(text);
    else if (index >= 0 && index < Notes && txtPerson_[index])
        txtPerson_[index]->setText(text);
}

QString frmPerson::levelText() const { return cboLevel_->currentText(); }

void frmPerson::setLevelText(const QString& text) { cboLevel_->setEditText(text); }

bool frmPerson::isDirty() const { return isLoaded() && persons_->IsDirty(); }

qint64 frmPerson::shownId() const { return isLoaded() ? persons_->Person().ID() : 0; }

// Looks the action up by the object name set in buildWindow(); a key not given there yields null.
QAction* frmPerson::command(const QString& key) const {
    return tbToolBar_->findChild<QAction*>(key);
}

QWidget* frmPerson::box(int index) const {
    if (index == Notes)
        return notes_;
    return index >= 0 && index < Notes ? txtPerson_[index] : nullptr;
}
