// An independent, slow rasteriser for checking the stand-in's: one pixel at a time,
// edge functions in double, pixel centres on integers, top-left ownership of shared
// edges, perspective-correct colour and texture coordinates, the level of detail from
// central differences of the coordinates, w for a W-buffer. Scenes
// keep coordinates on a 1/16 grid, where these doubles are exact.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace d3d8_test {

struct RefVertex {
    double x, y, rhw;
    std::array<double, 3> colour;  // r, g, b
    double u = 0, v = 0;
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

    // Weights of the corners at any point of the plane (no coverage test).
    std::array<double, 3> weightsAt(double x, double y) const {
        std::array<double, 3> w{};
        for (int k = 0; k < 3; ++k) w[k] = cross(v[(k + 1) % 3], v[(k + 2) % 3], x, y) / area;
        return w;
    }

    // Texture coordinates, perspective-correct.
    std::array<double, 2> uvAt(const std::array<double, 3>& w) const {
        double q = 0, u = 0, t = 0;
        for (int k = 0; k < 3; ++k) {
            q += w[k] * v[k].rhw;
            u += w[k] * v[k].u * v[k].rhw;
            t += w[k] * v[k].v * v[k].rhw;
        }
        return {u / q, t / q};
    }

    // w = 1/rhw, rhw being linear on screen.
    double wAt(const std::array<double, 3>& w) const {
        double q = 0;
        for (int k = 0; k < 3; ++k) q += w[k] * v[k].rhw;
        return 1.0 / q;
    }

    // log2 of the larger screen step of the coordinates at (x, y) in texels of a
    // width x height level, from central differences over a small fraction of a pixel.
    double lodAt(int x, int y, double width, double height) const {
        const double h = 1.0 / 256;
        const auto l = uvAt(weightsAt(x - h, y)), r = uvAt(weightsAt(x + h, y));
        const auto t = uvAt(weightsAt(x, y - h)), b = uvAt(weightsAt(x, y + h));
        const double sx = std::hypot((r[0] - l[0]) * width, (r[1] - l[1]) * height) / (2 * h);
        const double sy = std::hypot((b[0] - t[0]) * width, (b[1] - t[1]) * height) / (2 * h);
        return std::log2(std::max(sx, sy));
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
