function (p) {
    /* Reports the business areas of the city, one app.setSearchArea per area;
       a district without areas of its own is reported as one area under
       "NA". The step moves to 3 at once: the areas arrive while the provider
       already works through the list. */
    function coord(c, name) {
        return c && c[name] !== undefined && c[name] !== null ? c[name] + '' : 'NaN';
    }
    AMap.plugin('AMap.DistrictSearch', function () {
        var search = new AMap.DistrictSearch({level: 'biz_area', subdistrict: 2});
        search.search(p.city, function (status, result) {
            if (!result || !result.districtList || result.districtList.length !== 1 ||
                !result.districtList[0].districtList) {
                return;
            }
            var city = result.districtList[0];
            var districts = city.districtList;
            for (var i = 0; i < districts.length; i++) {
                var d = districts[i];
                if (d.districtList) {
                    for (var j = 0; j < d.districtList.length; j++) {
                        var area = d.districtList[j];
                        app.setSearchArea(city.name + '', d.name + '', area.name + '', coord(area.center, 'lng'),
                                          coord(area.center, 'lat'));
                    }
                } else {
                    app.setSearchArea(city.name + '', 'NA', d.name + '', coord(d.center, 'lng'), coord(d.center, 'lat'));
                }
            }
        });
    });
    app.updateStep('3');
}
