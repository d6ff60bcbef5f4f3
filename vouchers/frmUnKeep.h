#pragma once
// Reverse posting ("反过帐"): returns the period's posted vouchers to audited and its figures to
// where closing left them. The administrator's alone.
#include "vouchers/PeriodWindow.h"

class frmUnKeep : public PeriodWindow {
    Q_OBJECT
public:
    explicit frmUnKeep(QWidget* parent = nullptr);

protected:
    void Run() override { UnpostVouchers(); }

private:
    void UnpostVouchers();
};
