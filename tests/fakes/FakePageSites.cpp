// The page sites of the fake map services, one line each.
#include "tests/fakes/FakeMapServices.h"
#include "tests/fakes/FakeBaiduSite.h"

namespace vantorel::test {

void addFakePageSites(FakeMapServices& services) {
    (void)services;
    services.addSite(std::make_unique<FakeBaiduSite>(services));
}

} // namespace vantorel::test
