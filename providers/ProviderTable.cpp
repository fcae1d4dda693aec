#include "providers/ProviderTable.h"

#include "browser/StepProtocol.h"
#include "support/Endpoints.h"

#include <QDir>

namespace vantorel {

ProviderInfo providerInfo(int code) {
    const Endpoints& hosts = endpoints();
    switch (code) {
    case kGaode: {
        // "file:///" followed by the working directory as the system gives it.
        QString dir = QDir::currentPath();
        while (dir.startsWith(QLatin1Char('/')))
            dir.remove(0, 1);
        return {kGaode, 1500, QStringLiteral("高德"),
                QStringLiteral("file:///") + dir + QStringLiteral("/cef_300_percent.pak")};
    }
    case kQihoo360: return {kQihoo360, 1800, QStringLiteral("360"), hosts.qihoo360 + QStringLiteral("/old")};
    case kBaidu: return {kBaidu, 1000, QStringLiteral("百度"), hosts.baidu + QStringLiteral("/")};
    case kSogou: return {kSogou, 1000, QStringLiteral("搜狗"), hosts.sogou + QStringLiteral("/")};
    case kTencent: return {kTencent, 500, QStringLiteral("腾讯"), {}};
    case kTuba: return {kTuba, 1000, QStringLiteral("图吧"), {}};
    case kTianditu: return {kTianditu, 1000, QStringLiteral("天地图"), {}};
    default: return {};
    }
}

int providerCodeFromName(const QString& name) {
    static const struct {
        const char* name;
        int code;
    } kNames[] = {{"gaode", kGaode}, {"360", kQihoo360}, {"baidu", kBaidu},      {"sogou", kSogou},
                  {"tencent", kTencent}, {"tuba", kTuba}, {"tianditu", kTianditu}};
    for (const auto& n : kNames)
        if (name == QLatin1String(n.name))
            return n.code;
    return 0;
}

} // namespace vantorel
