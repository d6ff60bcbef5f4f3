/*
 * Run, overridden from PeriodWindow, does nothing but hand over to PostVouchers.
 */
#pragma once
// Posting ("会计过帐").
#include "vouchers/PeriodWindow.h"

class frmKeep : public PeriodWindow {
    Q_OBJECT
public:
    explicit frmKeep(QWidget* parent = nullptr);

protected:
    void Run() override { PostVouchers(); }

private:
    void PostVouchers();
};
