#pragma once
// The about box: the program's title, version, company and legal notice, to whom this copy
// belongs, and a button that starts the system-information program.
#include <QDialog>

class QLabel;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    // Starts the installation's system-information program, or says it is not available.
    Q_INVOKABLE void StartSysInfo();
    // The window prints nothing.
    Q_INVOKABLE void PrintReport() {}

    // The full name of the operating-system account running the program, else its login name;
    // empty when neither is known.
    static QString AccountOwnerName();

private:
    QLabel* addLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                     int width, int height);
    void fitDescription(QLabel* description);
};
