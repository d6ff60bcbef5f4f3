#include "app/WindowRegistry.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>

namespace WindowRegistry {

namespace {
QHash<QString, Factory>& factories() {
    static QHash<QString, Factory> map;
    return map;
}
QHash<QString, QPointer<QWidget>>& windows() {
    static QHash<QString, QPointer<QWidget>> map;
    return map;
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
    if (w)
        Adopt(name, w);
    return w;
}

void Adopt(const QString& name, QWidget* window) {
    if (window && window->objectName().isEmpty())
        window->setObjectName(name);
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
    const QByteArray signature = QByteArray(operation) + "()";
    if (meta->indexOfMethod(signature.constData()) < 0)
        return false;
    return QMetaObject::invokeMethod(window, operation, Qt::DirectConnection);
}

}  // namespace WindowRegistry
