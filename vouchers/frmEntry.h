#pragma once
// Voucher entry (凭证录入): one voucher on a paper-like form, typed, browsed and audited.
// Opened modally from the main menu, or beside the journal for the voucher it names (set ID or
// call ShowVoucher before or while it is shown). It closes for good (deleted) when closed.
// The voucher shown is a vouchers::VoucherDraft, which holds every rule of editing; the window
// shows it, passes keys on and maps its verdicts and those of the store to messages. Every
// operation opens the shared connection for itself and lets go of it before it returns.
#include "platform/forms/SpinBar.h"
#include "vouchers/Voucher.h"
#include "vouchers/VoucherDraft.h"

#include <QComboBox>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QAction;
class QToolBar;
namespace forms {
class FlexGrid;
}

// The account editor: dropping it down shows the window's pick list instead of its own.
class SubjectComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override { emit droppingDown(); }
signals:
    void droppingDown();
};

class frmEntry : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qint64 ID READ ID WRITE setID)
public:
    // Grid columns.
    enum Column { ColFixed, ColAccount, ColSummary, ColDebit, ColCredit, ColCode, kColumns };

    explicit frmEntry(QWidget* parent = nullptr);
    ~frmEntry() override;

    bool AllowEdit() const { return draft_.AllowEdit(); }
    bool Successed() const { return successed_; }
    void setSuccessed(bool value) { successed_ = value; }
    qint64 ID() const { return loaded_ ? draft_.ID() : pendingId_; }
    // Before the window is shown: the voucher it opens with. While it is shown: ShowVoucher.
    void setID(qint64 id);
    qint64 NextIDValue() const { return draft_.NextID(); }
    // The voucher shown, as the window holds it.
    const vouchers::VoucherDraft& Draft() const { return draft_; }

    // Stores the shown voucher as navigation does, then shows voucher `id`; when the store is
    // refused or fails the window stays on the shown voucher after the message. Before the window
    // is shown it only names the voucher to open with, and shows the window.
    Q_INVOKABLE void ShowVoucher(qint64 id);
    Q_INVOKABLE void PrintReport();
    // The login names another operator: his rights apply to the shown voucher at once.
    Q_INVOKABLE void OperatorChanged();
    // A period run of this program changed the books (closing, reverse closing, posting, reverse
    // posting): the period as it stands now applies at once, to the voucher offered and to every
    // save.
    Q_INVOKABLE void BooksChanged();
    // What voucher printing draws: the voucher as shown (a vouchers::Voucher in the QVariant).
    Q_INVOKABLE QVariant PrintSheet() const;

    void GridEdit(int keyAscii, const QString& typed = QString());
    // Shows the stored voucher `id` (a number with no voucher shows an empty form).
    void FillGrid(qint64 id);
    qint64 NextID();
    bool Verify();
    bool IsEmpty() const;
    void CalcTotals();

    // The commands as the toolbar and menus run them: a failure of the books is shown as
    // "Error in application:" and leaves the window open.
    void NewVoucherCommand();
    void SaveVoucherCommand();
    void MoveFirstCommand();
    void MovePrevCommand();
    void MoveNextCommand();
    void MoveLastCommand();
    void AuditCommand();
    void AddEntryLine();
    void DeleteEntryLine();
    // Toolbar button by its index 1..24 (separators and buttons without an action do nothing).
    void ButtonClick(int index);

    bool isLoaded() const { return loaded_; }

    // Controls, for the print window and tests.
    forms::FlexGrid* grid() const { return grdEntry_; }
    QLineEdit* textEditor() const { return Text1_; }
    SubjectComboBox* accountEditor() const { return cboSubject_; }
    QListWidget* pickList() const { return List1_; }
    QMenu* summaryMenu() const { return PopMenu_; }
    QMenu* lineMenu() const { return PopMenuAdd_Delete_; }
    QToolBar* toolBar() const { return tbToolBar_; }
    QMenuBar* menuBar() const { return menuBar_; }
    QAction* button(int index) const;
    QAction* menuItem(const QString& name) const;
    QLabel* label(const QString& name) const;
    QLineEdit* voucherNumber() const { return txtpzid_; }
    QLineEdit* attachments() const { return txtFjzs_; }
    forms::SpinBar* attachmentSpinner() const { return VScrollFjzs_; }
    QDateEdit* dateEdit() const { return Time_; }
    bool isTextEditing() const { return editing_ == Editor::Text; }
    bool isAccountEditing() const { return editing_ == Editor::Account; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Editor { None, Text, Account };

    void buildWindow();
    void buildMenus();
    void buildToolBar();
    void setUpGrid();
    void loadSummaries();
    void Load();

    vouchers::Context context() const;
    // Runs `work` on the books through the connection held now, or one opened for it.
    template <typename F>
    auto withBooks(F work);

    void NewVoucher();
    // The number and the date a new voucher is offered now; an invalid date when no date of the
    // open period would be stored.
    std::pair<qint64, QDate> Offer();
    void SaveVoucher();
    void MoveVoucher(vouchers::VoucherDraft::Move move);
    void AuditVoucher();
    void runCommand(const std::function<void()>& command);
    bool closeAllowed();

    // The controls from the draft: all of them, one line, the totals.
    void render();
    void renderLine(int index);
    void renderTotals();

    // Editors: the leave rule (amounts formatted, the other side cleared, totals), the focus
    // rule (text written as typed); false when the text is refused and the editor stays.
    bool commitLeave();
    bool commitAsTyped();
    bool commit(bool asTyped);
    void cancelEditor();
    void hideEditors();
    void textEditorKey(int key);
    void openPickList();
    void pickItem(int index);
    void pickListClosed();
    void gridMouseUp(int button);

    bool loaded_ = false;
    bool closing_ = false;
    bool rendering_ = false;
    qint64 pendingId_ = 0;  // the voucher to open with, given before the window was shown
    bool successed_ = false;
    vouchers::VoucherDraft draft_;
    int clickedRow_ = -1;
    QString rememberedAccount_;
    Editor editing_ = Editor::None;
    int editRow_ = -1;
    int editCol_ = -1;

    QMenuBar* menuBar_ = nullptr;
    QWidget* client_ = nullptr;
    QToolBar* tbToolBar_ = nullptr;
    QList<QAction*> buttons_;
    QList<QLabel*> labels_;
    QLineEdit* txtpzid_ = nullptr;
    QDateEdit* Time_ = nullptr;
    QLineEdit* txtFjzs_ = nullptr;
    forms::SpinBar* VScrollFjzs_ = nullptr;
    forms::FlexGrid* grdEntry_ = nullptr;
    QLabel* lblDx_ = nullptr;
    QLabel* lblJf_ = nullptr;
    QLabel* lblDf_ = nullptr;
    QLabel* lblzd_ = nullptr;
    QLabel* lblsh_ = nullptr;
    QLabel* lblgz_ = nullptr;
    QLineEdit* Text1_ = nullptr;
    SubjectComboBox* cboSubject_ = nullptr;
    QListWidget* List1_ = nullptr;
    QMenu* PopMenu_ = nullptr;
    QMenu* PopMenuAdd_Delete_ = nullptr;
};
