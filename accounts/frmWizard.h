#pragma once
// The new-account-set wizard: the unit, year and first period; the chart of accounts; the
// opening balances; enabling the account set. A child window of the main window; closing it
// before the account set is enabled ends the program.
#include "app/modMain.h"
#include "platform/forms/SpinBar.h"

#include <QPoint>
#include <QRect>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmWizard : public QWidget {
    Q_OBJECT
public:
    // The window's size in twips, the frames' common place, and the scroll bars' ranges.
    static constexpr int kWidth = 6375;
    static constexpr int kHeight = 4650;
    static constexpr QRect kFrameTwips{2160, 240, 4000, 3570};
    static constexpr int kLastStep = 3;

    explicit frmWizard(QWidget* parent = nullptr);
    ~frmWizard() override;

    // Opens the wizard as a child window of the main window, placed by CenterForm, with the
    // normal pointer while it does.
    Q_INVOKABLE void Display();
    // Shows the wizard as a child window of the main window where it stands (after an
    // initialisation).
    Q_INVOKABLE void ShowAsChild();
    // Places the wizard from the main window's outer place and size.
    Q_INVOKABLE void CenterForm();
    // Where CenterForm puts the wizard (twips) for the main window's outer rectangle (twips).
    static QPoint CenterFormPosition(const QRect& mainTwips);

    // The controls' events, also for tests.
    void cmdNext_Click();
    void cmdBack_Click();
    void cmdFinish_Click();
    void cmdCreateSubject_Click();
    void cmdIninData_Click();

    int step() const { return step_; }
    QGroupBox* fraStep(int index) const { return fraStep_[index]; }
    QPushButton* cmdBack() const { return cmdBack_; }
    QPushButton* cmdNext() const { return cmdNext_; }
    QPushButton* cmdFinish() const { return cmdFinish_; }
    QPushButton* cmdCreateSubject() const { return cmdCreateSubject_; }
    QPushButton* cmdIninData() const { return cmdIninData_; }
    QLineEdit* txtDWName() const { return txtDWName_; }
    QLineEdit* txtDay(int index) const { return txtDay_[index]; }
    forms::SpinBar* VScrollDay(int index) const { return VScrollDay_[index]; }
    // The enabling date: year, month and day as shown.
    QString enablingDate() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    void buildStepOne(QGroupBox* frame);
    bool StoreStart();
    void showStep(int step);

    int step_ = 0;
    QString openError_;
    // Held only inside a step, so that the chart window of step two can open its own.
    modMain::HeldConnection connection_;
    QGroupBox* fraStep_[4] = {};
    QPushButton* cmdBack_ = nullptr;
    QPushButton* cmdNext_ = nullptr;
    QPushButton* cmdFinish_ = nullptr;
    QPushButton* cmdCreateSubject_ = nullptr;
    QPushButton* cmdIninData_ = nullptr;
    QLineEdit* txtDWName_ = nullptr;
    QLineEdit* txtDay_[4] = {};
    forms::SpinBar* VScrollDay_[4] = {};
    QLabel* lblDate_[3] = {};  // year, month, day of the enabling date
};
