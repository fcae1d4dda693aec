/*
 * Builds a one-row notice: a stretching label holds the ending line, and beside it is a report
 * link whose click is re-emitted as reportRequested. The widget starts hidden, and showLine shows
 * it only for a non-empty line.
 */
#include "app/RunEndNotice.h"

#include "dialogs/LinkLabel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vantorel {

RunEndNotice::RunEndNotice(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("runEndNotice"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("runEndText"));
    text_->setStyleSheet(QStringLiteral("color: #c00000;"));
    layout->addWidget(text_, 1);
    link_ = new LinkLabel(QStringLiteral("查看运行报告"), this);
    link_->setObjectName(QStringLiteral("runEndReportLink"));
    layout->addWidget(link_);
    // Forwarding the link's click as the notice's own signal lets callers connect to the notice
    // without reaching into the link.
    connect(link_, &LinkLabel::clicked, this, &RunEndNotice::reportRequested);
    hide();
}

void RunEndNotice::showLine(const QString& line) {
    text_->setText(line);
    text_->setToolTip(line);
    setVisible(!line.isEmpty());
}

QString RunEndNotice::line() const {
    return text_->text();
}

} // namespace vantorel
