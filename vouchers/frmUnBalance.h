#pragma once
// Reverse closing ("反结帐"): makes the previous period current again. The administrator's alone.
#include "vouchers/PeriodWindow.h"

class frmUnBalance : public PeriodWindow {
    Q_OBJECT
public:
    explicit frmUnBalance(QWidget* parent = nullptr);

protected:
    void Run() override { ReopenMonth(); }

private:
    void ReopenMonth();
};
