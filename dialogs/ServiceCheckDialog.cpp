/*
 * Builds the check dialog and lets the caller fill it row by row. startRows lays out one waiting
 * row per caption. setResult later finds the row whose service text equals its caption and
 * replaces all four cells. setRunning locks the inputs while a check runs. The start button only
 * emits startRequested; city() and keyword() give the trimmed inputs.
 */
#include "dialogs/ServiceCheckDialog.h"

#include <QBrush>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vantorel {

ServiceCheckDialog::ServiceCheckDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("serviceCheckDialog"));
    setWindowTitle(QStringLiteral("检测服务"));
    resize(640, 320);
    auto* layout = new QVBoxLayout(this);
    auto* inputs = new QHBoxLayout;
    inputs->addWidget(new QLabel(QStringLiteral("检测城市"), this));
    // The inputs start as 北京市 and 餐饮, so a check can begin without typing.
    city_ = new QLineEdit(QStringLiteral("北京市"), this);
    city_->setObjectName(QStringLiteral("checkCity"));
    inputs->addWidget(city_);
    inputs->addWidget(new QLabel(QStringLiteral("关键词"), this));
    keyword_ = new QLineEdit(QStringLiteral("餐饮"), this);
    keyword_->setObjectName(QStringLiteral("checkKeyword"));
    inputs->addWidget(keyword_);
    start_ = new QPushButton(QStringLiteral("开始检测"), this);
    start_->setObjectName(QStringLiteral("startCheck"));
    inputs->addWidget(start_);
    layout->addLayout(inputs);

    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setObjectName(QStringLiteral("checkTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("服务"), QStringLiteral("结果"), QStringLiteral("说明"),
                                       QStringLiteral("用时（秒）")});
    // Only the detail column stretches; the others keep their default widths.
    table_->horizontalHeader()->setSectionResizeMode(DetailColumn, QHeaderView::Stretch);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table_, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("checkStatus"));
    status_->setWordWrap(true);
    layout->addWidget(status_);
    connect(start_, &QPushButton::clicked, this, &ServiceCheckDialog::startRequested);
}

QString ServiceCheckDialog::city() const {
    return city_->text().trimmed();
}

QString ServiceCheckDialog::keyword() const {
    return keyword_->text().trimmed();
}

void ServiceCheckDialog::startRows(const QStringList& captions) {
    // Setting the row count to 0 removes earlier results before the new rows are added.
    table_->setRowCount(0);
    for (const QString& caption : captions) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        table_->setItem(row, ServiceColumn, new QTableWidgetItem(caption));
        // Only the service and verdict cells get items; detail and seconds stay empty until
        // setResult.
        table_->setItem(row, VerdictColumn, new QTableWidgetItem(QStringLiteral("等待检测")));
    }
}

void ServiceCheckDialog::setResult(const QString& caption, const QString& verdict, const QString& detail,
                                   double seconds, bool healthy) {
    for (int row = 0; row < table_->rowCount(); ++row) {
        // Captions match by exact text. With duplicate captions only the first row is filled, and
        // an unknown caption changes nothing.
        if (table_->item(row, ServiceColumn)->text() != caption)
            continue;
        // Seconds show with one decimal, so 2.36 becomes 2.4.
        const QString texts[] = {caption, verdict, detail, QString::number(seconds, 'f', 1)};
        for (int column = 0; column < ColumnCount; ++column) {
            // New items replace the old ones, so red never carries over from an earlier result.
            // Each cell's tooltip shows its full text when the cell is cut off.
            auto* item = new QTableWidgetItem(texts[column]);
            if (!healthy)
                item->setForeground(QBrush(Qt::red));
            item->setToolTip(texts[column]);
            table_->setItem(row, column, item);
        }
        return;
    }
}

void ServiceCheckDialog::setRunning(bool running, const QString& text) {
    start_->setEnabled(!running);
    city_->setEnabled(!running);
    keyword_->setEnabled(!running);
    status_->setText(text);
}

} // namespace vantorel
