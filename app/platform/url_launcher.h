#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace kestrow {

// Opens a web address in the desktop's default handler through the URL opener plug-in; `done`
// gets whether a handler took it.
void launchUrl(const QString& url, std::function<void(bool)> done = {});

class UrlLauncher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void launch(const QString& url);
};

} // namespace kestrow
