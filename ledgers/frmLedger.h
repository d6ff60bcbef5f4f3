#pragma once
// What the two ledgers' windows share: the query dialogs' period box, buttons and connection,
// and the result windows' title, period line, grid, layout and printing.
#include "app/ReportSheet.h"
#include "app/WindowRegistry.h"
#include "app/modMain.h"
#include "ledgers/Ledgers.h"
#include "platform/forms/SpinBar.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace forms {
class FlexGrid;
}

// The account set's year, current period and first period from the state's typed record.
ledgers::LedgerContext LedgerContextFromState();

// "会计期间：" + gYear + "年" + month + "月".
QString PeriodCaption(const QString& month);

// A column of a ledger's grid.
struct LedgerColumn {
    QString title;
    int width;      // twips, the least width
    int alignment;  // -1: the grid's default
    bool fit;       // widens to its widest text and its title
};

// Sets the grid up as a ledger's (titles, widths, alignments of the window's eight columns) and
// fills `count` rows, numbered in column 0; `rowTexts` appends the texts of columns 1 to 7 of a
// row. No rows leave the grid as it is before its first fill: two blank rows and columns.
void FillLedgerGrid(forms::FlexGrid& grid, const LedgerColumn* columns, size_t count,
                    const std::function<void(size_t row, QStringList& texts)>& rowTexts);

// A ledger's result window: a child window of the frame showing the rows its query wrote. It
// reads them when made and on Refill, then lets go of the books.
class LedgerResultWindow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Month READ Month WRITE setMonth)
public:
    enum Column { ColNumber, ColFirst, ColSecond, ColSummary, ColDebit, ColCredit, ColDirection, ColBalance,
                  kColumns };

    ~LedgerResultWindow() override;

    QString Month() const { return month_; }
    // Trimmed, each word's first letter upper case; the period line follows.
    void setMonth(const QString& month);

    // Hides the grid while the ledger's print preview is open.
    Q_INVOKABLE void PrintReport();
    // What the print preview draws: the rows shown, as a ReportSheet, under the window's subtitle.
    Q_INVOKABLE QVariant PrintSheet() const;

    // Reads the work table again and shows it. A failure is reported and closes the window
    // (when it is not shown yet: as soon as it is); false then.
    bool Refill();
    bool isLoaded() const { return loaded_; }

    forms::FlexGrid* grid() const { return grdInitData_; }
    QLabel* titleLabel() const { return Label1_; }
    QLabel* periodLabel() const { return lblInfo_; }

    // Shows the window as a child of the frame, or on its own when there is no frame.
    void ShowInFrame();

protected:
    // `titleLeft`: the title's place from the left edge, in twips.
    LedgerResultWindow(const QString& name, const QString& caption, const QString& title, const QString& preview,
                       int titleLeft, QWidget* parent);

    // Reads the rows of the work table (raises NumberedError); the next FillRows shows them.
    virtual void ReadRows(engine::Database db) = 0;
    // Fills the grid with the rows read and drops them.
    virtual void FillRows(forms::FlexGrid& grid) = 0;
    // Places the labels of the bar above the grid and sets their texts.
    virtual void SetHeader();
    virtual void FirstShow() = 0;
    // The subtitle of the printed sheet: the period line.
    virtual QString PrintSubtitle() const { return PeriodCaption(month_); }

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    QLabel* Label1_ = nullptr;
    QLabel* lblInfo_ = nullptr;
    ReportSheet sheet_;  // the rows shown, set by FillRows

private:
    forms::FlexGrid* grdInitData_ = nullptr;
    QString preview_;
    QString month_;
    QString openError_;
    bool loaded_ = false;
    bool shownOnce_ = false;
};

// A ledger's query dialog: the period box with its bar, OK and Cancel, and the shared connection
// that a query or the pick list opens, held until the dialog closes.
class LedgerQueryDialog : public QDialog {
    Q_OBJECT
public:
    ~LedgerQueryDialog() override;

    // The dialog prints nothing.
    Q_INVOKABLE void PrintReport() {}

    // 0 runs the query, 1 closes the dialog.
    void cmdInit_Click(int index);
    QPushButton* button(int index) const { return cmdInit_[index]; }

    void done(int result) override;

protected:
    explicit LedgerQueryDialog(const QString& name, const QString& caption, QWidget* parent);

    void showEvent(QShowEvent* event) override;

    virtual void BuildLedger() = 0;

    // Runs a build on a new connection: an engine failure is shown as an application error and
    // a refusal by its message; true only when the work table holds the new rows.
    bool RunBuild(const std::function<ledgers::LedgerResult(engine::Database)>& build);
    // After a build: the result window registered as `name` (made on first use) takes the period
    // `month` and what `prepare` sets; one already open is refilled with the new rows (a failed
    // refill is reported and closes it); then it is shown.
    template <typename W>
    static void ShowResult(const QString& name, const QString& month, const std::function<void(W&)>& prepare = {});

    QLabel* AddLabel(const QString& name, const QString& text, int left, int top, int width, int height);
    // A locked right-aligned box with its bar beside it; the bar's value shows in the box.
    void AddNumberBox(int index, const QString& boxName, const QString& barName, int left, int top, int minimum,
                      int maximum, int value);
    void AddButtons(int left, int top);
    // A frame whose title is a check box; its controls are placed in dialog coordinates.
    QCheckBox* AddCheckedGroup(const QString& boxName, const QString& caption, int left, int top, int width,
                             int height);

    QLineEdit* txtMonth_[2] = {};
    forms::SpinBar* VSMonth_[2] = {};
    QPushButton* cmdInit_[2] = {};
    // Opened by a query or the pick list (each replacing the one before), held until the dialog
    // closes.
    modMain::HeldConnection connection_;
};

template <typename W>
void LedgerQueryDialog::ShowResult(const QString& name, const QString& month, const std::function<void(W&)>& prepare) {
    const bool open = WindowRegistry::Existing(name) != nullptr;
    auto* ledger = qobject_cast<W*>(WindowRegistry::Get(name));
    if (!ledger) {
        ledger = new W;
        WindowRegistry::Adopt(name, ledger);
    }
    if (prepare)
        prepare(*ledger);
    ledger->setMonth(month);
    if (open && !ledger->Refill())
        return;
    ledger->ShowInFrame();
}
