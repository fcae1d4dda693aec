// The page sites of the fake map services, one line each.
#include "tests/fakes/FakeMapServices.h"
#include "tests/fakes/FakeBaiduSite.h"
#include "tests/fakes/FakeTubaSite.h"

namespace vantorel::test {

void addFakePageSites(FakeMapServices& services) {
    (void)services;
    services.addSite(std::make_unique<FakeBaiduSite>(services));
    services.addSite(std::make_unique<FakeTubaSite>(services));
}

} // namespace vantorel::test
