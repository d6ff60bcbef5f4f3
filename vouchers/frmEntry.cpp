/*
 * Runs the voucher entry window: a header, a grid of lines with editors laid over its cells, and a
 * totals row. The voucher being edited lives in draft_; edits go into it first, and render,
 * renderLine and renderTotals copy it back to the widgets. FillGrid and NewVoucher bring a voucher
 * in and SaveVoucher stores it, reporting success in successed_, which the commands that leave a
 * voucher check before they go on. Work on the books goes through withBooks, one connection hold
 * for each operation. The state editing_ names the open cell editor and has to be cleared before
 * an editor loses focus or is hidden, or the focus handlers would commit its text a second time.
 */
#include "vouchers/frmEntry.h"

#include "accounts/Summaries.h"
#include "app/AppErrors.h"
#include "app/CDatabase.h"
#include "app/WindowRegistry.h"
#include "app/modFunction.h"
#include "app/modMain.h"
#include "platform/forms/DialogLayout.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Twips.h"
#include "users/Rights.h"
#include "vouchers/EntryRules.h"
#include "vouchers/Periods.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

using forms::FlexGrid;

namespace {

// Client size in twips, as are the positions in buildWindow; forms::twipsToPixels or
// setGeometryTwips converts them before Qt sees them.
constexpr int kClientWidth = 8520;
constexpr int kClientHeight = 4560;
constexpr int kRowHeight = 315;
// One width for each grid column, in column order. The last one, the account code, has width 0:
// the code stays in the row's texts without being seen. The loops index this array up to kColumns
// without a check, so a new column needs an entry here too.
constexpr int kColWidths[] = {200, 2205, 2205, 1725, 1725, 0};
// Before any voucher date: the date box shows blank there.
const QDate kNoDate(1900, 1, 1);

QFont songti(double points) {
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    return f;
}

// A toolbar picture drawn for its key.
QIcon picture(const QString& key) {
    // All coordinates below belong to this 24 by 24 canvas; the toolbar shows the result at its
    // own icon size of 20.
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x30, 0x40, 0x60);
    p.setPen(QPen(ink, 1.6));
    // x is the left edge of a triangle 8 wide that runs from y 6 to 18, with the tip at x + 8 or
    // at x. It leaves the brush filled with ink, so a shape drawn after it has to set its own
    // brush.
    auto arrow = [&](bool right, double x) {
        QPolygonF tri;
        if (right)
            tri << QPointF(x, 6) << QPointF(x + 8, 12) << QPointF(x, 18);
        else
            tri << QPointF(x + 8, 6) << QPointF(x, 12) << QPointF(x + 8, 18);
        p.setBrush(ink);
        p.drawPolygon(tri);
    };
    auto page = [&](QRectF r) {
        p.setBrush(Qt::white);
        p.drawRect(r);
    };
    if (key == QLatin1String("first")) {
        p.drawLine(QPointF(6, 6), QPointF(6, 18));
        arrow(false, 8);
    } else if (key == QLatin1String("prev")) {
        arrow(false, 8);
    } else if (key == QLatin1String("next")) {
        arrow(true, 8);
    } else if (key == QLatin1String("last")) {
        arrow(true, 8);
        p.drawLine(QPointF(18, 6), QPointF(18, 18));
    } else if (key == QLatin1String("add") || key == QLatin1String("sub")) {
        // Both keys draw the horizontal bar, and "add" gets the upright stroke that turns the
        // minus into a plus.
        p.setPen(QPen(QColor(0x20, 0x80, 0x30), 3));
        p.drawLine(QPointF(6, 12), QPointF(18, 12));
        if (key == QLatin1String("add"))
            p.drawLine(QPointF(12, 6), QPointF(12, 18));
    } else if (key == QLatin1String("new")) {
        page(QRectF(6, 3, 12, 17));
    } else if (key == QLatin1String("save")) {
        p.setBrush(QColor(0x50, 0x70, 0xb0));
        p.drawRect(QRectF(4, 4, 16, 16));
        page(QRectF(7, 4, 10, 6));
    } else if (key == QLatin1String("print") || key == QLatin1String("printview")) {
        page(QRectF(7, 3, 10, 8));
        p.setBrush(QColor(0x90, 0x98, 0xa8));
        p.drawRect(QRectF(3, 10, 18, 8));
        if (key == QLatin1String("printview")) {
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(15, 15), 4, 4);
        }
    } else if (key == QLatin1String("auditing")) {
        p.setPen(QPen(QColor(0xc0, 0x20, 0x20), 2.5));
        p.drawLine(QPointF(5, 12), QPointF(10, 18));
        p.drawLine(QPointF(10, 18), QPointF(19, 6));
    } else if (key == QLatin1String("exit")) {
        p.setBrush(QColor(0xb0, 0x80, 0x50));
        p.drawRect(QRectF(6, 3, 10, 18));
        arrow(true, 12);
    } else {
        // undo, cut, copy, paste, viewcode: commands without an action, drawn plainly.
        page(QRectF(5, 4, 12, 15));
        p.drawLine(QPointF(8, 9), QPointF(14, 9));
        p.drawLine(QPointF(8, 13), QPointF(14, 13));
    }
    // Painting has to end before the pixmap is handed to the icon.
    p.end();
    return QIcon(pm);
}

// A total is never cut, as on paper: on one line in the label's own type while it fits, then in
// smaller type. The amount in capitals, once one line would be hard to read, takes the label's two
// lines instead, in type as small as it takes.
void fitToLabel(QLabel* label, const QFont& type, bool twoLines) {
    // With two lines allowed, 12 point type is tried on one line at 12, 11.5 and so on down to 9;
    // if 9 does not fit, wrapped text is tried from 9 down to 4. Without them the single line
    // shrinks straight down to 4. At 4 the search stops, whether the text fits or not.
    constexpr double kStep = 0.5;
    constexpr double kOneLineLeast = 9;
    constexpr double kLeast = 4;
    const QRect room = label->contentsRect();
    // Starts from the given type and not from the label's present font, so a total that has become
    // short again returns to full size.
    QFont f = type;
    const auto fits = [&](double size, bool wrap) {
        f.setPointSizeF(size);
        const int flags = int(label->alignment()) | (wrap ? int(Qt::TextWordWrap) : 0);
        return room.contains(QFontMetrics(f).boundingRect(room, flags, label->text()));
    };
    const double oneLineLeast = twoLines ? kOneLineLeast : kLeast;
    bool wrap = false;
    double size = type.pointSizeF();
    while (size > oneLineLeast && !fits(size, false))
        size -= kStep;
    if (twoLines && !fits(size, false)) {
        wrap = true;
        while (size > kLeast && !fits(size, true))
            size -= kStep;
    }
    // The last trial may have left f half a point too large: when a loop ends at its lower bound,
    // that size itself was not tried.
    f.setPointSizeF(size);
    label->setWordWrap(wrap);
    label->setFont(f);
}

// The width a line edit needs to show `text` whole, frame and margins included.
int widthShowing(const QLineEdit* box, const QString& text) {
    // The option carries the widget's state and frame width, so the running style can add its own
    // frame around the contents size worked out below.
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    const QMargins margins = box->textMargins();
    // Two pixels either side of the text and one for the cursor, as the line edit keeps them.
    const QSize contents(box->fontMetrics().horizontalAdvance(text) + 2 * 2 + 1 + margins.left() + margins.right(),
                         box->fontMetrics().height());
    return box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, box).width();
}

