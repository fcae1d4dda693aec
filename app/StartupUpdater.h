// The automatic-update component: the main window gives it the address of
// the update information and the version on its first showing. Nothing ever
// asks it to check, so it never touches the network.
#pragma once

#include <QString>

namespace vantorel {

class StartupUpdater {
public:
    // Where the update information would be read from.
    static inline const QString kUpdateInfoUrl =
        QStringLiteral("https://update.vantorel.cn/vantorel/update.ini");

    void configure(const QString& url, const QString& version) {
        url_ = url;
        version_ = version;
        configured_ = true;
    }
    bool configured() const { return configured_; }
    const QString& url() const { return url_; }
    const QString& version() const { return version_; }

private:
    QString url_;
    QString version_;
    bool configured_ = false;
};

} // namespace vantorel
