// The main window's control panel: maps, cities, keywords, filters and the
// action buttons in five columns laid out by Qt layouts. At the design width
// (1105) the columns have the widths of the original design; a wider window
// gives the extra width to the city, keyword and filter columns, a narrower
// one takes it from them down to their minimum. The button column keeps its
// width. Tab walks the controls in screen order; the two text boxes pass Tab
// on instead of typing it.
#include "app/MainWindow.h"
#include "app/ServiceCheckLauncher.h"

#include "dialogs/LinkLabel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// Widths of the design: the three stretching columns share the extra width
// in these proportions and never go below their minimum.
constexpr int kProvidersWidth = 112;
constexpr int kMemoWidth = 208;
constexpr int kMemoMinimum = 150;
constexpr int kFiltersWidth = 244;
constexpr int kFiltersMinimum = 190;
constexpr int kActionsWidth = 270;

template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton* button(const QString& text, const char* name, QWidget* parent, int height) {
    auto* b = named(new QPushButton(text, parent), name);
    b->setFixedHeight(height);
    b->setAutoDefault(false);
    return b;
}

// A column of a caption, a hint below it and a text box filling the rest.
// extra: a widget at the caption's right (may be null).
QVBoxLayout* memoColumn(const QString& caption, const QString& hint, QWidget* extra, QPlainTextEdit* memo,
                        QWidget* parent) {
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setSpacing(4);
    head->addWidget(new QLabel(caption, parent));
    head->addStretch(1);
    if (extra)
        head->addWidget(extra);
    column->addLayout(head);
    column->addWidget(new QLabel(hint, parent));
    column->addSpacing(4);
    memo->setMinimumWidth(kMemoMinimum);
    // Tab moves on; a tab character has no meaning in a city or keyword.
    memo->setTabChangesFocus(true);
    column->addWidget(memo, 1);
    return column;
}

} // namespace