// A ruled line of the form (twips; one of the ends equal in x or y).
QWidget* ruledLine(QWidget* parent, int x1, int y1, int x2, int y2, const QColor& colour) {
    // The line is a plain child widget one pixel thick. Its ends may come in either order, and
    // both end pixels belong to it: from pixel 10 to pixel 20 it is 11 long.
    auto* line = new QWidget(parent);
    const QPoint a = forms::twipsToPixels(QPoint(x1, y1));
    const QPoint b = forms::twipsToPixels(QPoint(x2, y2));
    if (y1 == y2)
        line->setGeometry(std::min(a.x(), b.x()), a.y(), std::abs(b.x() - a.x()) + 1, 1);
    else
        line->setGeometry(a.x(), std::min(a.y(), b.y()), 1, std::abs(b.y() - a.y()) + 1);
    // A plain child widget does not paint its Window colour by itself; without this the line would
    // be invisible.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, colour);
    line->setPalette(pal);
    return line;
}

}  // namespace

// --- building the window -------------------------------------------------------------------------

frmEntry::frmEntry(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    // The window destroys itself once it is closed, so a pointer to it may dangle after any event
    // loop that let the user close it. PrintReport guards itself with a QPointer for that reason.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmEntry"));
    setWindowTitle(QStringLiteral("凭证录入"));
    setFont(songti(12));
    buildWindow();
}

frmEntry::~frmEntry() = default;

void frmEntry::buildWindow() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("menuBar"));
    outer->setMenuBar(menuBar_);
    client_ = new QWidget(this);
    // The controls sit at fixed places inside this area and do not follow a resize, which is why
    // the window is given a fixed size at the end of this method.
    client_->setFixedSize(forms::twipsToPixels(QSize(kClientWidth, kClientHeight)));
    outer->addWidget(client_);

    buildToolBar();
    buildMenus();

    auto addLabel = [this](const char* name, const QString& text, int l, int t, int w, int h, const QFont& font,
                           Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
        auto* label = new QLabel(text, client_);
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(font);
        label->setAlignment(align);
        forms::setGeometryTwips(label, l, t, w, h);
        // Keeps the labels in a list for label(), which finds them by object name.
        labels_ << label;
        return label;
    };
    QFont title(QStringLiteral("楷体_GB2312"));
    title.setPointSizeF(15.75);
    title.setBold(true);
    addLabel("Label1", QStringLiteral("记 帐 凭 证"), 2880, 480, 2175, 375, title, Qt::AlignCenter);
    const QColor ink(Qt::black);
    ruledLine(client_, 2760, 840, 5160, 840, ink)->setObjectName(QStringLiteral("Line2"));
    ruledLine(client_, 2760, 885, 5160, 885, ink)->setObjectName(QStringLiteral("Line1"));

    const QFont caption = songti(10.5);
    addLabel("Label7", QStringLiteral("凭证号"), 240, 960, 735, 255, caption);
    txtpzid_ = new QLineEdit(client_);
    txtpzid_->setObjectName(QStringLiteral("txtpzid"));
    txtpzid_->setReadOnly(true);
    txtpzid_->setFont(songti(9));
    forms::setGeometryTwips(txtpzid_, 960, 960, 615, 270);

    addLabel("Label6", QStringLiteral("日期"), 2760, 960, 495, 255, caption);
    Time_ = new QDateEdit(client_);
    Time_->setObjectName(QStringLiteral("Time"));
    Time_->setCalendarPopup(true);
    Time_->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    Time_->setMinimumDate(kNoDate);
    // Qt shows this text in place of the minimum date. It has to be a blank, because an empty
    // string would switch the feature off and the box would show the date 1900.
    Time_->setSpecialValueText(QStringLiteral(" "));
    Time_->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    Time_->setFont(songti(10.5));
    // Wide enough for a two-digit month and day with the drop button in the fonts at hand.
    forms::setGeometryTwips(Time_, 3240, 960, 2295, 255 + 60);

    addLabel("Label8", QStringLiteral("附件数"), 6360, 960, 735, 255, caption);
    txtFjzs_ = new QLineEdit(client_);
    txtFjzs_->setObjectName(QStringLiteral("txtFjzs"));
    txtFjzs_->setReadOnly(true);
    txtFjzs_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    forms::setGeometryTwips(txtFjzs_, 7320, 840, 375, 300);
    // Wide enough for the largest count, 100, in the fonts at hand: it grows to the left, away
    // from its spinner.
    if (const int wanted = widthShowing(txtFjzs_, QStringLiteral("100")); wanted > txtFjzs_->width())
        txtFjzs_->setGeometry(forms::twipsToPixels(7680) - wanted, txtFjzs_->y(), wanted, txtFjzs_->height());
    VScrollFjzs_ = new forms::SpinBar(0, 100, client_);
    VScrollFjzs_->setObjectName(QStringLiteral("VScrollFjzs"));
    forms::setGeometryTwips(VScrollFjzs_, 7680, 840, 200, 300);
    VScrollFjzs_->showValueIn(txtFjzs_);
    // render sets rendering_ while it fills the header, so a value that is merely being shown is
    // not written back into the draft as if the operator had entered it. The date handler below
    // follows the same rule.
    connect(VScrollFjzs_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!rendering_)
            draft_.SetAttachments(value);
    });
    // The placeholder date becomes a null date in the draft; render makes the opposite change.
    // Both have to use kNoDate, or an undated voucher would take on a real date.
    connect(Time_, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        if (!rendering_)
            draft_.SetDate(date == kNoDate ? QDate() : date);
    });

    grdEntry_ = new FlexGrid(client_);
    grdEntry_->setObjectName(QStringLiteral("grdEntry"));
    grdEntry_->moveTwips(195, 1320, 8295, 2205);
    grdEntry_->hide();
    // Mouse presses on a scrolling widget arrive at its viewport, so the filter that blocks clicks
    // during a text edit has to be installed there and not on the grid itself.
    grdEntry_->viewport()->installEventFilter(this);
    grdEntry_->setBackColorBkg(Qt::white);  // paper below the last line

    // The totals row under the grid.
    ruledLine(client_, 200, 3480, 200, 3960, ink)->setObjectName(QStringLiteral("Line6"));
    ruledLine(client_, 8480, 3480, 8480, 3960, ink)->setObjectName(QStringLiteral("Line3"));
    ruledLine(client_, 200, 3960, 8475, 3960, ink)->setObjectName(QStringLiteral("Line7"));
    const QColor divider = palette().color(QPalette::Mid);
    ruledLine(client_, 960, 3480, 960, 3960, divider)->setObjectName(QStringLiteral("Line8"));
    ruledLine(client_, 4800, 3480, 4800, 3960, divider)->setObjectName(QStringLiteral("Line5"));
    ruledLine(client_, 6600, 3480, 6600, 3960, divider)->setObjectName(QStringLiteral("Line4"));
    const QFont body = font();
    addLabel("Label9", QStringLiteral("合计："), 360, 3600, 735, 255, body);
    // The whole height of the totals row and no further than its divider: the amount in capitals
    // may take two lines.
    lblDx_ = addLabel("lblDx", QStringLiteral("大写合计"), 1080, 3495, 3705, 450, body);
    lblJf_ = addLabel("lblJf", QStringLiteral("借方"), 5040, 3600, 1455, 255, body, Qt::AlignRight | Qt::AlignVCenter);
    lblDf_ = addLabel("lblDf", QStringLiteral("贷方"), 6720, 3600, 1455, 255, body, Qt::AlignRight | Qt::AlignVCenter);

    // The signatures.
    addLabel("Label2", QStringLiteral("编制"), 480, 4080, 495, 255, caption);
    lblzd_ = addLabel("lblzd", QString(), 1200, 4080, 855, 375, body, Qt::AlignLeft | Qt::AlignTop);
    addLabel("Label3", QStringLiteral("审核"), 2520, 4080, 495, 255, caption);
    lblsh_ = addLabel("lblsh", QString(), 3120, 4080, 1095, 375, body, Qt::AlignLeft | Qt::AlignTop);
    addLabel("Label5", QStringLiteral("记帐"), 4560, 4080, 495, 255, caption);
    lblgz_ = addLabel("lblgz", QString(), 5280, 4080, 975, 255, body, Qt::AlignLeft | Qt::AlignTop);
    addLabel("Label4", QStringLiteral("制单 机制"), 6840, 4080, 1215, 255, caption);

    // One text box serves the summary and both amount columns, and one combo box serves the
    // account column. GridEdit moves them over the current cell, so at most one cell is edited at
    // a time.
    Text1_ = new QLineEdit(client_);
    Text1_->setObjectName(QStringLiteral("Text1"));
    Text1_->setFrame(false);
    Text1_->hide();
    Text1_->installEventFilter(this);

    cboSubject_ = new SubjectComboBox(client_);
    cboSubject_->setObjectName(QStringLiteral("cboSubject"));
    cboSubject_->setEditable(true);
    // The typed name belongs to the voucher line; Enter must not add it to the combo box's own
    // items.
    cboSubject_->setInsertPolicy(QComboBox::NoInsert);
    cboSubject_->setFont(songti(10.5));
    cboSubject_->resize(forms::twipsToPixels(QSize(2295, 330)));
    cboSubject_->hide();
    cboSubject_->installEventFilter(this);
    // Keyboard focus may rest on the combo box or on the line edit inside it. Both are watched,
    // and eventFilter treats them as one editor.
    cboSubject_->lineEdit()->installEventFilter(this);
    // Opening the combo box brings up List1_ with the accounts read from the books.
    connect(cboSubject_, &SubjectComboBox::droppingDown, this, [this] { openPickList(); });

    List1_ = new QListWidget(client_);
    List1_->setObjectName(QStringLiteral("List1"));
    // The pick list pads codes with blanks to line up the bar: it needs even-width letters.
    QFont even = songti(10.5);
    even.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei Mono")});
    List1_->setFont(even);
    List1_->resize(forms::twipsToPixels(QSize(3855, 1740)));
    List1_->hide();
    List1_->installEventFilter(this);
    // A click and the Enter key, which eventFilter handles, both end in pickItem.
    connect(List1_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { pickItem(List1_->row(item)); });

    PopMenu_ = new QMenu(this);
    PopMenu_->setObjectName(QStringLiteral("PopMenu"));
    QAction* heading = PopMenu_->addAction(QStringLiteral("常用摘要"));
    heading->setObjectName(QStringLiteral("PopMenuTitle"));
    heading->setVisible(false);
    PopMenu_->addSeparator();
    PopMenuAdd_Delete_ = new QMenu(this);
    PopMenuAdd_Delete_->setObjectName(QStringLiteral("PopMenuAdd_Delete"));
    QAction* add = PopMenuAdd_Delete_->addAction(QStringLiteral("增加分录"));
    add->setObjectName(QStringLiteral("PopMenuAdd_Delete_Add"));
    QAction* del = PopMenuAdd_Delete_->addAction(QStringLiteral("删除分录"));
    del->setObjectName(QStringLiteral("PopMenuAdd_Delete_Delete"));
    connect(add, &QAction::triggered, this, [this] { AddEntryLine(); });
    connect(del, &QAction::triggered, this, [this] { DeleteEntryLine(); });

    // One click opens the account editor, while the other columns wait for a double click or a
    // key. The code 32 asks GridEdit to start with the text already in the cell. The clicked row
    // is kept for pickListClosed.
    connect(grdEntry_, &FlexGrid::clicked, this, [this] {
        if (!AllowEdit())
            return;
        if (grdEntry_->col() == ColAccount) {
            if (editing_ == Editor::Text)
                hideEditors();
            GridEdit(32);
        } else if (editing_ == Editor::Text) {
            hideEditors();
        }
        clickedRow_ = grdEntry_->row();
    });
    connect(grdEntry_, &FlexGrid::doubleClicked, this, [this] {
        if (!AllowEdit())
            return;
        if (grdEntry_->col() != ColAccount)
            GridEdit(32);
        clickedRow_ = grdEntry_->row();
    });
    // The typed text goes along with the key code, so the first character is not lost when the
    // editor opens.
    connect(grdEntry_, &FlexGrid::keyPressed, this, [this](const QString& text, int code) {
        if (AllowEdit())
            GridEdit(code, text);
    });
    // Focus returning to the grid ends an open edit, with the amount taken as typed. The code that
    // closes an editor itself clears editing_ before it moves focus here, which keeps this handler
    // from committing again.
    connect(grdEntry_, &FlexGrid::gotFocus, this, [this] {
        if (AllowEdit() && editing_ != Editor::None)
            commitAsTyped();
    });
    // Moving to another cell commits the edit. The text still reaches the right line, because
    // commit goes by editRow_ and editCol_ and not by the current cell.
    connect(grdEntry_, &FlexGrid::leaveCell, this, [this] {
        if (AllowEdit() && editing_ != Editor::None)
            commitLeave();
    });
    connect(grdEntry_, &FlexGrid::mouseUp, this, [this](int button) { gridMouseUp(button); });

    setUpGrid();
    // Comes last, because the size hint has to count the filled menu bar as well as the client
    // area.
    setFixedSize(sizeHint());
}

