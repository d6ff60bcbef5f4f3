/*
 * Keeps two tables keyed by window name: functions that make windows, and windows that exist. Get
 * tries the second table, then the first, and passes a newly made window through Adopt, which also
 * puts the shared closing watch on it. A window being closed for deletion is dropped by that
 * watch, and a pointer that has become null is dropped at the next lookup of its name. Invoke,
 * InvokeEach and Ask call a window's operations by name through Qt's meta-object.
 */
#include "app/WindowRegistry.h"

#include <QEvent>
#include <QHash>
#include <QMetaMethod>
#include <QMetaObject>
#include <QPointer>

namespace WindowRegistry {

namespace {
// Created on the first call, so a Register made during static initialisation of another source
// file already finds a constructed table.
QHash<QString, Factory>& factories() {
    static QHash<QString, Factory> map;
    return map;
}
QHash<QString, QPointer<QWidget>>& windows() {
    static QHash<QString, QPointer<QWidget>> map;
    return map;
}

// A window that closes with WA_DeleteOnClose is only deleted when the event loop next runs;
// until then it must not be handed out again. Its close is seen as a close event followed by
// the hide that an accepted close brings.
class ClosingWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Close:
            w->setProperty(kClosing, true);
            break;
        case QEvent::Show:
            // Clears the mark of an earlier close, so that a window shown again is not forgotten
            // at a later plain hide.
            w->setProperty(kClosing, false);
            break;
        case QEvent::Hide:
            if (w->property(kClosing).toBool() && w->testAttribute(Qt::WA_DeleteOnClose))
                forget(w);
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr const char* kClosing = "qvClosing";
    static void forget(QWidget* w) {
        // Walks the whole table because one window may stand under several names. erase returns
        // the next entry, so the iterator advances by itself only when nothing was erased.
        for (auto it = windows().begin(); it != windows().end();) {
            if (it->data() == w)
                it = windows().erase(it);
            else
                ++it;
        }
    }
};

ClosingWatch& closingWatch() {
    static ClosingWatch watch;
    return watch;
}
}  // namespace

void Register(const QString& name, Factory factory) { factories().insert(name, std::move(factory)); }

bool IsRegistered(const QString& name) { return factories().contains(name); }

QWidget* Existing(const QString& name) {
    auto it = windows().find(name);
    if (it == windows().end())
        return nullptr;
    if (it->isNull()) {
        windows().erase(it);
        return nullptr;
    }
    return it->data();
}

QWidget* Get(const QString& name) {
    if (QWidget* w = Existing(name))
        return w;
    auto it = factories().find(name);
    if (it == factories().end())
        return nullptr;
    QWidget* w = (*it)();
    // A null result is not stored, so the next Get calls the factory again.
    if (w)
        Adopt(name, w);
    return w;
}

void Adopt(const QString& name, QWidget* window) {
    if (window && window->objectName().isEmpty())
        window->setObjectName(name);
    if (window)
        window->installEventFilter(&closingWatch());
    windows().insert(name, window);
}

QList<QWidget*> AllExisting() {
    QList<QWidget*> out;
    for (auto it = windows().begin(); it != windows().end(); ++it)
        if (!it->isNull())
            out.append(it->data());
    return out;
}

bool Invoke(QWidget* window, const char* operation) {
    if (!window)
        return false;
    const QMetaObject* meta = window->metaObject();
    // indexOfMethod wants the full signature, such as "Display()", while invokeMethod takes the
    // bare name "Display".
    const QByteArray signature = QByteArray(operation) + "()";
    if (meta->indexOfMethod(signature.constData()) < 0)
        return false;
    return QMetaObject::invokeMethod(window, operation, Qt::DirectConnection);
}

void InvokeEach(const char* operation) {
    for (QWidget* window : AllExisting())
        Invoke(window, operation);
}

QVariant Ask(QWidget* window, const char* operation) {
    if (!window)
        return {};
    const QMetaObject* meta = window->metaObject();
    const int index = meta->indexOfMethod((QByteArray(operation) + "()").constData());
    // The return type is checked before the call, so an operation of the same name that returns
    // something else is not run at all.
    if (index < 0 || meta->method(index).returnMetaType() != QMetaType::fromType<QVariant>())
        return {};
    QVariant answer;
    QMetaObject::invokeMethod(window, operation, Qt::DirectConnection, Q_RETURN_ARG(QVariant, answer));
    return answer;
}

}  // namespace WindowRegistry
