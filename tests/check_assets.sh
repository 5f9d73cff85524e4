#!/usr/bin/env bash
# Checks the generated picture and sound files in VARNIX_ASSET_DIR: every
# picture the game loads is a Windows bitmap, every sound a RIFF wave file,
# and the bloop that paces the die and the part counters stays short.
set -u

dir="${VARNIX_ASSET_DIR:-}"
if [[ -z "$dir" || ! -d "$dir" ]]; then
    echo "check_assets: VARNIX_ASSET_DIR is not set or is not a folder: '${dir}'" >&2
    exit 1
fi

pictures=(
    Sun23.bmp Water23.bmp CO223.bmp Mineral23.bmp Mineral48.bmp
    dice_sun64.bmp dice_rain64.bmp dice_wind64.bmp dice_sunrain64.bmp
    dice_sunglow64.bmp dice_rainglow64.bmp dice_windglow64.bmp dice_sunrainglow64.bmp
    leaf49.bmp stem49.bmp root49.bmp trunk49.bmp fruit49.bmp
    leafglow49.bmp stemglow49.bmp rootglow49.bmp trunkglow49.bmp fruitglow49.bmp
    leafgreen49.bmp stemgreen49.bmp rootgreen49.bmp trunkgreen49.bmp fruitgreen49.bmp
)
sounds=(
    bloop.wav buy.wav buyfruit.wav unbuy.wav cantbuy.wav lay1.wav lay2.wav
    fruitlay.wav sun.wav rain.wav wind.wav sunrain.wav click.wav
)

failures=0
fail() {
    echo "check_assets: $*" >&2
    failures=$((failures + 1))
}

# bytes FILE OFFSET COUNT: the bytes as plain text (no NULs expected).
bytes() {
    od -An -c -j "$2" -N "$3" -- "$1" | tr -d ' \n'
}

# u32 FILE OFFSET / u16 FILE OFFSET: little-endian unsigned integers.
u32() {
    od -An -tu4 --endian=little -j "$2" -N 4 -- "$1" | tr -d ' \n'
}
u16() {
    od -An -tu2 --endian=little -j "$2" -N 2 -- "$1" | tr -d ' \n'
}

if [[ ${#pictures[@]} -ne 28 || ${#sounds[@]} -ne 13 ]]; then
    fail "the lists of expected files are wrong"
fi

for name in "${pictures[@]}"; do
    file="$dir/$name"
    if [[ ! -f "$file" ]]; then
        fail "missing picture $name"
    elif [[ "$(bytes "$file" 0 2)" != "BM" ]]; then
        fail "$name is not a Windows bitmap (does not start with BM)"
    fi
done

for name in "${sounds[@]}"; do
    file="$dir/$name"
    if [[ ! -f "$file" ]]; then
        fail "missing sound $name"
    elif [[ "$(bytes "$file" 0 4)" != "RIFF" ]]; then
        fail "$name does not start with RIFF"
    elif [[ "$(bytes "$file" 8 4)" != "WAVE" ]]; then
        fail "$name is not a WAVE file"
    fi
done

# The bloop plays at every die frame and every counted part, synchronously:
# it must last well under a tenth of a second. Walk the chunks for the sample
# rate (fmt) and the size of the samples (data); the samples are 16-bit mono.
bloop="$dir/bloop.wav"
if [[ -f "$bloop" ]]; then
    size=$(stat -c %s -- "$bloop")
    offset=12
    rate=""
    channels=""
    bits=""
    data=""
    while (( offset + 8 <= size )); do
        id=$(bytes "$bloop" "$offset" 4)
        length=$(u32 "$bloop" $((offset + 4)))
        if [[ -z "$length" ]]; then
            break
        fi
        case "$id" in
            fmt)  # the chunk "fmt ": bytes() drops its trailing blank
                channels=$(u16 "$bloop" $((offset + 10)))
                rate=$(u32 "$bloop" $((offset + 12)))
                bits=$(u16 "$bloop" $((offset + 22)))
                ;;
            data)
                data=$length
                ;;
        esac
        offset=$((offset + 8 + length + (length % 2)))
    done
    if [[ -z "$rate" || -z "$data" || "$rate" -eq 0 ]]; then
        fail "bloop.wav has no readable format or data chunk"
    elif [[ "$channels" != 1 || "$bits" != 16 ]]; then
        fail "bloop.wav is not 16-bit mono (channels $channels, bits $bits)"
    else
        # duration in ms = data bytes / 2 / rate * 1000
        ms=$((data * 1000 / (2 * rate)))
        if (( data * 1000 >= 100 * 2 * rate )); then
            fail "bloop.wav lasts ${ms} ms; it must be shorter than 100 ms"
        fi
    fi
fi

if (( failures > 0 )); then
    echo "check_assets: $failures problem(s) in $dir" >&2
    exit 1
fi
echo "check_assets: 28 pictures and 13 sounds in $dir look right"
exit 0
