"""Areas of the cross-sections of boxes by planes, for the user-plane tests.

Reads the path of a cases file on standard input (one case a line: the
plane a b c d, the box lo/hi per axis in chart values, then per axis the
scale k and origin o of the map scene = o + k * value). For each case it
maps the plane and the box to the scene, lays a large square in the plane
and clips it by the box's six half-spaces (Sutherland-Hodgman), and prints
the area of what is left (0 when nothing is).
"""
import math
import sys


def sub(p, q):
    return [p[0] - q[0], p[1] - q[1], p[2] - q[2]]


def cross(p, q):
    return [p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]]


def dot(p, q):
    return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]


def unit(p):
    length = math.sqrt(dot(p, p))
    return [v / length for v in p]


def clip(polygon, axis, bound, keep_below):
    """Keeps the part with coordinate `axis` <= bound (or >= bound)."""
    def inside(p):
        return p[axis] <= bound if keep_below else p[axis] >= bound

    out = []
    for i, current in enumerate(polygon):
        previous = polygon[i - 1]
        if inside(current):
            if not inside(previous):
                out.append(crossing(previous, current, axis, bound))
            out.append(current)
        elif inside(previous):
            out.append(crossing(previous, current, axis, bound))
    return out


def crossing(p, q, axis, bound):
    t = (bound - p[axis]) / (q[axis] - p[axis])
    return [p[i] + t * (q[i] - p[i]) for i in range(3)]


def area(case):
    a, b, c, d = case[0:4]
    lo = [case[4], case[6], case[8]]
    hi = [case[5], case[7], case[9]]
    k = case[10:13]
    o = case[13:16]
    # In the scene, value = (s - o) / k: the plane's scene coefficients.
    n = [a / k[0], b / k[1], c / k[2]]
    e = d - a * o[0] / k[0] - b * o[1] / k[1] - c * o[2] / k[2]
    box_lo = [min(o[i] + k[i] * lo[i], o[i] + k[i] * hi[i]) for i in range(3)]
    box_hi = [max(o[i] + k[i] * lo[i], o[i] + k[i] * hi[i]) for i in range(3)]
    length = math.sqrt(dot(n, n))
    if length == 0:
        return 0.0
    centre = [(box_lo[i] + box_hi[i]) / 2 for i in range(3)]
    # The box centre's foot on the plane, and two directions in the plane.
    distance = (dot(n, centre) + e) / length
    nu = unit(n)
    foot = [centre[i] - distance * nu[i] for i in range(3)]
    helper = [1.0, 0.0, 0.0] if abs(nu[0]) < 0.9 else [0.0, 1.0, 0.0]
    u = unit(cross(nu, helper))
    v = cross(nu, u)
    size = 4 * math.sqrt(sum((box_hi[i] - box_lo[i]) ** 2 for i in range(3))) + 1
    polygon = [[foot[i] + size * (su * u[i] + sv * v[i]) for i in range(3)]
               for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
    for axis in range(3):
        polygon = clip(polygon, axis, box_hi[axis], True)
        if polygon:
            polygon = clip(polygon, axis, box_lo[axis], False)
        if len(polygon) < 3:
            return 0.0
    total = [0.0, 0.0, 0.0]
    for i in range(1, len(polygon) - 1):
        t = cross(sub(polygon[i], polygon[0]), sub(polygon[i + 1], polygon[0]))
        total = [total[j] + t[j] for j in range(3)]
    return abs(dot(total, nu)) / 2


def main():
    path = sys.stdin.read().strip()
    with open(path) as cases:
        for line in cases:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            print("%.12g" % area([float(v) for v in line.split()]))


if __name__ == "__main__":
    main()
