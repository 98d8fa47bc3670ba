# Sourced by the tests that drive the real game: where things are on the stage, in points, and the games
# they play, shared by every display server.

key_x=(55 125 195) key_y=(135 205 275) # the keys' centres, by column and by row
button_x=340 level_y=136 exit_y=282    # the buttons' column: Level and Exit
sound_x=419 sound_y=356                # the sound toggle

# seed row column: a click on the key and the computer's answer, as the headless game shows
# them once the ring has faded (a stable picture: the press alone shows for only a second).
play_cases=(
    "5 0 0"
    "11 1 2"
    "23 2 1"
)

# expect_answer SEED ROW COL [SCALE]: the picture answered-SEED-ROWCOL[xSCALE] of that case, and
# a headless check of the transient press: it shows something before the answer comes.
expect_answer() {
    local seed=$1 row=$2 col=$3 scale=${4:-1} tag=$1-$2$3x${4:-1}
    expected "opening$seed-x$scale" --seed "$seed" --scale "$scale"
    expected "pressed$tag" --seed "$seed" --scale "$scale" --click "${key_x[col]},${key_y[row]}"
    expected "answered$tag" --seed "$seed" --scale "$scale" --press "$row,$col" --frames 30
    [ "$(differing "$work/opening$seed-x$scale.png" "$work/pressed$tag.png")" != 0 ] ||
        fail "seed $seed: the press of $row,$col shows nothing in the headless render"
    return 0
}

# framed NAME: mirtok-shot's picture NAME as a kiosk shows it, centred on a white screen of
# screen_w x screen_h points, as kiosk-NAME; sets stage_x and stage_y to where its corner lies.
framed() {
    stage_x=$(((screen_w - 460) / 2)) stage_y=$(((screen_h - 370) / 2))
    convert -size "${screen_w}x$screen_h" xc:white "$work/$1.png" -geometry "+$stage_x+$stage_y" \
        -composite "$work/kiosk-$1.png"
}
