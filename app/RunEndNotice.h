// The line under the main window's grid that tells how a run with failed
// tasks ended ("采集完成，共37条；6个任务中5个失败：网络失败") with a link that
// opens the run report. Hidden while nothing failed and when a run starts.
//
// Main thread only.
#pragma once

#include <QWidget>

class QLabel;

namespace vantorel {

class LinkLabel;

class RunEndNotice : public QWidget {
    Q_OBJECT
public:
    explicit RunEndNotice(QWidget* parent = nullptr);
    // Shows the line (and the link); an empty line hides the notice.
    void showLine(const QString& line);
    QString line() const;
    LinkLabel* reportLink() const { return link_; }

signals:
    void reportRequested();

private:
    QLabel* text_;
    LinkLabel* link_;
};

} // namespace vantorel
