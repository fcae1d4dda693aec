// Baidu's map projection, read backwards: from the service's Mercator metres
// to longitude and latitude in degrees. Six latitude bands, each with its own
// coefficients; the bands are chosen by the Mercator y, first match wins.
//
// Header only and free of Qt so that the fake map site of the tests can
// project its true positions with the very same table. Any thread.
#pragma once

#include <array>

namespace vantorel::baidu {

struct MercatorBand {
    double threshold;  // lowest Mercator y (metres) of the band
    std::array<double, 10> c;
};

// Highest band first; the last band (threshold 0) takes every y the others
// did not.
inline constexpr std::array<MercatorBand, 6> kMercatorBands{{
    {12890594.86,
     {1.410526172116255e-08, 8.98305509648872e-06, -1.9939833816331, 200.9824383106796, -187.2403703815547,
      91.6087516669843, -23.38765649603339, 2.57121317296198, -0.03801003308653, 17337981.2}},
    {8362377.87,
     {-7.435856389565537e-09, 8.983055097726239e-06, -0.78625201886289, 96.32687599759846, -1.85204757529826,
      -59.36935905485877, 47.40033549296737, -16.50741931063887, 2.28786674699375, 10260144.86}},
    {5591021,
     {-3.030883460898826e-08, 8.98305509983578e-06, 0.30071316287616, 59.74293618442277, 7.357984074871,
      -25.38371002664745, 13.45380521110908, -3.29883767235584, 0.32710905363475, 6856817.37}},
    {3481989.83,
     {-1.981981304930552e-08, 8.983055099779535e-06, 0.03278182852591, 40.31678527705744, 0.65659298677277,
      -4.44255534477492, 0.85341911805263, 0.12923347998204, -0.04625736007561, 4482777.06}},
    {1678043.12,
     {3.09191371068437e-09, 8.983055096812155e-06, 6.995724062e-05, 23.10934304144901, -0.00023663490511,
      -0.6321817810242, -0.00663494467273, 0.03430082397953, -0.00466043876332, 2555164.4}},
    {0,
     {2.890871144776878e-09, 8.983055095805407e-06, -3.068298e-08, 7.47137025468032, -3.53937994e-06,
      -0.02145144861037, -1.234426596e-05, 0.00010322952773, -3.23890364e-06, 826088.5}},
}};

// The band of a Mercator y in metres (not negative).
inline const MercatorBand& mercatorBand(double my) {
    for (const MercatorBand& band : kMercatorBands)
        if (band.threshold <= my)
            return band;
    return kMercatorBands.back();
}

// Degrees of a point given in Mercator metres, both not negative. No
// rounding.
inline void mercatorToDegrees(double mx, double my, double& lng, double& lat) {
    const MercatorBand& b = mercatorBand(my);
    lng = b.c[0] + b.c[1] * mx;
    const double t = my / b.c[9];
    lat = b.c[2] + t * (b.c[3] + t * (b.c[4] + t * (b.c[5] + t * (b.c[6] + t * (b.c[7] + t * b.c[8])))));
}

} // namespace vantorel::baidu
