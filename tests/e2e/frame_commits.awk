# Follows a Wayland client's sub-surfaces (the frame libdecor draws) through its protocol log
# (WAYLAND_DEBUG=1; objects named interface@id, interface#id from libwayland 1.23 on), as the
# compositor applies them: a synchronized sub-surface's commit is held until its parent's next
# commit.
# Prints "shown SURFACE SCALE" for each sub-surface showing a picture after the log, at that
# buffer scale; and "undamaged SURFACE WxH DAMAGE" where a parent's commit showed a
# sub-surface's picture of a new size without damage over all of it, of which a compositor
# repaints only the damage: the rest stays stale, or empty.

function reset_pending(s) {
    delete pend_attached[s]
    delete pend_buffer[s]
    delete pend_scale[s]
    pend_damage[s] = ""
}

# covers(DAMAGE, SIZE, SCALE): one of the damage's rectangles (buffer pixels; "s" before a
# rectangle in surface points) spans a buffer of SIZE (WxH).
function covers(damage, size, scale, rects, n, i, r, x, f, wh) {
    split(size, wh, "x")
    n = split(damage, rects, ";")
    for (i = 1; i <= n; i++) {
        if (rects[i] == "")
            continue
        f = 1
        r = rects[i]
        if (substr(r, 1, 1) == "s") {
            f = scale
            r = substr(r, 2)
        }
        split(r, x, ",")
        if (x[1] * f <= 0 && x[2] * f <= 0 && (x[1] + x[3]) * f >= wh[1] + 0 &&
            (x[2] + x[4]) * f >= wh[2] + 0)
            return 1
    }
    return 0
}

# apply(S): what the surface's commits held shows.
function apply(s, scale) {
    if (!(s in parent)) {
        delete cache_attached[s]
        delete cache_buffer[s]
        delete cache_scale[s]
        cache_damage[s] = ""
        return
    }
    if (s in cache_scale)
        scale_now[s] = cache_scale[s]
    scale = (s in scale_now) ? scale_now[s] : 1
    if (s in cache_attached) {
        if ((s in shown) && cache_buffer[s] != "none" && cache_buffer[s] != shown[s] &&
            !covers(cache_damage[s], cache_buffer[s], scale))
            print "undamaged", s, cache_buffer[s], (cache_damage[s] == "" ? "none" : substr(cache_damage[s], 2))
        shown[s] = cache_buffer[s]
    }
    delete cache_attached[s]
    delete cache_buffer[s]
    delete cache_scale[s]
    cache_damage[s] = ""
}

!/^\[ *[0-9]+\.[0-9]+\] / || !/ -> / { next }

# An object is wl_surface@3 in libwayland 1.21's log and wl_surface#3 in 1.23's.
{
    if (!match($0, /[a-z_0-9]+[@#][0-9]+\.[a-z_0-9]+\(/))
        next
    call = substr($0, RSTART, RLENGTH - 1)
    args = substr($0, RSTART + RLENGTH)
    sub(/\)[^)]*$/, "", args)
    n = split(args, a, /, /)
    dot = index(call, ".")
    object = substr(call, 1, dot - 1)
    request = substr(call, dot + 1)
    kind = object
    sub(/[@#].*/, "", kind)
}

kind == "wl_shm_pool" && request == "create_buffer" {
    sub(/.*[@#]/, "", a[1])
    size[a[1]] = a[3] "x" a[4]
    next
}

kind == "wl_subcompositor" && request == "get_subsurface" {
    sub(/.*[@#]/, "", a[1])
    sub(/.*[@#]/, "", a[2])
    sub(/.*[@#]/, "", a[3])
    surface_of[a[1]] = a[2]
    parent[a[2]] = a[3]
    next
}

kind == "wl_subsurface" && request == "set_desync" {
    sub(/.*[@#]/, "", object)
    desync[surface_of[object]] = 1
    next
}

kind == "wl_subsurface" && request == "set_sync" {
    sub(/.*[@#]/, "", object)
    delete desync[surface_of[object]]
    next
}

kind != "wl_surface" { next }

{ s = object; sub(/.*[@#]/, "", s) }

request == "attach" {
    pend_attached[s] = 1
    if (a[1] == "nil") {
        pend_buffer[s] = "none"
    } else {
        sub(/.*[@#]/, "", a[1])
        pend_buffer[s] = (a[1] in size) ? size[a[1]] : "unknown"
    }
}

request == "set_buffer_scale" { pend_scale[s] = a[1] }

request == "damage_buffer" { pend_damage[s] = pend_damage[s] ";" a[1] "," a[2] "," a[3] "," a[4] }

request == "damage" { pend_damage[s] = pend_damage[s] ";s" a[1] "," a[2] "," a[3] "," a[4] }

request == "commit" {
    # Into the held state; a desynchronized one shows its own at once.
    if (s in pend_attached) {
        cache_attached[s] = 1
        cache_buffer[s] = pend_buffer[s]
    }
    if (s in pend_scale)
        cache_scale[s] = pend_scale[s]
    cache_damage[s] = cache_damage[s] pend_damage[s]
    reset_pending(s)
    if (!(s in parent) || (s in desync))
        apply(s)
    for (child in parent)
        if (parent[child] == s)
            apply(child)
}

END {
    for (child in parent)
        if ((child in shown) && shown[child] != "none")
            print "shown", child, (child in scale_now) ? scale_now[child] : 1
}
