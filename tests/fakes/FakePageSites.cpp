// The page sites of the fake map services, one line each.
#include "tests/fakes/FakeMapServices.h"
#include "tests/fakes/FakeBaiduSite.h"
#include "tests/fakes/FakeQihoo360Site.h"
#include "tests/fakes/FakeSogouSite.h"
#include "tests/fakes/FakeTubaSite.h"
#include "tests/fakes/FakeGaodeSite.h"

namespace vantorel::test {

// Each site gets a reference to services and becomes owned by it through addSite. The site's own
// endpoint key decides which line of the endpoints file points at it.
void addFakePageSites(FakeMapServices& services) {
    (void)services;
    services.addSite(std::make_unique<FakeBaiduSite>(services));
    services.addSite(std::make_unique<FakeSogouSite>(services));
    services.addSite(std::make_unique<FakeQihoo360Site>(services));
    services.addSite(std::make_unique<FakeTubaSite>(services));
    services.addSite(std::make_unique<FakeGaodeSite>(services));
}

} // namespace vantorel::test
