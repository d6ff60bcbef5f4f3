/*
 * Shows a random line of a text file as a tip and keeps a per-user setting for showing tips at
 * start-up. The constructor builds the dialog, writes the setting back to "1" and loads the file;
 * loading decodes the bytes, splits them into lines and picks the first tip. Picking and showing
 * are separate steps that share the list and a position counted from 1. When the file can't be
 * read, the list stays empty and the label explains how to create one.
 */
#include "app/frmTip.h"

#include "app/modMain.h"
#include "platform/forms/Twips.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringDecoder>

namespace {

// Application, group and key together locate the stored value; changing one of them makes existing
// choices unreadable, and the default applies again. The key is read as UTF-8, so the source must
// be stored that way.
const char* const kSettingsApplication = "quorvex";
const char* const kSettingsGroup = "Options";
const char* const kSettingKey = "在启动时显示提示";

// Layout in twips.
constexpr int kWidth = 6900, kHeight = 3720;
constexpr int kPanelLeft = 120, kPanelTop = 120, kPanelWidth = 5160, kPanelHeight = 2880;
constexpr int kButtonLeft = 5400, kButtonWidth = 1380, kButtonHeight = 375;

// A tips file is UTF-8, or else in the Chinese code page.
QString decodeTips(const QByteArray& bytes) {
    // UTF-8 is tried first because it is strict: text in the Chinese code page rarely passes as
    // valid UTF-8, while the reverse test would accept far more by mistake.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Whether this decoder exists depends on how Qt was built, so the system's own encoding stands
    // in when it doesn't.
    QStringDecoder gb("GB18030");
    if (gb.isValid())
        return gb.decode(bytes);
    return QString::fromLocal8Bit(bytes);
}

// The light bulb of the white picture area.
class TipPicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The drawing uses a grid of 32 by 32 units, scaled by the shorter side so that the bulb
        // stays round; 48 pixels give a factor of 1.5. Pen widths scale along.
        const qreal s = std::min(width(), height()) / 32.0;
        p.scale(s, s);
        QRadialGradient glow(QPointF(16, 12), 11);
        glow.setColorAt(0, QColor(0xff, 0xf6, 0xb0));
        glow.setColorAt(1, QColor(0xf4, 0xc4, 0x20));
        p.setPen(QPen(QColor(0x9a, 0x74, 0x00), 1.0));
        p.setBrush(glow);
        QPainterPath bulb;
        bulb.addEllipse(QPointF(16, 12), 9, 9);
        p.drawPath(bulb);
        p.setBrush(QColor(0xa8, 0xae, 0xb8));
        p.setPen(QPen(QColor(0x55, 0x5c, 0x66), 0.8));
        p.drawRoundedRect(QRectF(12, 20, 8, 7), 1.5, 1.5);
        p.drawLine(QPointF(12, 22.5), QPointF(20, 22.5));
        p.drawLine(QPointF(12, 24.8), QPointF(20, 24.8));
        p.setPen(QPen(QColor(0x9a, 0x74, 0x00), 1.0));
        // The filament comes last, over bulb and socket; a polyline stays open and isn't filled
        // with the socket's brush.
        p.drawPolyline(QPolygonF({QPointF(14, 20), QPointF(14, 14), QPointF(16, 12), QPointF(18, 14), QPointF(18, 20)}));
    }
};

}  // namespace

QString frmTip::StartupSetting() {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kSettingsApplication));
    settings.beginGroup(QLatin1String(kSettingsGroup));
    return settings.value(QString::fromUtf8(kSettingKey), QStringLiteral("1")).toString();
}

void frmTip::SetStartupSetting(const QString& value) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kSettingsApplication));
    settings.beginGroup(QLatin1String(kSettingsGroup));
    settings.setValue(QString::fromUtf8(kSettingKey), value);
    settings.endGroup();
    // The program may end at once later, without unwinding.
    settings.sync();
}

