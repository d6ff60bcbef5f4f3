/*
 * Lays out the posting window and runs vouchers::Post through Execute, then passes the outcome on
 * to the windows before reporting it.
 */
#include "vouchers/frmKeep.h"

#include "platform/forms/MessageBox.h"

frmKeep::frmKeep(QWidget* parent)
    : PeriodWindow(QStringLiteral("frmKeep"), QStringLiteral("会计过帐"), QSize(5100, 3405), parent) {
    AddPeriodBoxes(360, 180, 2760);
    AddExplanation(
        {
            QStringLiteral("  记帐将把所有本期已经审核且末记帐"),
            QStringLiteral("的凭证数据转入各相关总分及明细类帐"),
            QStringLiteral("户。凭证一旦已经过帐，就不能再修改"),
            QStringLiteral("，如果发现错误，只能采用补充凭证或"),
            QStringLiteral("红字冲销的方法来更正。因此在过帐之"),
            QStringLiteral("前，你一定要仔细检输入的凭证是否都"),
            QStringLiteral("完全正确无误。你现在如果想改变主意"),
            QStringLiteral("，可以按取消按钮。"),
        },
        360, 660, 4380, 2160);
    AddButtons(QStringLiteral("过帐"), QStringLiteral("退出"), 2280, 2940);
}

void frmKeep::PostVouchers() {
    using vouchers::PostResult;
    PostResult result{};
    vouchers::PostFault fault;
    // On false, result may still be the zero value it started with, so the method returns before
    // anything reads it.
    if (!Execute([&](engine::Database db, const vouchers::PeriodContext& ctx) {
            result = vouchers::Post(db, ctx, &fault);
        }))
        return;
    // PeriodMoved leads to FollowBooks and Posted to TellOpenWindows, both ahead of the message;
    // any other result changes no window and is only reported, without an icon.
    if (result == PostResult::PeriodMoved)
        FollowBooks();
    else if (result == PostResult::Posted)
        TellOpenWindows();
    forms::msgBox(vouchers::MessageOf(result, fault),
                  result == PostResult::Posted ? forms::Icon::Information : forms::Icon::None);
}
