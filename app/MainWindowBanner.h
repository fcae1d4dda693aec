// The banner across the top of the main window: 57 pixels high, a blue
// gradient with the product slogan drawn over it.
#pragma once

#include <QWidget>

namespace vantorel {

class MainWindowBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 57;
    static inline const QString kSlogan =
        QStringLiteral("电子地图综合服务搜索/位置大数据采集/地图定位/精准高效");

    explicit MainWindowBanner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vantorel
