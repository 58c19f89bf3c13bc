// The screen-space line scheme: lines are triangles whose vertices lie on
// the line's points and carry, in the w of their position, a signed side
// offset; the vertex stage pushes them sideways by a width in pixels, so a
// line keeps its pixel width at every zoom and perspective.
//   u_pixelSize      the viewport in pixels
//   u_width          (w+, f+, w-, f-): push in pixels on the positive and
//                    the negative side, colour factor of each side
//   u_polygonOffset  added to the final clip position
// The including file declares these uniforms and u_mvpMatrix.

// To pixels: plain, half-pixel and snapped (to pixel centres' corners).
vec4 projectToScreen(vec3 p)
{
    vec4 c = u_mvpMatrix * vec4(p, 1.0);
    vec2 s = u_pixelSize * 0.5 * (c.xy / c.w + 1.0);
    return vec4(s, c.z, c.w);
}

vec4 projectToScreenHalfPixel(vec3 p)
{
    vec4 s = projectToScreen(p);
    return vec4(s.xy + 0.5, s.z, s.w);
}

vec4 projectToScreenSnapped(vec3 p)
{
    vec4 s = projectToScreen(p);
    return vec4(floor(s.xy + 0.5), s.z, s.w);
}

vec4 emitColor(vec4 colour, float offset)
{
    return colour * (offset > 0.0 ? u_width.y : u_width.w);
}

vec4 screenToClip(vec4 s)
{
    vec2 xy = (s.xy / u_pixelSize) * 2.0 - 1.0;
    return vec4(xy * s.w, s.z, s.w) + u_polygonOffset;
}

vec2 unitNormal(vec2 v)
{
    return dot(v, v) > 0.0 ? normalize(vec2(-v.y, v.x)) : vec2(0.0);
}

// One end of a separate segment: `first` is drawn, `second` is the other
// end; o1 and o2 are their side offsets.
vec4 emitSeparatedVertex(vec3 first, vec3 second, float o1, float o2)
{
    vec4 f = projectToScreenSnapped(first);
    vec4 s = projectToScreenSnapped(second);
    vec2 n = unitNormal((s.xy - f.xy) * o1 * o2);
    f.xy = f.xy + n * o1 * (o1 > 0.0 ? u_width.x : u_width.z);
    return screenToClip(f);
}

// A point of a strip between its neighbours, mitred; a turn sharper than
// 120 degrees is pushed along the difference of the normals instead.
vec4 emitStripVertex(vec3 previous, vec3 current, vec3 next, float o)
{
    vec4 p = projectToScreenSnapped(previous);
    vec4 c = projectToScreenSnapped(current);
    vec4 q = projectToScreenSnapped(next);
    vec2 na = unitNormal(c.xy - p.xy);
    vec2 nb = unitNormal(q.xy - c.xy);
    vec2 n = dot(na, na) > 0.0 ? na : nb;
    vec2 sum = dot(na, nb) < -0.5 ? na - nb : na + nb;
    if (dot(sum, sum) > 0.0) {
        vec2 d = normalize(sum);
        float along = dot(d, n);
        if (along != 0.0)
            c.xy = c.xy + d * (o * (o > 0.0 ? u_width.x : u_width.z) / along);
    }
    return screenToClip(c);
}