void frmEntry::buildToolBar() {
    tbToolBar_ = new QToolBar(client_);
    tbToolBar_->setObjectName(QStringLiteral("tbToolBar"));
    tbToolBar_->setIconSize(QSize(20, 20));
    forms::setGeometryTwips(tbToolBar_, 0, 0, kClientWidth, 420);
    struct Button {
        const char* key;
        const char* tip;
        const char* picture;
    };
    // The order is binding: a button's number is its place in this table counted from 1,
    // separators included, and ButtonClick switches on that number. "First" stands twelfth and so
    // is case 12. Inserting or removing an entry shifts the cases after it and changes the loop
    // bound of 24.
    static const Button kButtons[] = {
        {"New", "新建凭证", "new"},        {"Save", "保存凭证", "save"},
        {"Undo", "恢复凭证", "undo"},      {nullptr, nullptr, nullptr},
        {"Print", "打印", "print"},        {"PreView", "预览", "printview"},
        {nullptr, nullptr, nullptr},       {"Cut", "剪切", "cut"},
        {"Copy", "复制", "copy"},          {"Paste", "粘贴", "paste"},
        {nullptr, nullptr, nullptr},       {"First", "第一张凭证", "first"},
        {"Prev", "上一张凭证", "prev"},    {"Next", "下一张凭证", "next"},
        {"Last", "最后一张凭证", "last"},  {nullptr, nullptr, nullptr},
        {"Auditing", "审核", "auditing"},  {nullptr, nullptr, nullptr},
        {"AddItem", "增加条目", "add"},    {"DeleteItem", "删除条目", "sub"},
        {nullptr, nullptr, nullptr},       {"ViewCode", "查看代码", "viewcode"},
        {nullptr, nullptr, nullptr},       {"Exit", "退出", "exit"},
    };
    for (int i = 0; i < 24; ++i) {
        const Button& b = kButtons[i];
        QAction* action = nullptr;
        if (!b.key) {
            action = tbToolBar_->addSeparator();
        } else {
            action = tbToolBar_->addAction(picture(QString::fromLatin1(b.picture)), QString::fromUtf8(b.tip));
            action->setObjectName(QString::fromLatin1(b.key));
            action->setToolTip(QString::fromUtf8(b.tip));
            const int index = i + 1;
            connect(action, &QAction::triggered, this, [this, index] { ButtonClick(index); });
        }
        // Separators are stored as well, so that button() finds the same numbers as ButtonClick.
        buttons_ << action;
    }
}

