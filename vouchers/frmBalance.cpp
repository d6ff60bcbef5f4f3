/*
 * Lays out the month-closing window with the PeriodWindow helpers and runs vouchers::Close through
 * Execute, then reports the outcome in one message.
 */
#include "vouchers/frmBalance.h"

#include "platform/forms/MessageBox.h"

frmBalance::frmBalance(QWidget* parent)
    : PeriodWindow(QStringLiteral("frmBalance"), QStringLiteral("结帐"), QSize(5220, 3240), parent) {
    AddPeriodBoxes(360, 180, 2880);
    AddExplanation(
        {
            QStringLiteral("  记帐将把所有本期已经审核且末记帐的凭"),
            QStringLiteral("证数据转入各相关总分及明细类帐户。"),
            QStringLiteral("  凭证一旦已经过帐，就不能再修改，如果"),
            QStringLiteral("发现错误，只能采用补充凭证或红字冲销的"),
            QStringLiteral("方法来更正。因此在过帐之前，你一定要仔"),
            QStringLiteral("细检查输入的凭证是否都完全正确无误。你"),
            QStringLiteral("现在如果想改变主意，可以按取消按钮。"),
        },
        360, 660, 4500, 1935);
    AddButtons(QStringLiteral("结帐"), QStringLiteral("退出"), 2400, 2745);
}

void frmBalance::CloseMonth() {
    using vouchers::CloseResult;
    // The callback fills this by reference. When Execute returns false the value is not read and
    // no message is shown from here.
    CloseResult result{};
    if (!Execute([&](engine::Database db, const vouchers::PeriodContext& ctx) {
            result = vouchers::Close(db, ctx);
        }))
        return;
    // Both outcomes make the window follow the stored books before the message appears; the
    // remaining ones leave the period as this window holds it.
    if (result == CloseResult::Closed || result == CloseResult::PeriodMoved)
        FollowBooks();
    forms::msgBox(vouchers::MessageOf(result),
                  result == CloseResult::LastPeriod ? forms::Icon::None : forms::Icon::Information);
}
