#pragma once
// Opening balances: one grid row per account of the chart, figures typed into the detail
// accounts' cells, the sums of the summary accounts, the trial balance and the store.
// A child window of the main window.
#include "accounts/OpeningBalances.h"
#include "app/modMain.h"

#include <QWidget>
#include <vector>

class DropDownComboBox;
class QLineEdit;
namespace forms {
class FlexGrid;
}

class frmInitData : public QWidget {
    Q_OBJECT
public:
    // The items of cboSelect: the views.
    static const QString kEntryView;  // "现金----人民币"
    static const QString kTrialView;  // "试算平衡表"
    static const QString kSaveView;   // "保存数据"
    static const QString kSaved;      // "数据已成功保存！"
    static const QString kTotal;      // "  合  计 "

    // Grid columns.
    enum Column { ColNumber, ColCode, ColName, ColYearDebit, ColYearCredit, ColYtdDebit, ColYtdCredit,
                  ColOpeningDebit, ColOpeningCredit, kColumns };
    static constexpr int kFirstFigureCol = ColYearDebit;

    explicit frmInitData(QWidget* parent = nullptr);
    ~frmInitData() override;

    // The window prints nothing.
    Q_INVOKABLE void PrintReport() {}

    // False when opening failed: the window then reports the error and closes when shown.
    bool isLoaded() const { return loaded_; }

    // The grid (or its cell editor) holds figures that differ from what was last read or stored.
    Q_INVOKABLE bool HasUnstoredFigures() const;
    // The chart of accounts changed: the rows follow it, the typed figures kept by account code;
    // those that no detail account takes any more are named.
    Q_INVOKABLE void ChartChanged();

    // What a click on an item of cboSelect does; any other text does nothing.
    void ChooseView(const QString& text);
    // Opens the cell editor over the current cell for the key typed there (a character code;
    // 0 to 32 edit the cell's text, anything else starts a new one with `typed`).
    void GridEdit(int keyAscii, const QString& typed = QString());

    forms::FlexGrid* grid() const { return grdInitData_; }
    QLineEdit* editor() const { return Text1_; }
    DropDownComboBox* viewBox() const { return cboSelect_; }
    QLineEdit* information() const { return txtInformation_; }
    bool isEditing() const { return editing_; }
    // The rows the grid shows, in the order of its rows 1, 2, ...
    const std::vector<OpeningBalances::Row>& rows() const { return rows_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Layout { Entry, TrialBalance };

    void buildWindow();
    void fillViewList();

    // The grid's rows with the figures typed into its cells.
    std::vector<OpeningBalances::Row> typedRows() const;
    // The chart as it stands now, with the typed figures carried over by code; `lost` gets the
    // typed rows that no account takes.
    std::vector<OpeningBalances::Row> rebuild(std::vector<OpeningBalances::Row>& lost);
    // Stores `rows`; false (after saying why) when the account set refuses.
    bool store(std::vector<OpeningBalances::Row>& rows);
    void LoadGrid(Layout layout);
    void appendTotalRow();
    void placeCurrentCell(int row, int col);

    bool cellEditable(int row, int col) const;
    // Puts the editor's text into its cell; false (after the refusal) when it is no amount.
    bool commitEditor();
    void cancelEditor();
    void refuseEditorText();
    void editorKey(QKeyEvent* event);

    modMain::HeldConnection connection_;
    int firstPeriod_ = 0;
    bool loaded_ = false;
    QString openError_;
    bool closing_ = false;
    std::vector<OpeningBalances::Row> rows_;
    std::vector<OpeningBalances::Row> stored_;  // the rows as last read from or stored to the books
    Layout layout_ = Layout::Entry;
    bool editorEnabled_ = true;
    bool editing_ = false;
    int editRow_ = -1;
    int editCol_ = -1;

    DropDownComboBox* cboSelect_ = nullptr;
    QLineEdit* txtInformation_ = nullptr;
    forms::FlexGrid* grdInitData_ = nullptr;
    QLineEdit* Text1_ = nullptr;
};
