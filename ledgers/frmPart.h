#pragma once
// The detail ledger's result window (明细分类帐): one account's rows from mxzcx under its caption.
#include "ledgers/frmLedger.h"

class frmPart : public LedgerResultWindow {
    Q_OBJECT
    Q_PROPERTY(QString Kmname READ Kmname WRITE setKmname)
public:
    static const QString kCaption;  // "明细帐查询"
    static const QString kTitle;    // "明细分类帐"
    static constexpr int kOuterWidth = 6660;   // twips, frame included
    static constexpr int kOuterHeight = 5265;

    explicit frmPart(QWidget* parent = nullptr);
    ~frmPart() override;

    QString Kmname() const { return kmname_; }
    // Trimmed, each word's first letter upper case; the account caption follows.
    void setKmname(const QString& name);
    QLabel* accountLabel() const { return lblKmname_; }

protected:
    void ReadRows(engine::Database db) override;
    void FillRows(forms::FlexGrid& grid) override;
    void SetHeader() override;
    void FirstShow() override;
    QString PrintSubtitle() const override { return kmname_; }

private:
    QLabel* lblKmname_ = nullptr;
    QString kmname_;
    std::vector<ledgers::DetailLedgerRow> rows_;
};

// Sets the grid up as the detail ledger's and fills it with one row per ledger row.
void FillDetailLedgerGrid(forms::FlexGrid& grid, const std::vector<ledgers::DetailLedgerRow>& rows);
