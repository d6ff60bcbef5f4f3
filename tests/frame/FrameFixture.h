#pragma once
// The frame with the windows of every folder registered, on an enabled account set in period 3 of
// 2024 and a program folder of its own: the ground the child-window tests stand on.
#include "accounts/AccountWindows.h"
#include "app/AppWindows.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "ledgers/LedgerWindows.h"
#include "tests/support/TestSupport.h"
#include "users/UserWindows.h"
#include "vouchers/VoucherWindows.h"

#include <gtest/gtest.h>
#include <memory>

namespace testing_support {

class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAppWindows();
        RegisterUserWindows();
        RegisterAccountWindows();
        RegisterVoucherWindows();
        RegisterLedgerWindows();
        modMain::SetAccountSet({2024, 3, 1, true, QString()});
    }
    void TearDown() override {
        closeFrame();
        modMain::SetAccountSet({});
    }

    // A new frame, not yet shown, as the program's main window.
    frmMain& newFrame() {
        main = std::make_unique<frmMain>();
        modMain::gMainForm = main.get();
        return *main;
    }
    // The frame and every window in it gone, the connection released.
    void closeFrame() {
        deleteWindows(main.get());
        main.reset();
        modMain::gMainForm = nullptr;
        modMain::ReleaseDatabase();
        letEventsRun();
    }

    TempProgramFolder folder;
    MessageRecorder recorder;
    std::unique_ptr<frmMain> main;
};

}  // namespace testing_support
