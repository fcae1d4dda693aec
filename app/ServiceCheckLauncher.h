// The window's side of the health check: opens the 检测服务 dialog and runs
// app/HealthCheck when the user starts it, filling the dialog's rows as each
// probe ends. The check has a browser of its own, so it may run beside an
// idle window without touching its results.
//
// Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace vantorel {

class HealthCheck;
class ServiceCheckDialog;

class ServiceCheckLauncher : public QObject {
    Q_OBJECT
public:
    // tencentKey reads the key the settings hold at the moment a check starts.
    ServiceCheckLauncher(QWidget* window, std::function<QString()> tencentKey);
    ~ServiceCheckLauncher() override;

    // Shows (creating it the first time) the dialog.
    void show();
    ServiceCheckDialog* dialog() const { return dialog_; }
    // Starts the check with the dialog's city and keyword.
    void startCheck();

private:
    QWidget* window_;
    std::function<QString()> tencentKey_;
    ServiceCheckDialog* dialog_ = nullptr;
    std::unique_ptr<HealthCheck> check_;
};

} // namespace vantorel
