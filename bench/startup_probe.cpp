// Linked with the program's own main into bench_startup_child: runs in the program folder named
// by QV_PROBE_FOLDER and, when the login dialog is first drawn, writes the steady-clock time in
// nanoseconds on standard output and ends the process. Any other dialog first (an error message)
// ends it with exit code 2 and that dialog's text.
#include "app/modMain.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

class LoginProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType())
            return false;
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("frmLogin")) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(stdout);
            std::_Exit(0);
        }
        if (event->type() == QEvent::Show && watched->objectName() != QLatin1String("frmLogin")) {
            if (auto* dialog = qobject_cast<QDialog*>(watched)) {
                QStringList texts;
                for (const QLabel* label : dialog->findChildren<QLabel*>())
                    texts << label->text();
                std::fprintf(stderr, "dialog before the login: %s\n", qPrintable(texts.join(u' ')));
                std::_Exit(2);
            }
        }
        return false;
    }
};

// Runs inside the QApplication constructor, before main reads the program folder.
void installProbe() {
    const QString folder = qEnvironmentVariable("QV_PROBE_FOLDER");
    if (folder.isEmpty()) {
        std::fprintf(stderr, "QV_PROBE_FOLDER is not set\n");
        std::_Exit(3);
    }
    modMain::SetProgramFolder(folder);
    QCoreApplication::instance()->installEventFilter(new LoginProbe(QCoreApplication::instance()));
    // Nothing waits for ever on a dialog that never comes.
    QTimer::singleShot(30000, [] { std::_Exit(4); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
