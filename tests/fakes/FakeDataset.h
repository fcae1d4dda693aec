// The listings the fake map services answer with, by place and keyword, shared
// by every fake service (the API services and the page sites). Thread-safe:
// servers answer on their own threads.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <atomic>
#include <mutex>
#include <utility>

namespace vantorel::test {

struct FakePoi {
    QString name;
    QString phone;
    QString address;
    double lng = 0;
    double lat = 0;
    bool hasLocation = true;
};

class FakeDataset {
public:
    void set(const QString& place, const QString& keyword, const QList<FakePoi>& pois) {
        std::lock_guard<std::mutex> lock(mutex_);
        pois_[place + QLatin1Char('|') + keyword] = pois;
    }
    QList<FakePoi> get(const QString& place, const QString& keyword) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return pois_.value(place + QLatin1Char('|') + keyword);
    }
    // Every place and keyword pair that has listings, as "place|keyword".
    QStringList keys() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return pois_.keys();
    }

private:
    mutable std::mutex mutex_;
    QMap<QString, QList<FakePoi>> pois_;
};

// A fake map web site with a server of its own (each page-driven service
// gets its own origin, as the real ones have).
//
// "Changed" mode stands for the service having changed its page: the site
// renames one element a step of the provider needs (changedRename()), in the
// markup and in the page's own script alike, so the page still works for a
// person but no longer matches the provider's scripts.
class FakePageSite {
public:
    virtual ~FakePageSite() = default;
    // The key of the endpoints table this site stands in for ("baidu"...).
    virtual QString endpointKey() const = 0;
    virtual QString baseUrl() const = 0;

    // The element name the change replaces and its new name; empty for a
    // site without a page of its own to change.
    virtual std::pair<QByteArray, QByteArray> changedRename() const { return {}; }
    void setChanged(bool changed) { changed_ = changed; }
    bool changed() const { return changed_; }
    // Every data answer of the site (a search, a result page) waits this
    // long first, as a slow service does. Sites that honour it say so.
    void setDataDelayMs(int ms) { dataDelayMs_ = ms; }
    // The next `loads` loads of the map page are answered after ms: a page
    // that comes slowly while a browser is already waiting for it.
    void setSlowPageLoads(int loads, int ms) {
        slowLoadMs_ = ms;
        slowLoads_ = loads;
    }

protected:
    // The page as the site serves it now: changed or not.
    QByteArray servedPage(const char* page) const {
        QByteArray out(page);
        const auto [from, to] = changedRename();
        if (changed_ && !from.isEmpty())
            out.replace(from, to);
        return out;
    }
    int dataDelayMs() const { return dataDelayMs_; }
    // The delay for one load of the map page (0 once the slow loads are used).
    int takePageLoadDelay() { return slowLoads_.fetch_sub(1) > 0 ? slowLoadMs_.load() : 0; }

private:
    std::atomic<bool> changed_{false};
    std::atomic<int> dataDelayMs_{0};
    std::atomic<int> slowLoadMs_{0};
    std::atomic<int> slowLoads_{0};
};

class FakeMapServices;
// Creates every page site the fakes have (tests/fakes/FakePageSites.cpp).
void addFakePageSites(FakeMapServices& services);

} // namespace vantorel::test
