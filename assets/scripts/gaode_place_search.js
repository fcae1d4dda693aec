function (p) {
    /* One page of place search for the current task. In mode 'city' it
       searches the whole city p.city: pages with hits are reported row by row
       and leave the step alone (the next tick asks for the next page), 800
       hits or more switch to the city's business areas (step 5), and any other
       answer ends the task (step 20). In mode 'area' it searches 6 km
       around (p.lng, p.lat) and reports only points of p.areaCity; an answer
       without points moves on to the next area (step 3). A city whose first
       page is empty has no results. Every search counts as one request. */
    function text(v) {
        if (v === undefined || v === null) { return ''; }
        if (Object.prototype.toString.call(v) === '[object Array]') { return v.join(';'); }
        return v + '';
    }
    function address(poi) {
        var city = text(poi.cityname);
        var addr = text(poi.adname) + text(poi.address);
        if (addr !== '' && addr.indexOf(city) < 0) { addr = city + addr; }
        return addr;
    }
    function report(poi) {
        var loc = poi.location || {};
        app.setDataRow(text(poi.name), text(poi.tel), address(poi), p.placeUrl + text(poi.id), text(loc.lng),
                       text(loc.lat));
    }
    function refused(status, result) {
        /* The API's error: result is its info text (INVALID_USER_KEY...). */
        if (status !== 'error') { return false; }
        app.reportRefused(text(result), '');
        app.updateStep('20');
        return true;
    }
    function cityPage(status, result) {
        if (refused(status, result)) { return; }
        var ok = result && result.info === 'OK';
        var count = ok && result.poiList ? result.poiList.count : 0;
        if (ok && count > 0 && count < 800) {
            var pois = result.poiList.pois || [];
            for (var i = 0; i < pois.length; i++) { report(pois[i]); }
        } else if (ok && count >= 800) {
            app.updateStep('5');
        } else if (ok && p.pageIndex <= 1) {
            /* The city's first page has nothing: the search has no results. */
            app.reportNoResults('');
            app.updateStep('20');
        } else {
            app.updateStep('20');
        }
    }
    function areaPage(status, result) {
        if (refused(status, result)) { return; }
        var pois = result && result.info === 'OK' && result.poiList ? result.poiList.pois || [] : [];
        if (pois.length === 0) {
            app.updateStep('3');
            return;
        }
        for (var i = 0; i < pois.length; i++) {
            if (text(pois[i].cityname) === p.areaCity) { report(pois[i]); }
        }
    }
    app.countRequest('search');
    AMap.service('AMap.PlaceSearch', function () {
        var options = {pageSize: 50, pageIndex: p.pageIndex, extensions: 'all'};
        if (p.mode === 'city') {
            options.city = p.city;
            new AMap.PlaceSearch(options).search(p.keyword, cityPage);
        } else {
            new AMap.PlaceSearch(options).searchNearBy(p.keyword, new AMap.LngLat(Number(p.lng), Number(p.lat)), 6000,
                                                       areaPage);
        }
    });
}
