# Follows the game window's own surface (the one given an xdg_surface) through its protocol log
# (WAYLAND_DEBUG=1; interface@id, interface#id from libwayland 1.23 on).
# Prints "early LINE" for each picture attached while the frame callback of the one before was
# still pending (sent before the compositor could show it), then "pictures N partial M": of the
# N pictures committed, M damaged less than their whole buffer.

function id(s) { sub(/.*[@#]/, "", s); return s }

!/^\[ *[0-9]+\.[0-9]+\] / { next }

{
    if (!match($0, /[a-z_0-9]+[@#][0-9]+\.[a-z_0-9]+\(/))
        next
    call = substr($0, RSTART, RLENGTH - 1)
    args = substr($0, RSTART + RLENGTH)
    sub(/\)[^)]*$/, "", args)
    n = split(args, a, /, /)
    dot = index(call, ".")
    object = id(substr(call, 1, dot - 1))
    request = substr(call, dot + 1)
    kind = substr(call, 1, dot - 1)
    sub(/[@#].*/, "", kind)
    sent = / -> /
}

sent && kind == "wl_shm_pool" && request == "create_buffer" { size[id(a[1])] = a[3] "x" a[4] }

sent && kind == "xdg_wm_base" && request == "get_xdg_surface" { window = id(a[2]) }

sent && kind == "wl_surface" && object == window && request == "frame" { pending[id(a[1])] = 1 }

!sent && kind == "wl_callback" && request == "done" { delete pending[object] }

sent && kind == "wl_surface" && object == window && request == "attach" && a[1] != "nil" {
    for (c in pending)
        print "early", $0
    buffer = size[id(a[1])]
    attached = 1
    damage = ""
}

sent && kind == "wl_surface" && object == window && request == "damage_buffer" {
    damage = damage ";" a[1] "," a[2] "," a[3] "," a[4]
}

sent && kind == "wl_surface" && object == window && request == "commit" && attached {
    pictures++
    split(buffer, wh, "x")
    whole = 0
    m = split(damage, rects, ";")
    for (i = 1; i <= m; i++) {
        if (rects[i] == "")
            continue
        split(rects[i], r, ",")
        if (r[1] <= 0 && r[2] <= 0 && r[1] + r[3] >= wh[1] && r[2] + r[4] >= wh[2])
            whole = 1
    }
    if (!whole)
        partial++
    attached = 0
}

END { print "pictures", pictures + 0, "partial", partial + 0 }
