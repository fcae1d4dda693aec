// The 检测服务 dialog: the health check's table in Chinese. One row per map
// service (服务, 结果, 说明, 用时), the probe's city and keyword, and a button
// that starts the check. The widget only shows; the app layer runs the check
// (app/HealthCheck) and fills the rows as probes end.
//
// Main thread only.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QLabel;

namespace vantorel {

class ServiceCheckDialog : public QDialog {
    Q_OBJECT
public:
    enum Column { ServiceColumn, VerdictColumn, DetailColumn, SecondsColumn, ColumnCount };

    explicit ServiceCheckDialog(QWidget* parent = nullptr);

    QString city() const;
    QString keyword() const;
    // Empties the table and shows one row per service, "检测中…" or waiting.
    void startRows(const QStringList& captions);
    // Fills the row of a service; healthy rows are drawn normally, others red.
    void setResult(const QString& caption, const QString& verdict, const QString& detail, double seconds,
                   bool healthy);
    // While a check runs the start button is disabled; text goes under the table.
    void setRunning(bool running, const QString& text = QString());
    QTableWidget* table() const { return table_; }

signals:
    void startRequested();

private:
    QLineEdit* city_;
    QLineEdit* keyword_;
    QPushButton* start_;
    QTableWidget* table_;
    QLabel* status_;
};

} // namespace vantorel
