// Tool-bar pictures: 16 × 16 pixel art, one colour letter per pixel.
// Letters as in platform::icon_color(): k black, w white, g grey, l light grey,
// r red, G green, b blue, c cyan, y yellow, o orange, m magenta, n navy;
// '.' lets the light grey tool bar show through.
#include "ui/commands.h"

namespace {

// Save image in raw format: navy floppy disk, white label with text lines.
static const char* const kRawSave[16] = {
    "kkkkkkkkkkkkkkk.",
    "knnkwwwwwwwwknkk",
    "knnkwggggggwknnk",
    "knnkwwwwwwwwknnk",
    "knnkwggggggwknnk",
    "knnkwwwwwwwwknnk",
    "knnkwggggwwwknnk",
    "knnkkkkkkkkkknnk",
    "knnnnnnnnnnnnnnk",
    "knnnnnnnnnnnnnnk",
    "knnnkkkkkkkknnnk",
    "knnnklllkklknnnk",
    "knnnklllkklknnnk",
    "knnnklllkklknnnk",
    "knnnkllllllknnnk",
    "kkkkkkkkkkkkkkkk",
};

// Quick save as FITS: blue floppy disk with a red "F" on the label.
static const char* const kFitsSave[16] = {
    "kkkkkkkkkkkkkkk.",
    "kbbkwrrrrrrwkbkk",
    "kbbkwrrwwwwwkbbk",
    "kbbkwrrrrrwwkbbk",
    "kbbkwrrwwwwwkbbk",
    "kbbkwrrwwwwwkbbk",
    "kbbkwrrwwwwwkbbk",
    "kbbkkkkkkkkkkbbk",
    "kbbbbbbbbbbbbbbk",
    "kbbbbbbbbbbbbbbk",
    "kbbbkkkkkkkkbbbk",
    "kbbbklllkklkbbbk",
    "kbbbklllkklkbbbk",
    "kbbbklllkklkbbbk",
    "kbbbkllllllkbbbk",
    "kkkkkkkkkkkkkkkk",
};

// Open image: open yellow folder with its front flap folded down.
static const char* const kOpen[16] = {
    "................",
    "................",
    ".kkkkk..........",
    "koooookkkkkkkk..",
    "kooooooooooook..",
    "kooooooooooook..",
    "kooooooooooook..",
    "koookkkkkkkkkkkk",
    "kookyyyyyyyyyyk.",
    "kookyyyyyyyyyyk.",
    "kokyyyyyyyyyyk..",
    "kokyyyyyyyyyyk..",
    "kkyyyyyyyyyyyk..",
    "kkyyyyyyyyyykk..",
    "kkkkkkkkkkkkkk..",
    "................",
};

// Main camera: grey camera body with a large dark lens and red shutter button.
static const char* const kCamera[16] = {
    "................",
    "................",
    "................",
    "...kkkkkk...kk..",
    "...kggggk...rr..",
    "kkkkkkkkkkkkkkkk",
    "kgggggkkkkkggggk",
    "kggggkccnnkkgggk",
    "kggggkcwnnnkgggk",
    "kgggkknnnnnkkggk",
    "kgggkknnnnnkkggk",
    "kggggknnnnnkgggk",
    "kggggkknnnkkgggk",
    "kgggggkkkkkggggk",
    "kkkkkkkkkkkkkkkk",
    "................",
};

// Auto-guider camera: small camera with a red crosshair reticle above it.
static const char* const kGuider[16] = {
    "...........r....",
    "..........rrr...",
    "........rr.r.rr.",
    "........r..r..r.",
    ".......r.......r",
    "......rrrr.r.rrr",
    ".kkkk..r.......r",
    ".kggk...r..r..r.",
    "kkkkkkkkrrkr.rr.",
    "kgggkkkgggrrr...",
    "kggkcnkkggkr....",
    "kggknnnkggk.....",
    "kggknnnkggk.....",
    "kggkknkkggk.....",
    "kgggkkkgggk.....",
    "kkkkkkkkkkk.....",
};

// Maximum stretch on all images: four rising bars from black to bright yellow.
static const char* const kStretchAll[16] = {
    "............kyyk",
    "............kyyk",
    "............kyyk",
    "........kkkkkyyk",
    "........kwwkkyyk",
    "........kwwkkyyk",
    "........kwwkkyyk",
    "........kwwkkyyk",
    "....kkkkkwwkkyyk",
    "....kggkkwwkkyyk",
    "....kggkkwwkkyyk",
    "....kggkkwwkkyyk",
    "kkkkkggkkwwkkyyk",
    "kkkkkggkkwwkkyyk",
    "kkkkkggkkwwkkyyk",
    "kkkkkkkkkkkkkkkk",
};

// Maximum stretch on focus images: rising bars with a small red focus square.
static const char* const kStretchFocus[16] = {
    "rrrrrrr.....kyyk",
    "r.....r.....kyyk",
    "r..g..r.....kyyk",
    "r.gkg.r.....kyyk",
    "r..g..r.....kyyk",
    "r.....r.....kyyk",
    "rrrrrrr..kkkkyyk",
    ".........kwkkyyk",
    ".........kwkkyyk",
    ".........kwkkyyk",
    ".........kwkkyyk",
    "......kkkkwkkyyk",
    "......kkkkwkkyyk",
    "......kkkkwkkyyk",
    "......kkkkwkkyyk",
    "......kkkkkkkkkk",
};

// Program defaults: grey gear wheel.
static const char* const kSettings[16] = {
    ".......kk.......",
    ".......kk.......",
    "..kkk..kk..kkk..",
    "..kggkkggkkggk..",
    "..kggggggggggk..",
    "...kgggkkgggk...",
    "...kggk..kggk...",
    "kkkggk....kggkkk",
    "kkkggk....kggkkk",
    "...kggk..kggk...",
    "...kgggkkgggk...",
    "..kggggggggggk..",
    "..kggkkggkkggk..",
    "..kkk..kk..kkk..",
    ".......kk.......",
    ".......kk.......",
};

// Photometry: yellow star inside a green aperture and red sky annulus.
static const char* const kPhotometry[16] = {
    ".......rr.......",
    "....rrr..rrr....",
    "...r..rrrr..r...",
    "..r.rr....rr.r..",
    ".r.r...GG...r.r.",
    ".r.r.GG..GG.r.r.",
    ".rr..G.yy.G..rr.",
    "r.r.G.ywwy.G.r.r",
    "r.r.G.ywwy.G.r.r",
    ".rr..G.yy.G..rr.",
    ".r.r.GG..GG.r.r.",
    ".r.r...GG...r.r.",
    "..r.rr....rr.r..",
    "...r..rrrr..r...",
    "....rrr..rrr....",
    ".......rr.......",
};

// Normal contrast: straight blue line on black axes.
static const char* const kLinear[16] = {
    ".k..............",
    ".k............b.",
    ".k...........b..",
    ".k..........b...",
    ".k.........b....",
    ".k........b.....",
    ".k.......b......",
    ".k......b.......",
    ".k.....b........",
    ".k....b.........",
    ".k...b..........",
    ".k..b...........",
    ".k.b............",
    ".kb.............",
    ".kkkkkkkkkkkkkkk",
    "................",
};

// Non-linear stretch: red S-curve on black axes.
static const char* const kNonLinear[16] = {
    ".k..............",
    ".k...........rr.",
    ".k.........rr...",
    ".k........r.....",
    ".k........r.....",
    ".k.......r......",
    ".k.......r......",
    ".k......r.......",
    ".k......r.......",
    ".k.....r........",
    ".k.....r........",
    ".k....r.........",
    ".k..rr..........",
    ".krr............",
    ".kkkkkkkkkkkkkkk",
    "................",
};

// Power-law stretch: green power curve rising steeply then flattening.
static const char* const kPower[16] = {
    ".k..............",
    ".k...........GG.",
    ".k.........GG...",
    ".k.......GG.....",
    ".k.....GG.......",
    ".k....G.........",
    ".k...G..........",
    ".k..G...........",
    ".k.G............",
    ".k.G............",
    ".k.G............",
    ".kG.............",
    ".kG.............",
    ".kG.............",
    ".kkkkkkkkkkkkkkk",
    "................",
};

// Remove background: yellow star above a black sky band.
static const char* const kBackground[16] = {
    ".......k........",
    ".......k........",
    "......kyk.......",
    "..kkkkyyykkkk...",
    "...kkyyyyykk....",
    ".....kyyyk......",
    ".....kyyyk......",
    ".....kkkkk......",
    ".....k...k......",
    "....k.....k.....",
    "................",
    "kkkkkkkkkkkkkkkk",
    "kkkkkkkkkgkkkkkk",
    "kkkgkkkkkkkkkkkk",
    "kkkkkkkkkkkkgkkk",
    "kkkkkkkkkkkkkkkk",
};

// Unsharp mask: crisp orange planet with a navy ring.
static const char* const kUnsharp[16] = {
    "................",
    "................",
    "................",
    ".......kk.......",
    ".....kkookkgggg.",
    "....kwyooook..gn",
    "....kyyooook..nn",
    "..gkooooooooknn.",
    ".ggkoooooooonn..",
    "gg..kooooonn....",
    "nn..koonnnok....",
    ".nnnnnnnokk.....",
    ".......kk.......",
    "................",
    "................",
    "................",
};

// Median filter: 3x3 grid of grey dots around a highlighted centre cell.
static const char* const kMedian[16] = {
    "kkkkkkkkkkkkkkkk",
    "kwwwwgwwwwgwwwwk",
    "kwggwgwggwgwggwk",
    "kwggwgwggwgwggwk",
    "kwwwwgwwwwgwwwwk",
    "kggggggggggggggk",
    "kwwwwgrrrrgwwwwk",
    "kwggwgrkkrgwggwk",
    "kwggwgrkkrgwggwk",
    "kwwwwgrrrrgwwwwk",
    "kggggggggggggggk",
    "kwwwwgwwwwgwwwwk",
    "kwggwgwggwgwggwk",
    "kwggwgwggwgwggwk",
    "kwwwwgwwwwgwwwwk",
    "kkkkkkkkkkkkkkkk",
};

// Subtract image: red minus sign over a black dark frame with hot pixels.
static const char* const kSubtract[16] = {
    "................",
    "...kkkkkkkkkk...",
    "...krrrrrrrrk...",
    "...krrrrrrrrk...",
    "...kkkkkkkkkk...",
    ".kkkkkkkkkkkkkk.",
    ".kkkkkkkkkkkkkk.",
    ".kkkkkkkkkkkwkk.",
    ".kkkwkkkkkkkkkk.",
    ".kkkkkkkkgkkkkk.",
    ".kkkkkkkkkkkkkk.",
    ".kkkkkkkkkkkkkk.",
    ".kkgkkkkkkkwkkk.",
    ".kkkkkkwkkkkkkk.",
    ".kkkkkkkkkkkkkk.",
    ".kkkkkkkkkkkkkk.",
};

// Apply flat field: square with bright centre fading to grey vignetted corners.
static const char* const kFlat[16] = {
    "kkkkkkkkkkkkkkkk",
    "kggggggggggggggk",
    "kggggllllllggggk",
    "kggllllllllllggk",
    "kgglllwwwwlllggk",
    "kglllwwwwwwlllgk",
    "kgllwwwwwwwwllgk",
    "kgllwwwwwwwwllgk",
    "kgllwwwwwwwwllgk",
    "kgllwwwwwwwwllgk",
    "kglllwwwwwwlllgk",
    "kgglllwwwwlllggk",
    "kggllllllllllggk",
    "kggggllllllggggk",
    "kggggggggggggggk",
    "kkkkkkkkkkkkkkkk",
};

// Merge images: red and blue overlapping squares, magenta overlap.
static const char* const kMerge[16] = {
    "kkkkkkkkkk......",
    "krrrrrrrrk......",
    "krrrrrrrrk......",
    "krrrrrrrrk......",
    "krrrrrrrrk......",
    "krrrrrrrrk......",
    "krrrrrkkkkkkkkkk",
    "krrrrrkmmkbbbbbk",
    "krrrrrkmmkbbbbbk",
    "kkkkkkkkkkbbbbbk",
    "......kbbbbbbbbk",
    "......kbbbbbbbbk",
    "......kbbbbbbbbk",
    "......kbbbbbbbbk",
    "......kbbbbbbbbk",
    "......kkkkkkkkkk",
};

// Telescope: white tube with dark objective on a black tripod.
static const char* const kTelescope[16] = {
    "................",
    "............kk..",
    "...........knnk.",
    ".........kknnnk.",
    "........kwwnkk..",
    "......kkwwwk....",
    ".....kwwwwk.....",
    "....kwwwkk......",
    "..kkwwkkk.......",
    ".kwwwkkgk.......",
    ".kwwk.kkk.......",
    "..kk.k.k.k......",
    "....k..k..k.....",
    "....k..k..k.....",
    "...k...k...k....",
    "..k....k....k...",
};

}  // namespace

const char* const* toolbar_icon(int bitmap) {
    switch (bitmap) {
    case 24333: return kRawSave;
    case 24336: return kFitsSave;
    case 24332: return kOpen;
    case 1000: return kCamera;
    case 1001: return kGuider;
    case 1002: return kStretchAll;
    case 1003: return kStretchFocus;
    case 121: return kSettings;
    case 1903: return kPhotometry;
    case 1: return kLinear;
    case 117: return kNonLinear;
    case 2: return kPower;
    case 120: return kBackground;
    case 106: return kUnsharp;
    case 3: return kMedian;
    case 110: return kSubtract;
    case 115: return kFlat;
    case 111: return kMerge;
    case 24: return kTelescope;
    default: return nullptr;
    }
}
