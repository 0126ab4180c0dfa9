#!/usr/bin/env bash
# Makes the inputs of the imaging benchmark in FOLDER with ImageMagick: a photo-like and a
# drawing-like JPEG at 4000 x 2650 and at 720 x 477. The photo is smooth fractal colour with fine
# grain; the drawing flat shapes with black outlines on white, as a scanned or drawn picture.
#   imaging_inputs.sh MAGICK FOLDER
set -euo pipefail
magick="$1"
folder="$2"
mkdir -p "$folder"
for size in 4000x2650 720x477; do
    w=${size%x*}
    h=${size#*x}
    "$magick" -size "$((w / 8))x$((h / 8))" -seed 7 plasma:fractal -blur 0x3 \
        -resize "${size}!" -attenuate 0.4 +noise Gaussian -quality 90 "$folder/photo-$size.jpg"
    s=$((w / 100)) # the outlines' width
    "$magick" -size "$size" xc:white -stroke black -strokewidth "$s" \
        -fill '#e04040' -draw "circle $((w / 4)),$((h / 3)) $((w / 4 + w / 8)),$((h / 3))" \
        -fill '#3070d0' -draw "rectangle $((w / 2)),$((h / 6)) $((w * 9 / 10)),$((h / 2))" \
        -fill '#f0c020' -draw "polygon $((w / 10)),$((h * 9 / 10)) $((w / 2)),$((h / 2)) $((w * 7 / 10)),$((h * 9 / 10))" \
        -fill '#40a060' -draw "ellipse $((w * 3 / 4)),$((h * 3 / 4)) $((w / 8)),$((h / 8)) 0,360" \
        -fill '#f0a0c0' -draw "roundrectangle $((w / 3)),$((h / 20)) $((w / 2)),$((h / 4)) $s,$s" \
        -quality 90 "$folder/drawing-$size.jpg"
done
