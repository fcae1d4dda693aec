// The map services' base URLs. Every URL a provider builds, and the Baidu
// request pattern the page bridge watches for, starts from this table, so
// tests and batch users can point the whole program at other hosts.
//
// Defaults are the services' real hosts. An INI file named by the environment
// variable VANTOREL_ENDPOINTS (or given explicitly) overrides them in its
// section [endpoints], keys gaode, qihoo360, baidu, sogou, tencent, tuba and
// tianditu, each a base URL such as http://127.0.0.1:18003 (no trailing slash).
#pragma once

#include <QString>

namespace vantorel {

struct Endpoints {
    QString gaode = QStringLiteral("https://www.amap.com");
    QString qihoo360 = QStringLiteral("https://ditu.so.com");
    QString baidu = QStringLiteral("http://map.baidu.com");
    QString sogou = QStringLiteral("http://map.sogou.com");
    QString tencent = QStringLiteral("https://apis.map.qq.com");
    QString tuba = QStringLiteral("http://www.mapbar.com");
    QString tianditu = QStringLiteral("http://api.tianditu.gov.cn");

    // The defaults overridden by the file's [endpoints] section; keys the file
    // lacks keep their default. A missing file changes nothing.
    static Endpoints fromFile(const QString& iniPath);

    // The defaults overridden by the file VANTOREL_ENDPOINTS names, if any.
    static Endpoints fromEnvironment();

    // The base URL of a key of the [endpoints] section; empty for an
    // unknown key.
    QString byKey(const QString& key) const;

    // Host and port of a base URL ("map.baidu.com", "127.0.0.1:18003").
    static QString hostOf(const QString& baseUrl);
};

// The table the running process uses. Set once at start-up (by the window or
// the collector) before any provider runs; main thread only.
const Endpoints& endpoints();
void setEndpoints(const Endpoints& table);

} // namespace vantorel
