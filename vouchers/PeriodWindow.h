#pragma once
// The frame that posting, closing and the two reversals share: each holds a shared connection of
// its own from loading to unloading, runs one operation of vouchers/Periods.h on it with the
// operator's period, and shows the result.
#include "app/modMain.h"
#include "vouchers/Periods.h"

#include <QDialog>
#include <QSize>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class PeriodWindow : public QDialog {
    Q_OBJECT
public:
    ~PeriodWindow() override;

    // The window prints nothing.
    Q_INVOKABLE void PrintReport() {}

    // The buttons: 0 runs the window's operation, 1 closes the window.
    void cmdOk_Click(int index);
    QPushButton* button(int index) const { return cmdOk_[index]; }

    void done(int result) override;

    // The operator's name and role with the account set as the login or the last run read it.
    static vouchers::PeriodContext ContextFromState();

protected:
    // `clientTwips`: the window's inner area, without title bar and borders.
    PeriodWindow(const QString& name, const QString& caption, QSize clientTwips, QWidget* parent);

    void showEvent(QShowEvent* event) override;

    // The window's operation, behind button 0.
    virtual void Run() = 0;
    // Runs `operation` on this window's connection with the operator's context. An engine failure
    // is shown as an application error and gives false; the transaction has left the books as
    // they were.
    bool Execute(const std::function<void(engine::Database, const vouchers::PeriodContext&)>& operation);
    // After a run moved the current period, or found that another program had: the account set
    // as stored now, in the state, the window's boxes and the main window's period panel.
    void FollowBooks();
    // After a run changed the books: windows left open (voucher entry beside the journal) follow
    // at once, as they follow a new login.
    static void TellOpenWindows();

    // Controls at places in twips.
    QLabel* AddLabel(const QString& name, const QString& text, int left, int top, int width, int height);
    void AddButtons(const QString& run, const QString& leave, int left, int top);
    // "当前年度" and "当前期间" with their locked boxes, in one row.
    void AddPeriodBoxes(int left, int top, int secondLeft);
    // The dark-blue explanation, one line per entry.
    QPlainTextEdit* AddExplanation(const QStringList& lines, int left, int top, int width, int height);
    // The etched separator above the buttons.
    void AddSeparator(int left, int top, int right);

private:
    void ShowPeriod();

    modMain::HeldConnection connection_;  // the shared connection this window opened
    QString openError_;
    QPushButton* cmdOk_[2] = {};
    QLineEdit* txtTime_[2] = {};
};
