#pragma once
// Closing ("结帐"): carries the period's figures into the next and makes it current.
#include "vouchers/PeriodWindow.h"

class frmBalance : public PeriodWindow {
    Q_OBJECT
public:
    explicit frmBalance(QWidget* parent = nullptr);

protected:
    void Run() override { CloseMonth(); }

private:
    void CloseMonth();
};