QWidget* TForm1::buildControlPanel() {
    auto* panel = named(new QWidget(this), "Panel1");
    panel->setFixedHeight(kPanelHeight);
    auto* columns = new QHBoxLayout(panel);
    columns->setContentsMargins(8, 4, 9, 7);
    columns->setSpacing(10);

    // Maps.
    auto* providers = named(new QGroupBox(QStringLiteral("选择地图"), panel), "providerGroup");
    providers->setFixedWidth(kProvidersWidth);
    auto* providerColumn = new QVBoxLayout(providers);
    providerColumn->setContentsMargins(12, 6, 4, 4);
    providerColumn->setSpacing(6);
    const std::pair<const char*, const char*> radios[] = {
        {"GaodeRadioBtn", "高德地图"}, {"RadioBtn360", "360地图"},      {"BaiduRadioBtn", "百度地图"},
        {"SogouRadioBtn", "搜狗地图"}, {"TengxunRadioBtn", "腾讯地图"}, {"TubaRadioBtn", "图吧"},
        {"TianRadioBtn", "天地图"}};
    for (const auto& [name, text] : radios) {
        auto* b = named(new QRadioButton(QString::fromUtf8(text), providers), name);
        b->setFixedHeight(22);
        providerColumn->addWidget(b);
        providerButtons_ << b;
    }
    providerColumn->addStretch(1);
    providerButtons_.front()->setChecked(true);
    columns->addWidget(providers);

    // Cities and keywords.
    auto* selectCity = named(new LinkLabel(QStringLiteral("选择城市"), panel), "selectCityLabel");
    cityMemo_ = named(new QPlainTextEdit(panel), "cityMemo");
    columns->addLayout(memoColumn(QStringLiteral("输入或选择城市"), QStringLiteral("（多个城市一行一个）"),
                                  selectCity, cityMemo_, panel),
                       kMemoWidth);
    keywordMemo_ = named(new QPlainTextEdit(panel), "keywordMemo");
    columns->addLayout(memoColumn(QStringLiteral("输入行业关键词，如：餐饮"), QStringLiteral("(一行一个)"),
                                  nullptr, keywordMemo_, panel),
                       kMemoWidth);

    // Filters.
    auto* filters = new QVBoxLayout;
    filters->setSpacing(2);
    filters->addWidget(new QLabel(QStringLiteral("标题排除的词，多个词的用空格分开"), panel));
    excludeEdit_ = named(new QLineEdit(panel), "excludeEdit");
    excludeEdit_->setFixedHeight(24);
    excludeEdit_->setMinimumWidth(kFiltersMinimum);
    filters->addWidget(excludeEdit_);
    filters->addSpacing(8);
    filters->addWidget(new QLabel(QStringLiteral("地址排除的词，多个词的用空格分开"), panel));
    excludeEditAddr_ = named(new QLineEdit(panel), "excludeEditAddr");
    excludeEditAddr_->setFixedHeight(24);
    filters->addWidget(excludeEditAddr_);
    filters->addSpacing(12);
    checkBox1_ = named(new QCheckBox(QStringLiteral("不要座机"), panel), "CheckBox1");
    checkBox2_ = named(new QCheckBox(QStringLiteral("不要没有联系方式的数据"), panel), "CheckBox2");
    checkBox3_ = named(new QCheckBox(QStringLiteral("采集到县级"), panel), "CheckBox3");
    checkBox3_->setChecked(true);
    for (QCheckBox* box : {checkBox1_, checkBox2_, checkBox3_}) {
        box->setFixedHeight(22);
        filters->addWidget(box);
        filters->addSpacing(4);
    }
    // One probe search per service, in a dialog of its own.
    auto* checkServices = named(new QPushButton(QStringLiteral("检测服务"), panel), "checkServicesBtn");
    checkServices->setFixedSize(100, 26);
    filters->addWidget(checkServices);
    serviceCheck_ = new ServiceCheckLauncher(this, [this] { return tencentKey(); });
    connect(checkServices, &QPushButton::clicked, serviceCheck_, &ServiceCheckLauncher::show);
    filters->addStretch(1);
    columns->addLayout(filters, kFiltersWidth);

    // Actions: start and stop, clear and settings, the count, the exports.
    auto* actions = new QWidget(panel);
    actions->setFixedWidth(kActionsWidth);
    auto* actionColumn = new QVBoxLayout(actions);
    actionColumn->setContentsMargins(0, 6, 0, 0);
    actionColumn->setSpacing(10);
    auto* runButtons = new QGridLayout;
    runButtons->setHorizontalSpacing(10);
    runButtons->setVerticalSpacing(10);
    caiji_ = button(QStringLiteral("开始采集"), "caiji", actions, 44);
    QFont bold = caiji_->font();
    bold.setBold(true);
    caiji_->setFont(bold);
    stopBtn_ = button(QStringLiteral("停止采集"), "stopBtn", actions, 44);
    stopBtn_->setEnabled(false);
    clearBtn_ = button(QStringLiteral("清空"), "clearBtn", actions, 30);
    button12_ = button(QStringLiteral("参数设置"), "Button12", actions, 30);
    runButtons->addWidget(caiji_, 0, 0);
    runButtons->addWidget(stopBtn_, 0, 1);
    runButtons->addWidget(clearBtn_, 1, 0);
    runButtons->addWidget(button12_, 1, 1);
    actionColumn->addLayout(runButtons);

    auto* countRow = new QHBoxLayout;
    countRow->setSpacing(0);
    countRow->addWidget(named(new QLabel(QStringLiteral("成功采集条数："), actions), "Label9"));
    resultNumLabel_ = named(new QLabel(QStringLiteral("0"), actions), "resultNumLabel");
    resultNumLabel_->setFixedHeight(32);
    QFont count = resultNumLabel_->font();
    count.setPointSize(12);
    count.setBold(true);
    resultNumLabel_->setFont(count);
    countRow->addWidget(resultNumLabel_, 1);
    actionColumn->addLayout(countRow);

    auto* exports = new QGridLayout;
    exports->setHorizontalSpacing(6);
    exports->setVerticalSpacing(8);
    const std::pair<const char*, const char*> exportNames[] = {
        {"exportCsvBtn", "导出到CSV"}, {"exportExcelBtn", "导出到Excel"},
        {"exportVcfBtn", "导出到vcf"}, {"exportGeoJsonBtn", "导出到GeoJSON"},
        {"exportKmlBtn", "导出到KML"}, {"runReportBtn", "运行报告"}};
    for (const auto& [name, text] : exportNames) {
        auto* b = button(QString::fromUtf8(text), name, actions, 30);
        exports->addWidget(b, int(exportButtons_.size()) / 3, int(exportButtons_.size()) % 3);
        exportButtons_ << b;
    }
    actionColumn->addLayout(exports);
    actionColumn->addStretch(1);
    columns->addWidget(actions);

    connect(caiji_, &QPushButton::clicked, this, &TForm1::caijiClick);
    connect(stopBtn_, &QPushButton::clicked, this, &TForm1::stopBtnClick);
    connect(clearBtn_, &QPushButton::clicked, this, &TForm1::clearBtnClick);
    connect(button12_, &QPushButton::clicked, this, &TForm1::Button12Click);
    connect(selectCity, &LinkLabel::clicked, this, &TForm1::selectCityLabelClick);
    const ExportFormat formats[] = {ExportFormat::Csv, ExportFormat::Xlsx, ExportFormat::Vcf,
                                    ExportFormat::GeoJson, ExportFormat::Kml};
    for (int i = 0; i < 5; ++i)
        connect(exportButtons_[i], &QPushButton::clicked, this,
                [this, format = formats[i]] { exportClick(format); });
    connect(exportButtons_[5], &QPushButton::clicked, this, &TForm1::runReportClick);
    return panel;
}

void TForm1::setScreenTabOrder() {
    // Left to right, top to bottom within a column. The radio buttons are
    // one stop (arrow keys move within them); the grid is reached by click.
    QList<QWidget*> order;
    for (QRadioButton* b : providerButtons_)
        order << b;
    order << cityMemo_ << keywordMemo_ << excludeEdit_ << excludeEditAddr_ << checkBox1_ << checkBox2_
          << checkBox3_ << findChild<QPushButton*>(QStringLiteral("checkServicesBtn")) << caiji_ << stopBtn_
          << clearBtn_ << button12_;
    for (QPushButton* b : exportButtons_)
        order << b;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

} // namespace vantorel
