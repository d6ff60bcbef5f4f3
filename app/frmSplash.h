#pragma once
// The window shown while the program starts and the user logs in.
#include <QWidget>

class QLabel;

class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    // Shows the window, centred on the screen, and paints it at once.
    Q_INVOKABLE void Display();

    // "标准版 V1.02 for ": major.minor with the revision written right after it.
    static QString VersionText();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* lblProductName_ = nullptr;
    QLabel* lblVersion_ = nullptr;
    QLabel* lblPlatform_ = nullptr;
    QLabel* lblCompany_ = nullptr;
};