void frmEntry::buildMenus() {
    // Keys and action are optional: an empty key sequence sets no shortcut and an empty function
    // connects nothing.
    auto item = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& keys = {},
                       std::function<void()> action = {}) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        if (action)
            connect(a, &QAction::triggered, this, std::move(action));
        return a;
    };
    QMenu* file = menuBar_->addMenu(QStringLiteral("文件(&F)"));
    file->setObjectName(QStringLiteral("mnuFile"));
    item(file, "mnuFileSave", QStringLiteral("保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S),
         [this] { SaveVoucherCommand(); });
    item(file, "mnuFileUndo", QStringLiteral("恢复(&R)"), QKeySequence(Qt::SHIFT | Qt::Key_F8));
    file->addSeparator();
    item(file, "mnuFileVerify", QStringLiteral("审核(&K)"), QKeySequence(Qt::Key_F3));
    file->addSeparator();
    item(file, "mnuFilePrintSetup", QStringLiteral("打印设置(&U)..."));
    item(file, "mnuFilePrintPreview", QStringLiteral("打印预览(&V)"));
    item(file, "mnuFilePrint", QStringLiteral("打印(&P)..."), QKeySequence(Qt::CTRL | Qt::Key_P));
    file->addSeparator();
    item(file, "mnuFileExit", QStringLiteral("退出(&X)"), {}, [this] { close(); });

    QMenu* edit = menuBar_->addMenu(QStringLiteral("编辑(&E)"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    item(edit, "mnuEditAddItem", QStringLiteral("增加分录(&I)"), {}, [this] { AddEntryLine(); });
    item(edit, "mnuEditDeleteItem", QStringLiteral("删除分录(&D)"), {}, [this] { DeleteEntryLine(); });
    edit->addSeparator();
    item(edit, "mnuEditCut", QStringLiteral("剪切(&T)"), QKeySequence(Qt::CTRL | Qt::Key_X));
    item(edit, "mnuEditCopy", QStringLiteral("复制(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C));
    item(edit, "mnuEditPaste", QStringLiteral("粘贴(&P)"), QKeySequence(Qt::CTRL | Qt::Key_V));

    QMenu* view = menuBar_->addMenu(QStringLiteral("查看(&H)"));
    view->setObjectName(QStringLiteral("mnuView"));
    item(view, "mnuViewFirst", QStringLiteral("第一条凭证(&C)"), {}, [this] { MoveFirstCommand(); });
    item(view, "mnuViewPrev", QStringLiteral("上一条凭证(&S)..."), {}, [this] { MovePrevCommand(); });
    item(view, "mnuViewNext", QStringLiteral("下一条凭证"), {}, [this] { MoveNextCommand(); });
    item(view, "mnuViewLast", QStringLiteral("最后一条凭证"), {}, [this] { MoveLastCommand(); });
    view->addSeparator();
    item(view, "mnuViewSubject", QStringLiteral("科目表"));
    item(view, "mnuViewItem", QStringLiteral("常用摘要"));
    view->addSeparator();
    item(view, "mnuViewCalc", QStringLiteral("计算器"));
}

void frmEntry::setUpGrid() {
    FlexGrid* g = grdEntry_;
    g->setFont(font());
    // Header texts separated by tabs, in column order. The first is empty because it stands over
    // the narrow fixed column, and the zero-width code column has none.
    g->setFormatString(QStringLiteral("\t会计科目\t摘  要\t借方金额\t贷方金额"));
    g->setCols(kColumns);
    g->setRows(3);
    g->setFixedRows(1);
    g->setFixedCols(1);
    for (int c = 0; c < kColumns; ++c)
        g->setColWidth(c, kColWidths[c]);
    g->setAllRowHeights(kRowHeight);
    for (int c = ColAccount; c < kColumns; ++c)
        g->setFixedAlignment(c, FlexGrid::AlignCenterCenter);
    g->setColAlignment(ColAccount, FlexGrid::AlignLeftCenter);
    g->setColAlignment(ColSummary, FlexGrid::AlignLeftCenter);
    g->setColAlignment(ColDebit, FlexGrid::AlignRightCenter);
    g->setColAlignment(ColCredit, FlexGrid::AlignRightCenter);
    g->setColAlignment(ColCode, FlexGrid::AlignLeftCenter);
}

QAction* frmEntry::button(int index) const {
    // Numbers count from 1 as in the button table; one outside it gives null.
    return index >= 1 && index <= buttons_.size() ? buttons_[index - 1] : nullptr;
}

QAction* frmEntry::menuItem(const QString& name) const { return menuBar_->findChild<QAction*>(name); }

QLabel* frmEntry::label(const QString& name) const {
    for (QLabel* l : labels_)
        if (l->objectName() == name)
            return l;
    return nullptr;
}

// --- the books -----------------------------------------------------------------------------------

vouchers::Context frmEntry::context() const {
    // Reads the program-wide account set and user at each call. The draft goes on working with the
    // context last passed to SetOperator, so a change of either has to be handed over again, as
    // OperatorChanged and BooksChanged do.
    return vouchers::Context::Of(modMain::gAccountSet, modMain::gUserName.trimmed(), modMain::gUserLevel);
}

template <typename F>
auto frmEntry::withBooks(F work) {
    // Each operation opens the shared connection for itself and lets go of it before returning.
    modMain::HeldConnection held;
    // The result is complete before held goes out of scope, and the plain auto return type makes
    // it a value. Work passed in should return data, not something that still needs the
    // connection. An exception releases the hold on its way out too.
    return work(held.open());
}

qint64 frmEntry::NextID() {
    return withBooks([](engine::Database db) { return vouchers::NextID(db); });
}

// --- opening ---------------------------------------------------------------------------------------

void frmEntry::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window can be shown more than once, but the load belongs to the first time. The flag is
    // set before Load runs, so that from then on setID and ShowVoucher act at once instead of
    // leaving a pending number.
    if (loaded_)
        return;
    loaded_ = true;
    if (!parentWidget() || isWindow())
        forms::centerOnScreen(this);
    Load();
}

void frmEntry::Load() {
    draft_.SetOperator(context());
    // An empty form until a voucher is shown or started: the design's sample texts never show.
    render();
    LoadSteps steps;
    // The next number comes first because the choice below depends on it; if it cannot be read,
    // the other steps are skipped. A failure to load the summaries does not keep the voucher from
    // being tried.
    steps([&] { draft_.SetNextID(NextID()); });
    if (!steps.failed()) {
        steps([&] { loadSummaries(); });
        // A number asked for before the first show wins. Otherwise an operator with the right to
        // start a voucher gets a new one. One without it sees voucher 1, unless the next number is
        // still 1 and there is nothing to show; then NewVoucher ends in its refusal message.
        if (pendingId_ != 0) {
            steps([&] { FillGrid(pendingId_); });
        } else if (draft_.MayStartVoucher()) {
            steps([&] { NewVoucher(); });
        } else if (draft_.NextID() != 1) {
            steps([&] { FillGrid(1); });
        } else {
            steps([&] { NewVoucher(); });
        }
    }
    grdEntry_->show();
    if (!steps.failed())
        return;
    // A window that could not load reports why and closes.
    const QString description = steps.firstError();
    steps.logFailure();
    // Set at once, so that closeEvent accepts without checking or saving and BooksChanged does
    // nothing in the meantime. The message and the close are queued because this still runs inside
    // the show event.
    closing_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, description] {
            ShowAppError(description);
            close();
        },
        Qt::QueuedConnection);
}

void frmEntry::loadSummaries() {
    const QStringList summaries = withBooks([](engine::Database db) { return Summaries::LoadSummaries(db); });
    for (const QString& text : summaries) {
        QAction* a = PopMenu_->addAction(text);
        a->setObjectName(QStringLiteral("mnuFileItems"));
        connect(a, &QAction::triggered, this, [this, a] {
            // An editor still open would write its own text over the chosen one.
            if (!AllowEdit() || !grdEntry_->hasCurrentCell() || !commitLeave())
                return;
            const int row = grdEntry_->row();
            draft_.SetSummary(row - grdEntry_->fixedRows(), a->text());
            renderLine(row - grdEntry_->fixedRows());
        });
    }
}

void frmEntry::setID(qint64 id) {
    // Before the first show the number is merely remembered and Load opens it. Later the request
    // goes through ShowVoucher, which stores the voucher on screen first.
    if (!loaded_) {
        pendingId_ = id;
        return;
    }
    ShowVoucher(id);
}

void frmEntry::ShowVoucher(qint64 id) {
    if (!loaded_) {
        pendingId_ = id;
        show();
    } else {
        // If the save is refused, the present voucher stays on screen with its message. The window
        // is brought to the front in either case, so the operator sees which of the two happened.
        runCommand([&] {
            SaveVoucher();
            if (successed_)
                FillGrid(id);
        });
    }
    raise();
    activateWindow();
}

void frmEntry::OperatorChanged() {
    // The editor's text was typed by the operator before; it is not his successor's.
    hideEditors();
    draft_.SetOperator(context());
    // Repaints even though the lines are the same: the date and attachment controls are enabled by
    // AllowEdit, which has to be asked again for the new operator.
    render();
}

void frmEntry::BooksChanged() {
    if (!loaded_ || closing_)
        return;
    draft_.SetOperator(context());
    // What the operator typed stays as typed (a save then checks it against the books as they are);
    // a voucher with nothing typed is shown as the books hold it now.
    if (editing_ != Editor::None || !draft_.IsShown() || draft_.HasChanges())
        return;
    runCommand([this] {
        // A stored voucher is read again. A new one has nothing in the books yet, so it is offered
        // a fresh number and date instead; if no number or valid date is left, it silently stays
        // as it was.
        if (!draft_.IsNew()) {
            FillGrid(draft_.ID());
            return;
        }
        const auto [id, date] = Offer();
        if (id <= vouchers::kLastVoucherID && date.isValid() && draft_.Reoffer(id, date))
            render();
    });
}

// --- showing the draft -------------------------------------------------------------------------------

void frmEntry::FillGrid(qint64 id) {
    // Read first: a failure leaves the shown voucher and its number as they were.
    const auto voucher = withBooks([id](engine::Database db) { return vouchers::LoadVoucher(db, id); });
    // The editor has to go before the draft changes. Its row number refers to the old voucher, and
    // a later commit would write the old text into a line of the new one.
    hideEditors();
    draft_.Show(id, voucher);
    render();
}

void frmEntry::render() {
    // Setting the date below fires dateChanged. Until the flag is cleared at the end, the header
    // handlers ignore such signals and the draft is not touched.
    rendering_ = true;
    FlexGrid* g = grdEntry_;
    const bool shown = draft_.IsShown();
    const int lines = draft_.LineCount();
    g->hide();
    g->beginUpdate();
    // One row more than the draft has lines, for the header.
    g->setRows(lines + 1);
    for (int c = 0; c < kColumns; ++c)
        g->setCellBackColorAt(0, c, FlexGrid::SystemColor::Menu);
    txtpzid_->setText(shown ? QString::number(draft_.ID()) : QString());
    txtFjzs_->setText(shown ? QString::number(draft_.Attachments()) : QString());
    lblzd_->setText(draft_.Maker());
    lblsh_->setText(draft_.Auditor());
    lblgz_->setText(draft_.Poster());
    // A null date is shown as kNoDate, which the box displays as a blank.
    Time_->setDate(draft_.Date().isValid() ? draft_.Date() : kNoDate);
    for (int i = 0; i < lines; ++i) {
        renderLine(i);
        for (int c = ColAccount; c < kColumns; ++c)
            g->setCellAlignmentAt(i + 1, c,
                                  c == ColDebit || c == ColCredit ? FlexGrid::AlignRightCenter : FlexGrid::AlignLeftCenter);
    }
    for (int c = 0; c < kColumns; ++c)
        g->setColWidth(c, kColWidths[c]);
    g->setAllRowHeights(kRowHeight);
    g->endUpdate();
    g->show();
    renderTotals();
    Time_->setEnabled(AllowEdit());
    VScrollFjzs_->setEnabled(AllowEdit());
    rendering_ = false;
}

void frmEntry::renderLine(int index) {
    // Callers pass a grid row less the header without checking it, so the header row arrives here
    // as -1 and is ignored.
    if (index < 0 || index >= draft_.LineCount())
        return;
    const vouchers::DraftLine& line = draft_.Lines()[index];
    // The texts come from the draft, so after a commit the cell shows the amount in the draft's
    // form and not the characters typed. The list follows the column order, with the account code
    // last.
    grdEntry_->setRowTexts(index + grdEntry_->fixedRows(), {QString(), line.accountName, line.summary, line.debitText,
                                                            line.creditText, line.accountCode});
}

void frmEntry::renderTotals() {
    lblJf_->setText(draft_.TotalText(vouchers::Side::Debit));
    lblDf_->setText(draft_.TotalText(vouchers::Side::Credit));
    lblDx_->setText(draft_.Capitals());
    // The fitting measures the label's present text, so it has to follow the three setText calls.
    // The amount in capitals alone may wrap to two lines.
    fitToLabel(lblJf_, font(), false);
    fitToLabel(lblDf_, font(), false);
    fitToLabel(lblDx_, font(), true);
}

void frmEntry::CalcTotals() { renderTotals(); }

bool frmEntry::IsEmpty() const { return draft_.IsEmpty(); }

bool frmEntry::Verify() {
    renderTotals();
    return draft_.Verify();
}

// --- the commands ------------------------------------------------------------------------------------

void frmEntry::runCommand(const std::function<void()>& command) {
    try {
        command();
    } catch (const NumberedError& e) {
        // A command may have failed while the grid was hidden. Other exception types are not
        // caught here and pass on to the caller.
        grdEntry_->show();
        ShowAppError(e.description());
    }
}

// These wrappers turn a NumberedError into a message for the menus and the toolbar. The methods
// inside let it through, so one that calls another, as MoveVoucher calls SaveVoucher, stops at the
// failure and does not carry on with half the work done.
void frmEntry::NewVoucherCommand() { runCommand([this] { NewVoucher(); }); }
void frmEntry::SaveVoucherCommand() { runCommand([this] { SaveVoucher(); }); }
void frmEntry::MoveFirstCommand() { runCommand([this] { MoveVoucher(vouchers::VoucherDraft::Move::First); }); }
void frmEntry::MovePrevCommand() { runCommand([this] { MoveVoucher(vouchers::VoucherDraft::Move::Previous); }); }
void frmEntry::MoveNextCommand() { runCommand([this] { MoveVoucher(vouchers::VoucherDraft::Move::Next); }); }
void frmEntry::MoveLastCommand() { runCommand([this] { MoveVoucher(vouchers::VoucherDraft::Move::Last); }); }
void frmEntry::AuditCommand() { runCommand([this] { AuditVoucher(); }); }

void frmEntry::ButtonClick(int index) {
    // The numbers are places in the button table of buildToolBar, with separators counted.
    switch (index) {
    case 1: NewVoucherCommand(); break;
    case 5:
    case 6: PrintReport(); break;
    case 12: MoveFirstCommand(); break;
    case 13: MovePrevCommand(); break;
    case 14: MoveNextCommand(); break;
    case 15: MoveLastCommand(); break;
    case 17: AuditCommand(); break;
    case 19: AddEntryLine(); break;
    case 20: DeleteEntryLine(); break;
    case 24: close(); break;
    default: break;  // buttons without an action
    }
}

void frmEntry::NewVoucher() {
    // Typed work is stored first; a refused store keeps it on screen with the refusal.
    SaveVoucher();
    if (!successed_)
        return;
    if (!draft_.MayStartVoucher()) {
        forms::msgBox(Rights::kStartVoucherRefused, forms::Icon::Information);
        grdEntry_->show();
        return;
    }
    const auto [id, date] = Offer();
    // The last number itself may still be used; the refusal starts with the one after it.
    if (id > vouchers::kLastVoucherID) {
        forms::msgBox(vouchers::kNoNumberLeft, forms::Icon::Information);
        grdEntry_->show();
        return;
    }
    if (!date.isValid()) {
        // A voucher of a later period stands before it: no date of the open period would be stored.
        forms::msgBox(vouchers::kNoDateLeft, forms::Icon::Information);
        grdEntry_->show();
        return;
    }
    hideEditors();
    // The draft changes here, after the checks have passed, so a refusal above leaves the present
    // voucher on screen as it was.
    draft_.Start(id, date);
    render();
}

std::pair<qint64, QDate> frmEntry::Offer() {
    // Number and date are read under one connection hold, because the default date is worked out
    // for that very number. The context is the draft's own, the same one a save will use.
    const vouchers::Context ctx = draft_.Operator();
    return withBooks([&](engine::Database db) {
        const qint64 id = vouchers::NextID(db);
        return std::make_pair(id, vouchers::DefaultDate(db, ctx, id, QDate::currentDate()));
    });
}

void frmEntry::SaveVoucher() {
    // Starts as a refusal, so each early return and each exception counts as not stored. It turns
    // true in three cases: the draft is empty, the voucher was stored, or there was nothing to
    // store and nothing had been changed.
    successed_ = false;
    if (editing_ != Editor::None && !commitLeave())
        return;
    // An empty draft counts as success without touching the books, so the operator can leave an
    // unused form without a question.
    if (draft_.IsEmpty()) {
        successed_ = true;
        return;
    }
    renderTotals();
    const vouchers::Context ctx = draft_.Operator();
    // A snapshot of the draft, with the open cell already taken in. Its number is compared below
    // with the one the voucher was stored under.
    const vouchers::Voucher shown = draft_.ToVoucher();
    grdEntry_->hide();
    vouchers::SavedNew saved;
    qint64 nextId = 0;
    try {
        saved = withBooks([&](engine::Database db) {
            // A new voucher may come back with another number, while a stored one keeps its own.
            // Wrapping the second result in the same type lets one switch handle both.
            const vouchers::SavedNew r = draft_.IsNew()
                                             ? vouchers::SaveNewVoucher(db, ctx, shown)
                                             : vouchers::SavedNew{vouchers::SaveVoucher(db, ctx, shown), shown.id};
            // The next number is read while the connection is still held, and after a successful
            // store alone; the draft takes it over in Stored.
            if (r.result == vouchers::SaveResult::Stored)
                nextId = vouchers::NextID(db);
            return r;
        });
    } catch (...) {
        // The grid has to come back on the failure path as well. The exception then goes on to
        // runCommand, with successed_ still false.
        grdEntry_->show();
        throw;
    }
    grdEntry_->show();
    switch (saved.result) {
    case vouchers::SaveResult::Stored:
        draft_.Stored(saved.id, nextId);
        successed_ = true;
        // If the form showed 12 and the voucher was stored as 13, the number box changes to 13 and
        // the operator is told. The lines are the same, so no full repaint is needed. For a
        // voucher that already existed the two numbers are equal.
        if (saved.id != shown.id) {
            // Another program stored a voucher under the number shown meanwhile.
            txtpzid_->setText(QString::number(saved.id));
            forms::msgBox(vouchers::NumberTakenMessage(shown.id, saved.id), forms::Icon::Information);
        }
        return;
    case vouchers::SaveResult::NothingToStore:
        // Nothing typed means nothing lost, so the caller may move on.
        if (!draft_.HasChanges()) {
            successed_ = true;
            return;
        }
        // The operator may not store what he typed (or no longer may): the voucher as stored is
        // shown again, so that nothing on screen looks stored that is not.
        forms::msgBox(vouchers::kChangesNotStored, forms::Icon::Information);
        // Reading the voucher again drops the typed changes. successed_ stays false, so a move or
        // a new voucher asked for at the same time does not happen.
        FillGrid(draft_.ID());
        return;
    // This refusal and the next two leave the draft and the screen as they are, so the operator
    // can correct the voucher and save again.
    case vouchers::SaveResult::IncompleteLine:
        forms::msgBox(vouchers::kIncompleteLine);
        return;
    case vouchers::SaveResult::Unbalanced:
        forms::msgBox(vouchers::kUnbalanced, forms::Icon::Information);
        return;
    case vouchers::SaveResult::DateNotAllowed:
        forms::msgBox(vouchers::kDateNotAllowed, forms::Icon::Information);
        return;
    case vouchers::SaveResult::PeriodMoved:
        // The program's account set has to follow the stored one before context() is read, or the
        // draft would get the old period back. The save is not repeated; the operator decides
        // after the warning.
        withBooks([](engine::Database db) { modMain::FollowStoredAccountSet(db); });
        draft_.SetOperator(context());
        forms::msgBox(vouchers::kPeriodMoved, forms::Icon::Warning);
        return;
    case vouchers::SaveResult::NoNumberLeft:
        forms::msgBox(vouchers::kNoNumberLeft, forms::Icon::Information);
        return;
    case vouchers::SaveResult::NumberHasLines:
        forms::msgBox(vouchers::StrayLinesMessage(saved.id), forms::Icon::Warning);
        return;
    }
}

void frmEntry::MoveVoucher(vouchers::VoucherDraft::Move move) {
    SaveVoucher();
    if (!successed_)
        return;
    // Worked out after the save, because storing can change both the draft's number and the next
    // free one.
    const std::optional<qint64> target = draft_.MoveTarget(move);
    if (!target) {
        forms::msgBox(vouchers::VoucherDraft::MoveRefusal(move), forms::Icon::Information);
        return;
    }
    FillGrid(*target);
}

void frmEntry::AddEntryLine() {
    // The draft decides whether a line may be added; any answer other than Done ends the command
    // without a message.
    if (draft_.AddLine() != vouchers::VoucherDraft::LineEdit::Done)
        return;
    grdEntry_->setRows(draft_.LineCount() + grdEntry_->fixedRows());
    grdEntry_->setRowHeight(grdEntry_->rows() - 1, kRowHeight);
    renderLine(draft_.LineCount() - 1);
}

void frmEntry::DeleteEntryLine() {
    if (!AllowEdit())
        return;
    FlexGrid* g = grdEntry_;
    const int row = g->row();
    // The draft is asked first, and the grid row goes only if it agrees. That keeps the two in
    // step when the deletion is refused.
    switch (draft_.DeleteLine(row - g->fixedRows())) {
    case vouchers::VoucherDraft::LineEdit::TwoLinesAtLeast:
        forms::msgBox(vouchers::kTwoLinesAtLeast);
        return;
    case vouchers::VoucherDraft::LineEdit::NotEditable:
        return;
    case vouchers::VoucherDraft::LineEdit::Done:
        // Has to come before the row is removed. An open editor would otherwise keep a row number
        // that now belongs to the line that moved up, and its text would land there.
        hideEditors();
        g->removeItem(row);
        renderTotals();
        return;
    }
}

void frmEntry::AuditVoucher() {
    switch (draft_.Audit()) {
    case vouchers::AuditVerdict::NotAuditor:
        forms::msgBox(Rights::kAuditRefused, forms::Icon::Information);
        return;
    case vouchers::AuditVerdict::AlreadyAudited:
        forms::msgBox(Rights::kAlreadyAudited, forms::Icon::Information);
        return;
    case vouchers::AuditVerdict::MakerCannotAudit:
        forms::msgBox(Rights::kMakerCannotAudit);
        return;
    case vouchers::AuditVerdict::Ok:
        // Nothing is written to the books in this method; the auditor's name is taken from the
        // draft and shown.
        lblsh_->setText(draft_.Auditor());
        return;
    }
}

void frmEntry::PrintReport() {
    // Voucher printing prints the draft: the cell being typed is taken into it first.
    if (!commitLeave())
        return;
    renderTotals();
    QWidget* preview = WindowRegistry::Get(QStringLiteral("frmViewEntry"));
    if (!preview)
        return;
    // The modal preview runs its own event loop, in which this window may be closed and destroyed.
    // self is then null, and the test below ends before it touches a member.
    QPointer<frmEntry> self(this);
    // Remembered so that a grid that was hidden before the preview is not shown by accident after
    // it.
    const bool gridShown = !grdEntry_->isHidden();
    grdEntry_->hide();
    forms::runModal(preview, this);
    if (self && gridShown)
        grdEntry_->show();
}

// Gives out the draft as it stands on the form, whether stored or not.
QVariant frmEntry::PrintSheet() const { return QVariant::fromValue(draft_.ToVoucher()); }

// --- closing -----------------------------------------------------------------------------------------

bool frmEntry::closeAllowed() {
    // The open cell comes first, since the two tests below judge the draft and would miss text
    // still in the editor. A refused amount keeps the window open.
    if (editing_ != Editor::None && !commitLeave())
        return false;
    if (draft_.IsEmpty())
        return true;
    if (!Verify()) {
        forms::msgBox(vouchers::kCannotClose, forms::Icon::Information);
        return false;
    }
    bool stored = false;
    // A NumberedError is shown by runCommand and goes no further, so stored stays false and the
    // window remains open with the work still in it.
    runCommand([&] {
        SaveVoucher();
        stored = successed_;
    });
    return stored;
}

void frmEntry::closeEvent(QCloseEvent* event) {
    // After a failed load, or before any load, there is no work to ask about and the window closes
    // at once.
    if (closing_ || !loaded_) {
        event->accept();
        return;
    }
    if (!closeAllowed()) {
        event->ignore();
        return;
    }
    // Set before the editors are hidden, so that the focus events this causes do not start another
    // commit.
    closing_ = true;
    hideEditors();
    event->accept();
}

// --- the cell editors -----------------------------------------------------------------------------------

void frmEntry::GridEdit(int keyAscii, const QString& typed) {
    FlexGrid* g = grdEntry_;
    // Editing covers the columns from the account to the credit amount. The header, the fixed
    // column and the zero-width code column are left out.
    if (!AllowEdit() || !g->hasCurrentCell() || g->row() < g->fixedRows() || g->col() < ColAccount ||
        g->col() > ColCredit)
        return;
    // An editor still open elsewhere is committed first. If its amount is refused, it stays open
    // and the new cell is not entered.
    if (editing_ != Editor::None && !commitAsTyped())
        return;
    const bool account = g->col() == ColAccount;
    QWidget* editor = account ? static_cast<QWidget*>(cboSubject_) : Text1_;
    QFont font(g->cellFontName());
    font.setPointSizeF(g->cellFontSize());
    editor->setFont(font);
    // A code above 32 or below 0 is a typed character and replaces the cell's content: pressing 5
    // (code 53) opens the editor with "5". Codes from 0 to 32, such as Enter (13) or the 32 sent
    // by a click, keep the cell's text for editing. The character is built from the code when no
    // text came along.
    const QString text =
        keyAscii > 32 || keyAscii < 0 ? (typed.isEmpty() ? QString(QChar(keyAscii)) : typed) : g->text();
    // The editors are siblings of the grid inside client_, so the cell's place is needed in the
    // parent's coordinates.
    const QRect cell = g->cellGeometryInParent();
    // Fixes the target of the edit. The current cell may have moved by the time commit runs.
    editRow_ = g->row();
    editCol_ = g->col();
    if (account) {
        cboSubject_->setEditText(text);
        // Puts the cursor at the end without selecting, so the next key adds to the first
        // character instead of replacing it.
        cboSubject_->lineEdit()->end(false);
        // The combo box takes the cell's width but keeps its own height, unlike the text box,
        // which fills the cell exactly.
        cboSubject_->setGeometry(cell.x(), cell.y(), cell.width(), cboSubject_->height());
        cboSubject_->raise();
        cboSubject_->show();
        editing_ = Editor::Account;
        // Typing goes on in the editor; a click only lays it over the cell.
        if (keyAscii != 32)
            cboSubject_->setFocus(Qt::OtherFocusReason);
    } else {
        Text1_->setText(text);
        Text1_->end(false);
        Text1_->setAlignment(editCol_ == ColDebit || editCol_ == ColCredit ? Qt::AlignRight | Qt::AlignVCenter
                                                                          : Qt::AlignLeft | Qt::AlignVCenter);
        Text1_->setGeometry(cell);
        Text1_->raise();
        Text1_->show();
        editing_ = Editor::Text;
        Text1_->setFocus(Qt::OtherFocusReason);
    }
    // Kept so that pickListClosed can put the account name back if the pick list is left while the
    // box is empty.
    rememberedAccount_ = cboSubject_->currentText();
}

bool frmEntry::commitLeave() { return commit(false); }
bool frmEntry::commitAsTyped() { return commit(true); }

// Moves the open editor's text into the draft and closes the editor. It returns false in one case,
// a refused amount, and then the editor stays open; with no editor open it returns true, so
// callers need not ask first. asTyped is passed on to SetAmount and makes no difference for
// accounts and summaries.
bool frmEntry::commit(bool asTyped) {
    if (editing_ == Editor::None)
        return true;
    FlexGrid* g = grdEntry_;
    const int index = editRow_ - g->fixedRows();
    // The line being edited is gone, so the text has no place to go. It is dropped and the caller
    // may continue.
    if (index < 0 || index >= draft_.LineCount()) {
        hideEditors();
        return true;
    }
    if (editing_ == Editor::Account) {
        const QString text = cboSubject_->currentText();
        // Cleared before the widgets are hidden, because hiding the focused box sends a FocusOut,
        // and eventFilter would then commit the same text again.
        editing_ = Editor::None;
        List1_->hide();
        cboSubject_->hide();
        std::optional<vouchers::PickedAccount> found;
        // A reference into the draft, so it is read only before TypeAccount below, which works on
        // the same line.
        const vouchers::DraftLine& line = draft_.Lines()[index];
        // A cell left as it was keeps its account without a look-up in the books.
        const bool unchanged = text.trimmed() == line.accountName.trimmed() && !line.accountCode.trimmed().isEmpty();
        try {
            if (!unchanged)
                found = withBooks([&](engine::Database db) { return vouchers::FindDetailAccount(db, text, line.accountCode); });
        } catch (const NumberedError&) {
            // A look-up that fails is treated like a name that was not found, so leaving a cell
            // does not throw into the event handlers that call this.
            found.reset();
        }
        const bool named = draft_.TypeAccount(index, text, found);
        renderLine(index);
        if (!named && !closing_)
            forms::msgBox(vouchers::kNoSuchDetailAccount, forms::Icon::Information);
        // An unknown account does not hold the operator in the cell the way a refused amount does:
        // the message is shown and the commit still counts as done.
        return true;
    }
    const QString text = Text1_->text();
    if (editCol_ == ColDebit || editCol_ == ColCredit) {
        const vouchers::AmountText verdict = draft_.SetAmount(
            index, editCol_ == ColDebit ? vouchers::Side::Debit : vouchers::Side::Credit, text, asTyped);
        if (verdict != vouchers::AmountText::Ok) {
            forms::msgBox(verdict == vouchers::AmountText::NotANumber ? vouchers::kNotANumber : vouchers::kOutOfRange,
                          forms::Icon::Information);
            // The message box ran an event loop, so the editor may have been closed since. It gets
            // the focus back, with its text selected for retyping, if it is still the open one.
            if (!closing_ && editing_ == Editor::Text) {
                Text1_->setFocus(Qt::OtherFocusReason);
                Text1_->selectAll();
            }
            return false;
        }
    } else {
        draft_.SetSummary(index, text);
    }
    // Has to come before the focus moves: the grid's gotFocus handler and the FocusOut branch of
    // eventFilter both commit while an editor is open.
    editing_ = Editor::None;
    renderLine(index);
    // The focus is handed to the grid if the editor still has it. When the operator has already
    // clicked into another control, it is left there.
    if (Text1_->hasFocus())
        g->setFocus(Qt::OtherFocusReason);
    Text1_->hide();
    renderTotals();
    return true;
}

void frmEntry::cancelEditor() {
    // Clearing the state first is what makes this a cancel: the focus change on the next line
    // would otherwise commit the text that Escape is meant to discard.
    editing_ = Editor::None;
    grdEntry_->setFocus(Qt::OtherFocusReason);
    Text1_->hide();
    cboSubject_->hide();
    List1_->hide();
}

void frmEntry::hideEditors() {
    // Drops the text as cancelEditor does, but does not send the focus to the grid, so it suits
    // calls that come from outside the grid.
    editing_ = Editor::None;
    Text1_->hide();
    cboSubject_->hide();
    List1_->hide();
}

void frmEntry::textEditorKey(int key) {
    switch (key) {
    case Qt::Key_Escape:
        cancelEditor();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A refused amount leaves the focus in the editor, where commit has just put it.
        if (commitAsTyped())
            grdEntry_->setFocus(Qt::OtherFocusReason);
        return;
    case Qt::Key_Down:
    case Qt::Key_Up: {
        if (!commitAsTyped())
            return;
        grdEntry_->setFocus(Qt::OtherFocusReason);
        // Lets the events caused by closing the editor run before the current row changes.
        QCoreApplication::processEvents();
        FlexGrid* g = grdEntry_;
        // Up from row 1 gives 0, the header, and stays put; Down from the last row, say 4 of 5,
        // gives 5 and stays put as well. The edit is committed in both cases.
        const int to = g->row() + (key == Qt::Key_Down ? 1 : -1);
        if (to >= g->fixedRows() && to < g->rows())
            g->setRow(to);
        return;
    }
    default:
        return;
    }
}

void frmEntry::openPickList() {
    if (!AllowEdit() || editing_ != Editor::Account)
        return;
    try {
        // Read anew at each opening, so accounts added meanwhile appear. The old items are cleared
        // after the read has succeeded.
        const QStringList items = withBooks([](engine::Database db) { return vouchers::DetailAccountItems(db); });
        List1_->clear();
        List1_->addItems(items);
    } catch (const NumberedError& e) {
        ShowAppError(e.description());
        return;
    }
    const QRect combo = cboSubject_->geometry();
    // QRect::bottom is the last row inside the box, hence the + 1. The list opens below the box
    // unless it would run past the client area and there is room above. With a client 304 high, a
    // list 116 high and a box at 200 with height 22, 222 + 116 exceeds 304, so the list opens at
    // 200 - 116 = 84.
    int top = combo.bottom() + 1;
    if (top + List1_->height() > client_->height() && combo.top() - List1_->height() >= 0)
        top = combo.top() - List1_->height();
    List1_->move(combo.left(), top);
    List1_->raise();
    List1_->show();
    // eventFilter recognises the list as part of the account editor, so this change of focus does
    // not commit the box.
    List1_->setFocus(Qt::OtherFocusReason);
}

void frmEntry::pickItem(int index) {
    // The row is -1 when Enter is pressed in a list with nothing selected.
    if (index < 0 || index >= List1_->count() || editing_ != Editor::Account)
        return;
    const QString item = List1_->item(index)->text();
    const QString name = PickListName(item);
    cboSubject_->setEditText(name);
    // Cleared before the box is hidden, so the chosen name is not committed and looked up again as
    // typed text. The item already holds both code and name, and no connection is needed here.
    editing_ = Editor::None;
    const int line = editRow_ - grdEntry_->fixedRows();
    draft_.PickAccount(line, {PickListCode(item), name});
    renderLine(line);
    cboSubject_->hide();
    List1_->hide();
    grdEntry_->setFocus(Qt::OtherFocusReason);
}

void frmEntry::pickListClosed() {
    // The editor's own row: it may have been opened from the keyboard, not by a click.
    const int row = editing_ == Editor::Account ? editRow_ : clickedRow_;
    if (cboSubject_->currentText().isEmpty() && row >= grdEntry_->fixedRows() && row < grdEntry_->rows()) {
        // The editor, still over the cell, would write its empty text over it: it gets the
        // remembered text back, and the cell shows the line as it stands.
        cboSubject_->setEditText(rememberedAccount_);
        renderLine(row - grdEntry_->fixedRows());
    }
    List1_->hide();
}

void frmEntry::gridMouseUp(int button) {
    if (button != FlexGrid::RightButton || !AllowEdit() || !grdEntry_->hasCurrentCell() ||
        grdEntry_->row() < grdEntry_->fixedRows())
        return;
    const int col = grdEntry_->col();
    // The summary column offers the stored summaries and the amount columns offer adding or
    // deleting a line; the account column has no menu.
    if (col == ColSummary)
        PopMenu_->popup(QCursor::pos());
    else if (col == ColDebit || col == ColCredit)
        PopMenuAdd_Delete_->popup(QCursor::pos());
}

bool frmEntry::eventFilter(QObject* watched, QEvent* event) {
    const bool accountEditor = watched == cboSubject_ || watched == cboSubject_->lineEdit();
    if (watched == Text1_ || accountEditor) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            switch (key) {
            case Qt::Key_Escape:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (editing_ != Editor::None)
                    textEditorKey(key);
                // Eaten even when no editor is open, so that these keys do not travel on to the
                // widget behind.
                return true;
            case Qt::Key_Down:
            case Qt::Key_Up:
                // The account editor leaves Up and Down to the combo box; in the text box they
                // commit and move a row.
                if (editing_ == Editor::Text) {
                    textEditorKey(key);
                    return true;
                }
                break;
            default:
                break;
            }
        } else if (event->type() == QEvent::FocusOut && editing_ != Editor::None && !closing_ && isVisible()) {
            // Switching to another window or opening a popup, such as the box's own context menu,
            // is not leaving the cell, so the edit stays open.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                return QWidget::eventFilter(watched, event);
            // Qt has already recorded the new focus widget when FocusOut arrives, so this tells
            // where the focus is going.
            QWidget* to = QApplication::focusWidget();
            // Moving between the account editor's parts or into its pick list keeps it open.
            if (accountEditor && (to == cboSubject_ || to == cboSubject_->lineEdit() || to == List1_))
                return QWidget::eventFilter(watched, event);
            // Commits only if the widget losing focus belongs to the editor that is open. A late
            // event from the other one must not end an edit that has just begun.
            if ((watched == Text1_ && editing_ == Editor::Text) || (accountEditor && editing_ == Editor::Account))
                commitLeave();
        }
    } else if (watched == List1_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                pickItem(List1_->currentRow());
                return true;
            }
            if (key == Qt::Key_Escape) {
                // Escape closes the list alone. The account editor stays open with its text, and a
                // second Escape there cancels it.
                List1_->hide();
                cboSubject_->setFocus(Qt::OtherFocusReason);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && List1_->isVisible()) {
            // Switching to another window leaves the list standing; any other loss of focus closes
            // it.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
                pickListClosed();
        }
    } else if (watched == grdEntry_->viewport() && editing_ == Editor::Text) {
        // A refused amount keeps the editor: the click does not move the cell.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
