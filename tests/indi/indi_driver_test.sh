#!/usr/bin/env bash
# The INDI driver under a real indiserver, driven by INDI's command-line
# clients: indi_setprop, indi_getprop and indi_eval.
#
#   indi_driver_test.sh DRIVER FITS_PROBE PORT CASE
#
# CASE is exposures, guiding or errors. The server listens on every address,
# so it only ever runs inside a private network namespace with nothing but
# the loopback interface; where no such namespace can be made, the test is
# skipped (exit 77) rather than run outside one.
set -euo pipefail

DRIVER=$1 PROBE=$2 PORT=$3 CASE=$4

# shellcheck source=../support/loopback_netns.sh
source "$(dirname "$0")/../support/loopback_netns.sh"
loopback_netns 150 "$@"

WORK=$(mktemp -d /tmp/hvk_indi_${CASE}.XXXXXX)
export HOME=$WORK                        # libindi keeps the driver's configuration under ~/.indi
export HVK_R4_ROOT=$WORK/data HVK_R4_CAMERA=sim
mkdir -p "$WORK/img" "$WORK/log"
DEV="HVK CCD"
SERVER=
cleanup() {
  if [ -n "$SERVER" ]; then kill "$SERVER" 2>/dev/null || true; wait "$SERVER" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- driver messages ---" >&2
  cat "$WORK"/log/*.islog 2>/dev/null | tail -30 >&2 || true
  exit 1
}
setp() { indi_setprop -p "$PORT" -t 5 "$@" >/dev/null || fail "indi_setprop $*"; }
getp() { indi_getprop -p "$PORT" -t 5 -1 "$DEV.$1"; }
# Waits up to $2 seconds for the indi_eval expression $1 to hold.
waitfor() { indi_eval -p "$PORT" -t "$2" -w "$1" >/dev/null 2>&1; }
state() { getp "$1._STATE"; }
messages() { cat "$WORK"/log/*.islog 2>/dev/null || true; }
expect_message() {
  local i
  for i in $(seq 1 20); do
    messages | grep -q -- "$1" && return 0
    sleep 0.1
  done
  fail "no driver message matching '$1'"
}

# -l logs every message the driver sends its clients.
start_server() {
  indiserver -p "$PORT" -u "$WORK/indiserver.sock" -r 0 -l "$WORK/log" "$DRIVER" >>"$WORK/server.txt" 2>&1 &
  SERVER=$!
  for _ in $(seq 1 50); do
    indi_getprop -p "$PORT" -t 1 "$DEV.CONNECTION.CONNECT" >/dev/null 2>&1 && break
    sleep 0.1
  done
}
stop_server() {
  kill "$SERVER" 2>/dev/null || true
  wait "$SERVER" 2>/dev/null || true
  SERVER=
}
start_server

connect() {
  setp "$DEV.CONNECTION.CONNECT=On"
  waitfor "\"$DEV.CONNECTION.CONNECT\"==1 && \"$DEV.CONNECTION._STATE\"==1" 10 || fail "the driver did not connect"
  # The properties of a connected camera follow the connection.
  waitfor "\"$DEV.READOUT_MODE._STATE\"<=1" 5 || fail "no readout mode after connecting"
}

local_upload() {
  setp "$DEV.UPLOAD_MODE.UPLOAD_LOCAL=On"
  setp "$DEV.UPLOAD_SETTINGS.UPLOAD_DIR=$WORK/img;UPLOAD_PREFIX=IMG_XXX"
}

# Takes one exposure of $1 seconds on the chip $2 (CCD or GUIDER) and prints
# the path of the FITS file it produced.
expose() {
  local seconds=$1 chip=${2:-CCD} before after i
  before=$(ls "$WORK/img" | wc -l)
  setp "$DEV.${chip}_EXPOSURE.${chip}_EXPOSURE_VALUE=$seconds"
  for i in $(seq 1 200); do
    after=$(ls "$WORK/img" | wc -l)
    [ "$after" -gt "$before" ] && break
    sleep 0.1
  done
  [ "$after" -gt "$before" ] || fail "no FITS file after a $seconds s $chip exposure"
  waitfor "\"$DEV.${chip}_EXPOSURE._STATE\"==1" 5 || fail "the $chip exposure did not end Ok"
  ls -t "$WORK"/img/*.fits | head -1
}

# Reads the probe's key=value lines of a FITS file into variables named fits_<key>.
probe() {
  local line
  "$PROBE" info "$1" >"$WORK/probe.txt" || fail "cfitsio cannot read $1"
  while IFS='=' read -r key value; do printf -v "fits_$key" '%s' "$value"; done <"$WORK/probe.txt"
}

case_exposures() {
  connect
  local_upload

  # The capture format clients choose from: the 16-bit monochrome samples.
  [ "$(getp CCD_CAPTURE_FORMAT.INDI_MONO)" = On ] || fail "no monochrome capture format"

  # A full frame: 752 × 580, 16 bits, EXPTIME 1, with stars.
  probe "$(expose 1)"
  [ "$fits_width" = 752 ] && [ "$fits_height" = 580 ] || fail "full frame is ${fits_width} x ${fits_height}"
  [ "$fits_bitpix" = 16 ] || fail "full frame has BITPIX $fits_bitpix"
  [ "$fits_exptime" = 1 ] || fail "EXPTIME is $fits_exptime"
  [ "$fits_stars" -ge 10 ] || fail "only $fits_stars stars in the full frame"

  # 2 × 2 binning is the binned readout: 376 × 290.
  setp "$DEV.CCD_BINNING.HOR_BIN=2;VER_BIN=2"
  waitfor "\"$DEV.READOUT_MODE.BINNED\"==1" 5 || fail "binning 2 did not choose the binned mode"
  probe "$(expose 0.5)"
  [ "$fits_width" = 376 ] && [ "$fits_height" = 290 ] || fail "binned frame is ${fits_width} x ${fits_height}"
  [ "$fits_exptime" = 0.5 ] || fail "binned EXPTIME is $fits_exptime"
  [ "$fits_stars" -ge 10 ] || fail "only $fits_stars stars in the binned frame"

  # The guide head: the guider camera's 500 × 290.
  local guider binned dx dy
  guider=$(expose 0.5 GUIDER)
  probe "$guider"
  [ "$fits_width" = 500 ] && [ "$fits_height" = 290 ] || fail "guider frame is ${fits_width} x ${fits_height}"

  # Guider binning 2 × 2: the same sky, each 2 × 2 block of the full frame one pixel.
  setp "$DEV.GUIDER_BINNING.HOR_BIN=2;VER_BIN=2"
  binned=$(expose 0.5 GUIDER)
  probe "$binned"
  [ "$fits_width" = 250 ] && [ "$fits_height" = 145 ] || fail "binned guider frame is ${fits_width} x ${fits_height}"
  read -r dx dy < <("$PROBE" shift "$guider" "$binned") || fail "cannot compare the guider frames"
  awk -v dx="$dx" -v dy="$dy" 'BEGIN {exit !(dx * dx + dy * dy <= 1)}' ||
    fail "the binned guider frame is not the full one's sky: shifted $dx $dy"
  setp "$DEV.GUIDER_BINNING.HOR_BIN=1;VER_BIN=1"

  # Abort during the wait of a long exposure: no frame, and the chip is free again.
  local n
  n=$(ls "$WORK/img" | wc -l)
  setp "$DEV.CCD_EXPOSURE.CCD_EXPOSURE_VALUE=20"
  waitfor "\"$DEV.CCD_EXPOSURE._STATE\"==2" 5 || fail "the long exposure did not start"
  sleep 0.5
  setp "$DEV.CCD_ABORT_EXPOSURE.ABORT=On"
  waitfor "\"$DEV.CCD_EXPOSURE._STATE\"==0" 3 || fail "the abort did not end the exposure"

  # Abort during the readout: a 0.2 s full frame spends most of its time reading.
  setp "$DEV.CCD_BINNING.HOR_BIN=1;VER_BIN=1"
  setp "$DEV.READOUT_MODE.HIGHRES_FAST=On"
  setp "$DEV.CCD_EXPOSURE.CCD_EXPOSURE_VALUE=0.2"
  sleep 0.4
  setp "$DEV.CCD_ABORT_EXPOSURE.ABORT=On"
  waitfor "\"$DEV.CCD_EXPOSURE._STATE\"==0" 3 || fail "the abort during the readout did not end the exposure"
  sleep 1
  [ "$(ls "$WORK/img" | wc -l)" = "$n" ] || fail "an aborted exposure still produced a file"

  # A normal exposure after both aborts, in the fast mode (odd rows interpolated).
  probe "$(expose 0.3)"
  [ "$fits_width" = 752 ] && [ "$fits_height" = 580 ] || fail "frame after abort is ${fits_width} x ${fits_height}"
  [ "$fits_readmode" = "High resolution, fast" ] || fail "READMODE is '$fits_readmode'"
  [ "$fits_stars" -ge 10 ] || fail "only $fits_stars stars after the aborts"
}

# Sends a guide pulse and prints how long (ms) its property stayed Busy.
pulse() {
  local prop=$1 element=$2 ms=$3 log=$WORK/pulse_$2.txt busy idle
  (stdbuf -oL -eL indi_eval -p "$PORT" -t $((ms / 1000 + 4)) -o -w "\"$DEV.$prop._STATE\"==3" 2>&1 |
    while IFS= read -r line; do echo "$EPOCHREALTIME $line"; done) >"$log" &
  sleep 0.4
  setp "$DEV.$prop.$element=$ms"
  waitfor "\"$DEV.$prop._STATE\"==2" 3 || true
  waitfor "\"$DEV.$prop._STATE\"==0" $((ms / 1000 + 3)) || fail "the $element pulse did not end Idle"
  sleep 0.2
  # The watcher ends at its own time-out; its file is its own.
  busy=$(grep -a '_STATE=2' "$log" | head -1 | cut -d' ' -f1)
  idle=$(awk -v b="$busy" '/_STATE=0/ && $1 > b {print $1; exit}' "$log")
  [ -n "$busy" ] && [ -n "$idle" ] || fail "the $element pulse was not seen Busy then Idle: $(cat "$log")"
  awk -v a="$busy" -v b="$idle" 'BEGIN {printf "%d\n", (b - a) * 1000}'
}

case_guiding() {
  connect
  local_upload
  setp "$DEV.CCD_BINNING.HOR_BIN=2;VER_BIN=2"
  local before after took dx dy
  before=$(expose 0.3)
  # Direction, pulse length, and the axis and sign the stars must move on the
  # binned frame: the simulated mount moves the sky 3 pixels a second at the
  # guide rate, west to the left and north downwards on the sensor, and the
  # declination axis loses up to 2 pixels to backlash when it reverses.
  while read -r prop element ms axis sign; do
    took=$(pulse "$prop" "$element" "$ms")
    awk -v t="$took" -v m="$ms" 'BEGIN {exit !(t >= 0.85 * m && t <= 1.15 * m)}' ||
      fail "$element pulse of $ms ms was Busy for $took ms"
    after=$(expose 0.3)
    read -r dx dy < <("$PROBE" shift "$before" "$after")
    echo "$element $ms ms: Busy $took ms, stars moved $dx $dy (binned pixels)"
    awk -v dx="$dx" -v dy="$dy" -v axis="$axis" -v sign="$sign" 'BEGIN {
      along = axis == "x" ? dx : dy; across = axis == "x" ? dy : dx
      exit !(along * sign >= 0.6 && (across < 0 ? -across : across) <= 0.4) }' ||
      fail "after the $element pulse the stars moved $dx $dy"
    before=$after
  done <<'TABLE'
TELESCOPE_TIMED_GUIDE_WE TIMED_GUIDE_W 800 x -1
TELESCOPE_TIMED_GUIDE_WE TIMED_GUIDE_E 1000 x 1
TELESCOPE_TIMED_GUIDE_NS TIMED_GUIDE_N 1500 y 1
TELESCOPE_TIMED_GUIDE_NS TIMED_GUIDE_S 1800 y -1
TABLE

  # A pulse while an exposure waits: the wait does not hold the camera, so the
  # pulse keeps its length and the exposure still ends with its frame.
  local n
  n=$(ls "$WORK/img" | wc -l)
  setp "$DEV.CCD_EXPOSURE.CCD_EXPOSURE_VALUE=3"
  took=$(pulse TELESCOPE_TIMED_GUIDE_WE TIMED_GUIDE_E 600)
  [ "$(state CCD_EXPOSURE)" = Busy ] || fail "the exposure was not under way during the pulse"
  awk -v t="$took" 'BEGIN {exit !(t >= 510 && t <= 690)}' || fail "a 600 ms pulse during an exposure took $took ms"
  waitfor "\"$DEV.CCD_EXPOSURE._STATE\"==1" 8 || fail "the exposure with a pulse in it did not end Ok"
  [ "$(ls "$WORK/img" | wc -l)" -gt "$n" ] || fail "no frame from the exposure with a pulse in it"

  # The filter wheel is the driver's own.
  [ "$(getp ACTIVE_DEVICES.ACTIVE_FILTER)" = "$DEV" ] || fail "the active filter wheel is '$(getp ACTIVE_DEVICES.ACTIVE_FILTER)'"

  # The guide head's pixel size is its own setting, not the main sensor's,
  # and the driver's config keeps it.
  setp "$DEV.GUIDER_PIXEL_SIZE.PIXEL_SIZE_X=8.6;PIXEL_SIZE_Y=8.3"
  waitfor "\"$DEV.GUIDER_PIXEL_SIZE._STATE\"==1" 5 || fail "the guider pixel size was not taken"
  local sizes
  sizes="$(getp GUIDER_INFO.CCD_PIXEL_SIZE_X) $(getp GUIDER_INFO.CCD_PIXEL_SIZE_Y) $(getp CCD_INFO.CCD_PIXEL_SIZE_X)"
  echo "$sizes" | awk '{exit !(($1 - 8.6) ^ 2 < 1e-6 && ($2 - 8.3) ^ 2 < 1e-6 && ($3 - 11.6) ^ 2 < 1e-6)}' ||
    fail "guider pixel size x, y and main pixel size x are $sizes"
  setp "$DEV.CONFIG_PROCESS.CONFIG_SAVE=On"
  waitfor "\"$DEV.CONFIG_PROCESS._STATE\"==1" 5 || fail "the config was not saved"
  grep -A6 'GUIDER_PIXEL_SIZE' "$HOME/.indi/${DEV}_config.xml" | grep -q '8\.3' ||
    fail "the config does not keep the guide head's pixel size"

  # The filter wheel: position 3 by name, and the next frame says so.
  [ "$(getp FILTER_NAME.FILTER_SLOT_NAME_3)" = "Filter 3" ] || fail "filter 3 is not named 'Filter 3'"
  setp "$DEV.FILTER_SLOT.FILTER_SLOT_VALUE=3"
  waitfor "\"$DEV.FILTER_SLOT.FILTER_SLOT_VALUE\"==3 && \"$DEV.FILTER_SLOT._STATE\"==1" 5 ||
    fail "the filter wheel did not reach position 3"
  probe "$(expose 0.2)"
  [ "$fits_filter" = "Filter 3" ] || fail "FILTER is '$fits_filter' after moving to filter 3"

  # Another filter wheel chosen and saved is still the choice at the next start.
  setp "$DEV.ACTIVE_DEVICES.ACTIVE_FILTER=Other Wheel"
  setp "$DEV.CONFIG_PROCESS.CONFIG_SAVE=On"
  waitfor "\"$DEV.CONFIG_PROCESS._STATE\"==1" 5 || fail "the config was not saved"
  stop_server
  start_server
  [ "$(getp ACTIVE_DEVICES.ACTIVE_FILTER)" = "Other Wheel" ] ||
    fail "the saved filter wheel became '$(getp ACTIVE_DEVICES.ACTIVE_FILTER)'"
}

case_errors() {
  connect
  local_upload

  # Exposures out of range.
  for seconds in 0 -1 40000; do
    setp "$DEV.CCD_EXPOSURE.CCD_EXPOSURE_VALUE=$seconds"
    waitfor "\"$DEV.CCD_EXPOSURE._STATE\"==3" 3 || fail "an exposure of $seconds s was not refused"
  done
  expect_message "out of bounds"

  # Binning other than 1 or 2.
  setp "$DEV.CCD_BINNING.HOR_BIN=3;VER_BIN=3"
  waitfor "\"$DEV.CCD_BINNING._STATE\"==3" 3 || fail "binning 3 was not refused"
  [ "$(getp CCD_BINNING.HOR_BIN)" = 1 ] || fail "binning changed to $(getp CCD_BINNING.HOR_BIN)"
  # The guide head bins square blocks only.
  setp "$DEV.GUIDER_BINNING.HOR_BIN=2;VER_BIN=3"
  waitfor "\"$DEV.GUIDER_BINNING._STATE\"==3" 3 || fail "guider binning 2 x 3 was not refused"
  [ "$(getp GUIDER_BINNING.VER_BIN)" = 1 ] || fail "guider binning changed to $(getp GUIDER_BINNING.VER_BIN)"

  # Guide pulses of no length or a negative one.
  setp "$DEV.TELESCOPE_TIMED_GUIDE_NS.TIMED_GUIDE_N=0;TIMED_GUIDE_S=0"
  waitfor "\"$DEV.TELESCOPE_TIMED_GUIDE_NS._STATE\"==3" 3 || fail "a pulse of 0 ms was not refused"
  expect_message "needs a length of 1 ms or more"
  setp "$DEV.TELESCOPE_TIMED_GUIDE_WE.TIMED_GUIDE_W=-200"
  waitfor "\"$DEV.TELESCOPE_TIMED_GUIDE_WE._STATE\"==3" 3 || fail "a pulse of -200 ms was not refused"
  expect_message "out of range\|not possible"

  # The driver still works after all of that.
  setp "$DEV.CCD_BINNING.HOR_BIN=2;VER_BIN=2"
  probe "$(expose 0.2)"
  [ "$fits_width" = 376 ] || fail "no binned frame after the refused requests"

  # A disconnect during an exposure: the exposure ends in Alert, with a message.
  setp "$DEV.CCD_EXPOSURE.CCD_EXPOSURE_VALUE=30"
  waitfor "\"$DEV.CCD_EXPOSURE._STATE\"==2" 5 || fail "the exposure did not start"
  setp "$DEV.CONNECTION.DISCONNECT=On"
  waitfor "\"$DEV.CONNECTION.DISCONNECT\"==1" 5 || fail "the driver did not disconnect"
  expect_message "abandoned: the camera is being disconnected"

  # A USB camera that is not there: a clear message, and the driver serves on.
  setp "$DEV.CAMERA_INTERFACE.CHOICE=usb:1234:5678"
  setp "$DEV.CONNECTION.CONNECT=On"
  waitfor "\"$DEV.CONNECTION._STATE\"==3" 10 || fail "connecting to an absent USB camera did not fail"
  expect_message "Cannot connect to the camera: no camera interface found"
  setp "$DEV.CAMERA_INTERFACE.CHOICE=sim"
  connect
  setp "$DEV.CCD_BINNING.HOR_BIN=2;VER_BIN=2"
  probe "$(expose 0.2)"
  [ "$fits_width" = 376 ] && [ "$fits_stars" -ge 10 ] || fail "no good frame after reconnecting"
}

"case_$CASE"
echo "PASS: $CASE"
