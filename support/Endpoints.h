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

// Services that offer HTTPS are reached over it; Sogou's and Tuba's map
// pages are served over plain HTTP only.
struct Endpoints {
    QString gaode = QStringLiteral("https://www.amap.com");
    QString qihoo360 = QStringLiteral("https://ditu.so.com");
    QString baidu = QStringLiteral("https://map.baidu.com");
    QString sogou = QStringLiteral("http://map.sogou.com");
    QString tencent = QStringLiteral("https://apis.map.qq.com");
    QString tuba = QStringLiteral("http://www.mapbar.com");
    QString tianditu = QStringLiteral("https://api.tianditu.gov.cn");

    // Reads an endpoints file strictly: the defaults overridden by its
    // [endpoints] section. Blank lines and lines starting with ';' or '#' are
    // ignored; anything else must be a section header "[endpoints]" or a
    // line "key=URL" below it, with a known key and an http or https URL
    // with a host and neither query nor fragment. A missing or unreadable
    // file, another section, an unknown key, a bad URL or a file that sets
    // no URL at all (empty) gives false with the file, the line and what is
    // wrong in *error: a misspelt file must never send a run quietly to the
    // real services.
    static bool load(const QString& iniPath, Endpoints* table, QString* error);

    // The defaults overridden by the file; the defaults when load() fails.
    static Endpoints fromFile(const QString& iniPath);

    // The file VANTOREL_ENDPOINTS names, or an empty text.
    static QString environmentFile();
    // The defaults overridden by the file VANTOREL_ENDPOINTS names, if any.
    // A file that load() refuses is reported on standard error, and the
    // defaults stay.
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
