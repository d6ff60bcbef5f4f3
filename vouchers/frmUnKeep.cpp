/*
 * Explains reverse posting to the user and runs it through the PeriodWindow base, whose Run
 * override calls UnpostVouchers. The outcome of the work decides who is told before the closing
 * message appears.
 */
#include "vouchers/frmUnKeep.h"

#include "platform/forms/MessageBox.h"

#include <QLabel>

frmUnKeep::frmUnKeep(QWidget* parent)
    : PeriodWindow(QStringLiteral("frmUnKeep"), QStringLiteral("反过帐"), QSize(4005, 3285), parent) {
    AddLabel(QStringLiteral("Label1"),
             QStringLiteral("你可以利用“反过帐”功能将本期输入的所有凭证都恢复成过帐以前的状态。"
                            "只有系统管理人员才能使用本功能，为慎重起见请事先作好备份工作。"),
             360, 300, 3285, 1455)
        ->setWordWrap(true);
    AddLabel(QStringLiteral("Label2"), QStringLiteral("按确定按钮开始进行“反过帐”。"), 360, 1905, 3285, 255);
    AddSeparator(120, 2430, 3885);
    AddButtons(QStringLiteral("确定"), QStringLiteral("取消"), 1185, 2655);
}

void frmUnKeep::UnpostVouchers() {
    using vouchers::UnpostResult;
    UnpostResult result{};
    if (!Execute([&](engine::Database db, const vouchers::PeriodContext& ctx) { result = vouchers::Unpost(db, ctx); }))
        return;
    // A moved period calls FollowBooks, while a real unposting calls TellOpenWindows instead;
    // NothingPosted calls neither and gets a message without an icon.
    if (result == UnpostResult::PeriodMoved)
        FollowBooks();
    else if (result == UnpostResult::Unposted)
        TellOpenWindows();
    forms::msgBox(vouchers::MessageOf(result),
                  result == UnpostResult::NothingPosted ? forms::Icon::None : forms::Icon::Information);
}