// Create it with new only, since closing deletes the dialog. The load comes last because it writes
// into the label made above.
frmTip::frmTip(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmTip"));
    setWindowTitle(QStringLiteral("日积月累"));
    setAttribute(Qt::WA_DeleteOnClose);  // every opening reads the file again
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(forms::twipsToPixels(QSize(kWidth, kHeight)));

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("picTip"));
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(white);
    forms::setGeometryTwips(panel, kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight);

    picture_ = new TipPicture(panel);
    forms::setGeometryTwips(picture_, 120, 180, 720, 720);

    label1_ = new QLabel(QStringLiteral("您知道吗..."), panel);
    label1_->setObjectName(QStringLiteral("Label1"));
    QFont heading = label1_->font();
    heading.setBold(true);
    heading.setPointSize(heading.pointSize() + 3);
    label1_->setFont(heading);
    forms::setGeometryTwips(label1_, 960, 300, 4080, 480);

    lblTipText_ = new QLabel(panel);
    lblTipText_->setObjectName(QStringLiteral("lblTipText"));
    lblTipText_->setTextFormat(Qt::PlainText);
    lblTipText_->setWordWrap(true);
    lblTipText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    forms::setGeometryTwips(lblTipText_, 960, 900, 4080, 1860);

    chkLoadTipsAtStartup_ = new QCheckBox(QStringLiteral("在启动时显示提示(&S)"), this);
    chkLoadTipsAtStartup_->setObjectName(QStringLiteral("chkLoadTipsAtStartup"));
    forms::setGeometryTwips(chkLoadTipsAtStartup_, kPanelLeft, kPanelTop + kPanelHeight + 150, 3600, 330);

    cmdOk_ = new QPushButton(QStringLiteral("确定"), this);
    cmdOk_->setObjectName(QStringLiteral("cmdOk"));
    cmdOk_->setDefault(true);
    forms::setGeometryTwips(cmdOk_, kButtonLeft, kPanelTop, kButtonWidth, kButtonHeight);

    cmdNextTip_ = new QPushButton(QStringLiteral("下一条(&N)"), this);
    cmdNextTip_->setObjectName(QStringLiteral("cmdNextTip"));
    // Buttons in a dialog take the Enter key while focused unless this is off; Enter is to stay
    // with the default button.
    cmdNextTip_->setAutoDefault(false);
    forms::setGeometryTwips(cmdNextTip_, kButtonLeft, kPanelTop + kButtonHeight + 120, kButtonWidth, kButtonHeight);

    connect(cmdOk_, &QPushButton::clicked, this, &QDialog::close);
    connect(cmdNextTip_, &QPushButton::clicked, this, &frmTip::NextTip);
    // The clicked signal comes from the user, not from setChecked, so ticking the box in code
    // below stores nothing and the setting has to be written separately.
    connect(chkLoadTipsAtStartup_, &QCheckBox::clicked, this,
            [](bool checked) { SetStartupSetting(checked ? QStringLiteral("1") : QStringLiteral("0")); });

    // Every opening turns the start-up tips back on.
    chkLoadTipsAtStartup_->setChecked(true);
    SetStartupSetting(QStringLiteral("1"));

    // The notice stays when the next tip is asked for, because an empty list leaves the label
    // untouched.
    if (!LoadTips(modMain::ProgramFile(QString::fromLatin1(kTipsFileName)))) {
        const QString name = QString::fromLatin1(kTipsFileName);
        lblTipText_->setText(QStringLiteral("文件 ") + name + QStringLiteral(" 没有被找到吗? ") + QStringLiteral("\n\n") +
                             QStringLiteral("创建文本文件名为 ") + name + QStringLiteral(" 使用记事本每行写一条提示。 ") +
                             QStringLiteral("然后将它存放在应用程序所在的目录 "));
    }
}

// A failed load returns before the list is cleared, so tips read earlier remain.
bool frmTip::LoadTips(const QString& path) {
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    QString text = decodeTips(file.readAll());
    file.close();

    tips_.clear();
    // A line ends at CR LF, LF or a lone CR.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Must follow the CR LF step: done first, it would turn each CR LF into two breaks and add an
    // empty tip after every line.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Every line is a tip, empty ones too; a final line break ends the last line, it does not
    // start another one.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // The file size tells two empty texts apart: a file holding one line break has one empty tip,
    // a file of no bytes has none. "A", CR LF, "B", CR LF gives two tips.
    if (!text.isEmpty() || file.size() > 0)
        tips_ = text.split(QLatin1Char('\n'));
    NextTip();
    return true;
}

void frmTip::NextTip() {
    // bounded(n) yields 0 to n - 1, so adding 1 gives a position from 1 to n. The lower limit of 1
    // keeps the range from being empty without tips. The same tip may come twice running.
    currentTip_ = int(QRandomGenerator::global()->bounded(std::max<qsizetype>(tips_.size(), 1))) + 1;
    DisplayCurrentTip();
}

void frmTip::DisplayCurrentTip() {
    if (!tips_.isEmpty() && currentTip_ >= 1 && currentTip_ <= tips_.size())
        lblTipText_->setText(tips_.at(currentTip_ - 1));
}

// Returns what the label shows, which may be the notice about the file instead of a tip.
QString frmTip::TipText() const { return lblTipText_->text(); }
