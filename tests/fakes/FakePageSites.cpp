// The page sites of the fake map services, one line each.
#include "tests/fakes/FakeMapServices.h"

namespace vantorel::test {

void addFakePageSites(FakeMapServices& services) {
    (void)services;
}

} // namespace vantorel::test
