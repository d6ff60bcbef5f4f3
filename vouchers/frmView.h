#pragma once
// The voucher journal (会计凭证序时薄): every line of every voucher in one read-only grid, the
// voucher's header cells merged over its lines. A child window of the main window with a menu
// bar of its own; a double-click opens voucher entry beside it at that row's voucher.
#include "app/ReportSheet.h"
#include "vouchers/Journal.h"

#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QMenuBar;
namespace forms {
class FlexGrid;
}

class frmView : public QWidget {
    Q_OBJECT
public:
    static const QString kCaption;  // "会计凭证序时薄"
    static const QString kTitle;    // "会计分录序时薄", printed as the page title

    enum Column { ColMark, ColDate, ColMaker, ColAuditor, ColPoster, ColID, ColSummary, ColCode, ColName,
                  ColDebit, ColCredit, kColumns };
    static constexpr int kRowHeight = 315;  // twips

    explicit frmView(QWidget* parent = nullptr);
    ~frmView() override;

    // Hides the grid while the journal's print preview is open.
    Q_INVOKABLE void PrintReport();
    // What the print preview draws: the lines shown, as a ReportSheet (made on the first ask).
    Q_INVOKABLE QVariant PrintSheet() const;

    // Opens voucher entry at the voucher of the grid row (the title row names none: 0).
    void OpenVoucherAt(int row);

    // False when the books could not be opened: the window then reports it and closes when shown.
    // Lines that could not be read are reported when it is shown, and it stays with its title row.
    bool isLoaded() const { return loaded_; }
    forms::FlexGrid* grid() const { return grdInitData_; }
    QLabel* titleLabel() const { return Label1_; }
    QMenuBar* menus() const { return menuBar_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenus();
    void fillWindowList(QMenu* menu);

    QLabel* Label1_ = nullptr;
    forms::FlexGrid* grdInitData_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    bool loaded_ = false;
    bool shownOnce_ = false;
    QString loadError_;  // shown once the window is
    mutable std::vector<vouchers::JournalRow> rows_;  // the lines shown, until the sheet is made of them
    mutable std::optional<ReportSheet> sheet_;
};

// Sets the grid up as the journal's (titles, widths, alignments, merged header columns that never
// span two vouchers) and fills it with one row per line, in bulk.
void FillJournalGrid(forms::FlexGrid& grid, const std::vector<vouchers::JournalRow>& rows);
