// An independent, slow rasteriser for checking the stand-in's: one pixel at a time,
// edge functions in double, pixel centres on integers, top-left ownership of shared
// edges, perspective-correct colour. Scenes keep coordinates on a 1/16 grid, where
// these doubles are exact.
#pragma once

#include <array>
#include <cmath>

namespace d3d8_test {

struct RefVertex {
    double x, y, rhw;
    std::array<double, 3> colour;  // r, g, b
};

class ReferenceTriangle {
public:
    ReferenceTriangle(const RefVertex& a, const RefVertex& b, const RefVertex& c) : v{a, b, c} {
        area = cross(v[0], v[1], v[2].x, v[2].y);
        if (area < 0) {  // walk the corners the other way round
            std::swap(v[1], v[2]);
            area = -area;
        }
    }

    bool degenerate() const { return area == 0; }

    // Weight of each corner at the pixel centre (x, y), or false when the pixel is out.
    bool covers(int x, int y, std::array<double, 3>& weights) const {
        if (area == 0) return false;
        for (int k = 0; k < 3; ++k) {
            const RefVertex& from = v[(k + 1) % 3];
            const RefVertex& to = v[(k + 2) % 3];
            const double e = cross(from, to, x, y);
            if (e < 0) return false;
            if (e == 0 && !ownsEdge(from, to)) return false;
            weights[k] = e / area;
        }
        return true;
    }

    std::array<double, 3> colourAt(const std::array<double, 3>& w) const {
        double q = 0;
        for (int k = 0; k < 3; ++k) q += w[k] * v[k].rhw;
        std::array<double, 3> out{};
        for (int i = 0; i < 3; ++i) {
            double n = 0;
            for (int k = 0; k < 3; ++k) n += w[k] * v[k].colour[i] * v[k].rhw;
            out[i] = n / q;
        }
        return out;
    }

private:
    // Twice the signed area of (a, b, p); positive when p lies clockwise of a->b on a
    // screen whose y axis points down.
    static double cross(const RefVertex& a, const RefVertex& b, double px, double py) {
        return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
    }
    // Pixels exactly on an edge belong to the triangle when the edge is its top edge
    // (level, interior below) or a left edge (interior to its right).
    static bool ownsEdge(const RefVertex& from, const RefVertex& to) {
        const bool level = from.y == to.y;
        if (level) return to.x > from.x;  // interior below a rightward top edge
        return to.y < from.y;             // an upward edge has the interior on its right
    }

    std::array<RefVertex, 3> v;
    double area;
};

}  // namespace d3d8_test
