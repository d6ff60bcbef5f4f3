#pragma once
// The general ledger's result window (总分类帐): three rows per account from zzcx, maximised in
// the frame.
#include "ledgers/frmLedger.h"

class frmAll : public LedgerResultWindow {
    Q_OBJECT
public:
    static const QString kCaption;  // "总帐查询"
    static const QString kTitle;    // "总分类帐"
    static constexpr int kNormalWidth = 9600;  // twips, when not maximised
    static constexpr int kNormalHeight = 6000;

    explicit frmAll(QWidget* parent = nullptr);
    ~frmAll() override;

protected:
    void ReadRows(engine::Database db) override;
    void FillRows(forms::FlexGrid& grid) override;
    void FirstShow() override;

private:
    std::vector<ledgers::GeneralLedgerRow> rows_;
};

// Sets the grid up as the general ledger's and fills it with one row per ledger row.
void FillGeneralLedgerGrid(forms::FlexGrid& grid, const std::vector<ledgers::GeneralLedgerRow>& rows);
