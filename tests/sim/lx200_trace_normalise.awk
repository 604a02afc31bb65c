# Evens out what varies from run to run in a trace of hvk_lx200_sim
# (lines: milliseconds TAB request TAB answer), so two runs of the same
# exchange give the same text (lines: request TAB answer):
#  - the clock's answers (local time, date, sidereal time) keep only their shape;
#  - the driver's polls of the position (":GR#", ":GD#") and of the go-to
#    progress (":D#") come as often as its timer fires: a run of them between
#    two other requests is written once for each different exchange in it, in
#    the order first seen;
#  - positions read while the mount moves depend on when the poll came: only
#    the position the run ends on is kept, and none from a run that an abort
#    (":Q#") cut short; where an aborted go-to stopped is kept in shape only,
#    until the next go-to the mount accepts;
#  - the number of progress bars, which falls as the go-to goes on, is written
#    as one bar and "...".
BEGIN { FS = "\t"; OFS = "\t"; n = 0; stopped = 0 }

function shape(s) { gsub(/[0-9]/, "n", s); return s }
function is_position(r) { return r == ":GR#" || r == ":GD#" }

function flush(next_request,    i, j, r, a, final, key, seen) {
  for (i = 1; i <= n; i++) {
    r = req[i]; a = ans[i]
    if (r == ":D#") gsub(/(\\x7F)+/, "\\x7F...", a)
    if (is_position(r)) {
      if (next_request == ":Q#") continue
      final = ""
      for (j = n; j >= 1; j--) if (req[j] == r) { final = ans[j]; break }
      if (a != final) continue
      if (stopped) a = shape(a)
    }
    key = r OFS a
    if (!(key in seen)) { seen[key] = 1; print r, a }
  }
  n = 0
}

{
  r = $2; a = $3
  if (r == ":GL#" || r == ":Ga#" || r == ":GC#" || r == ":GS#") a = shape(a)
  if (is_position(r) || r == ":D#") { req[++n] = r; ans[n] = a; next }
  flush(r)
  if (r == ":Q#") stopped = 1
  if (r == ":MS#" && a == "0") stopped = 0
  print r, a
}

END { flush("") }
