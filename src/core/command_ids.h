// The command ids of the menus, the tool bar, the accelerators and the internal
// commands. The numbers are the program's own: scripts, the tool bar and the
// internal command sends all use them.
#pragma once

// ---- File ----
constexpr int CM_FILEOPEN = 24332;          // "&Open..."
constexpr int CM_FILESAVE = 24333;          // "&Save..."
constexpr int CM_TIFSAVE = 24334;           // "Save as &Tiff file..."
constexpr int CM_FITSSAVE = 24335;          // "S&ave as FITS file..."
constexpr int CM_QUICKSAVE = 24336;         // "&Quick Save as FITS..."
constexpr int CM_FILEDELETE = 13;           // "&Delete File..."
constexpr int CM_EDITFITSTEXT = 19;         // "&Load/Edit AutoSave FITS text"
constexpr int CM_DARKFILE = 104;            // "Select Dark &Frame..."
constexpr int CM_FLATFILE = 122;            // "Select Auto-Flat File..."
constexpr int CM_COMPARISON = 124;          // "Load Comparison Image"
constexpr int CM_DEFAULTS = 121;            // "Set Program Defa&ults"
constexpr int CM_CAMERA = 12;               // "HVK R4 Camera &Interface"
constexpr int CM_GUIDERCAMERA = 27;         // "AutoGuider Camera "
constexpr int CM_PICKSTAR = 21;             // "Pic&k Guide Star"
constexpr int CM_FOCUSFRAME = 25;           // "Focus Frame Centre"
constexpr int CM_FOCUSFRAMERESET = 26;      // "Default Focus Frame Centre"
constexpr int CM_TRAINGUIDE = 22;           // "Train Auto-Guiding"
constexpr int CM_STARTGUIDE = 23;           // "Start Auto-Guiding"
constexpr int CM_TELESCOPE = 24;            // "Telescope &Control"
constexpr int CM_PRINTSETUP = 114;          // "P&rint setup..."
constexpr int CM_PRINT = 116;               // "&Print..."
constexpr int CM_EXIT = 24310;              // "E&xit"

// ---- Edit ----
constexpr int CM_UNDO = 9;                  // "&Undo Last Filter"
constexpr int CM_COPY = 24359;              // "&Copy"

// ---- View ----
constexpr int CM_FIT = 301;                 // "&Fit to window"
constexpr int CM_GEO = 303;                 // "Resample to rz2 &Geometry"
constexpr int CM_BIG = 123;                 // "Enlarge by 50%"
constexpr int CM_COLPAL = 118;              // "False Colour P&alette"
constexpr int CM_STRETCHPAL = 119;          // "&Auto contrast stretch image"
constexpr int CM_STRETCHMAX = 726;          // "Max Palette Stretch"
constexpr int CM_MIRROR = 302;              // "&Mirror Image"
constexpr int CM_PHOTOMETRY = 14;           // "&Photometry of Image"
constexpr int CM_BLINK = 125;               // "Blink Comparison"
constexpr int CM_3D = 15;                   // "3-D &Intensity Plot"
constexpr int CM_ROWINT = 16;               // "Intensity Plot of Current R&ow"
constexpr int CM_INFO = 17;                 // "Processing &History"
constexpr int CM_VIEWFITSTEXT = 20;         // "&Show/Edit Current Image FITS details"
constexpr int CM_NIGHTVISION = 1950;        // "Night &Vision (Red)": red on black for dark-adapted eyes

// ---- Label, Histogram ----
constexpr int CM_LABEL = 8;                 // "&Label"
constexpr int CM_HISTOGRAM = 6;             // "&Histogram"

// ---- Contrast ----
constexpr int CM_CONTRASTNORMAL = 1;        // "&Normal Stretch"
constexpr int CM_CONTRASTPOWER = 2;         // "&Power Law Stretch"
constexpr int CM_CONTRASTSINE = 101;        // "&Sine Law Stretch"
constexpr int CM_CONTRASTBACKGROUND = 120;  // "&Remove Background"
constexpr int CM_CONTRASTORVEK = 117;       // "N&on-Linear Stretch"
constexpr int CM_CONTRASTLOG = 102;         // "&Logarithmic Stretch"
constexpr int CM_CONTRASTANTILOG = 103;     // "&Antilogarithmic Stretch"
constexpr int CM_CONTRASTINVERT = 105;      // "&Invert image to Negative"

// ---- Filters ----
constexpr int CM_UNSHARP = 106;             // "&Unsharp masking HPF"
constexpr int CM_HIGHLOW = 107;             // "&High Pass, Low Power"
constexpr int CM_HIGHHIGH = 108;            // "High Pass, High &Power"
constexpr int CM_SMOOTHSHARP = 109;         // "&Smoother/Sharper Filter"
constexpr int CM_MEDIAN = 3;                // "&Median Filter - Noise Reduction"
constexpr int CM_GAUSSIAN = 4;              // "&Gaussian Smoother Filter"
constexpr int CM_LOWPASS = 5;               // "Low Pass &Weighted Mean &Smoother"
constexpr int CM_BASRELIEF = 7;             // "&Bas Relief Generator"
constexpr int CM_GRADIENT = 18;             // "Gradient &Filter"
constexpr int CM_VERTICAL_SMOOTHING = 127;  // "&Vertical Smoothing"

// ---- Merging ----
constexpr int CM_SUBTRACT = 110;            // "&Subtract Image (Dark Frame)"
constexpr int CM_FLATIMAGE = 115;           // "Apply &Flat Field"
constexpr int CM_ADDIMAGE = 111;            // "Merge two Images &together"
constexpr int CM_AVERAGE = 126;             // "Average &with current Image"

// ---- Help ----
constexpr int CM_HELPUSING = 112;           // "Help in using HVK_R4_USB"
constexpr int CM_HELPABOUT = 113;           // "About HVK_R4_USB"

// ---- Internal commands, sent synchronously ----
constexpr int CM_CONTRAST_STRETCH = 888;    // apply the contrast curve in stretch_table
constexpr int CM_GUIDE_TELESCOPE = 889;     // one guide correction
constexpr int CM_GUIDER_STANDALONE = 890;   // start the guider camera on its own
constexpr int CM_PAINTIT = 891;             // repaint the main window
constexpr int CM_AUTOFOCUS_REQUEST = 1973;  // the focus assistant's Autofocus button
constexpr int CM_AUTOFOCUS_STOP = 1974;     // the focus assistant's Stop button (and its closing)
constexpr int CM_BLINK_ORIGINAL = 925;      // blink: show the original
constexpr int CM_BLINK_COMPARISON = 926;    // blink: show the comparison

// ---- Tool-bar only ----
constexpr int CM_MAXSTRETCH_ON = 1901;      // maximum palette stretch on all images
constexpr int CM_MAXSTRETCH_OFF = 1902;     // maximum palette stretch on focus images only
