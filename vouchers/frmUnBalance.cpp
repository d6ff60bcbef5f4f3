/*
 * Explains reverse closing to the user and runs it through the PeriodWindow base, whose Run
 * override calls ReopenMonth. The work goes to Execute as a lambda, the outcome comes back in a
 * local variable, and one message reports it.
 */
#include "vouchers/frmUnBalance.h"

#include "platform/forms/MessageBox.h"

#include <QLabel>

frmUnBalance::frmUnBalance(QWidget* parent)
    : PeriodWindow(QStringLiteral("frmUnBalance"), QStringLiteral("反结帐"), QSize(4185, 3135), parent) {
    AddLabel(QStringLiteral("Label1"),
             QStringLiteral("你可以利用“反结帐”功能将当前会计期间返回到已结帐的会计期间。"
                            "只有系统管理人员才能使用本功能，为慎重起见请事先作好备份工作。"),
             360, 300, 3465, 1335)
        ->setWordWrap(true);
    AddLabel(QStringLiteral("Label2"), QStringLiteral("按确定按钮开始进行“反结帐”。"), 360, 1770, 3465, 255);
    AddSeparator(120, 2280, 4065);
    AddButtons(QStringLiteral("确定"), QStringLiteral("取消"), 1365, 2505);
}

void frmUnBalance::ReopenMonth() {
    using vouchers::UncloseResult;
    UncloseResult result{};
    // When Execute returns false, result may still hold its zero initial value, so no message is
    // built from it.
    if (!Execute([&](engine::Database db, const vouchers::PeriodContext& ctx) {
            result = vouchers::Unclose(db, ctx);
        }))
        return;
    if (result == UncloseResult::Unclosed || result == UncloseResult::PeriodMoved)
        FollowBooks();
    forms::msgBox(vouchers::MessageOf(result),
                  result == UncloseResult::BeforeFirstPeriod ? forms::Icon::None : forms::Icon::Information);
}
