#pragma once
// Tip of the day: one tip at a time from the tips file in the program folder.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;

class frmTip : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kTipsFileName = "TIPOFDAY.TXT";

    // The per-user setting that asks for the tips at start-up: "1" or "0" (missing: "1").
    static QString StartupSetting();
    static void SetStartupSetting(const QString& value);

    // Opening: ticks the box (which writes "1") and shows a random tip.
    explicit frmTip(QWidget* parent = nullptr);

    // Reads the tips file, one tip per line; false when there is no such file.
    bool LoadTips(const QString& path);
    // Shows the current tip (when there are tips).
    void DisplayCurrentTip();
    // Makes a random tip current and shows it.
    void NextTip();

    Q_INVOKABLE void PrintReport() {}

    QStringList Tips() const { return tips_; }
    int CurrentTip() const { return currentTip_; }
    QString TipText() const;

private:
    QStringList tips_;
    int currentTip_ = 0;  // from 1
    QCheckBox* chkLoadTipsAtStartup_ = nullptr;
    QPushButton* cmdNextTip_ = nullptr;
    QPushButton* cmdOk_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* lblTipText_ = nullptr;
    QWidget* picture_ = nullptr;
};
