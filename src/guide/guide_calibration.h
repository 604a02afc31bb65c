// The guide calibration as values: how the mount answers a guide pulse, as the
// main camera measures it and as the guider camera measures it.
//
// The user's calibration lives in the guiding settings (guide_settings.h,
// kept in the settings file and shown by the defaults and guider dialogs) and
// in the latest guider training; main_calibration() / set_main_calibration()
// and guider_calibration() / set_guider_calibration() are the one place that
// reads and writes those variables. Everything else passes the values.
#pragma once
#include <string>

// ---- Main camera ----

struct MainCalibration {
    int slewx = 2, slewy = 2;          // pixels of star motion per second of pulse, RA (columns) and Dec (rows)
    int backlashx = 0, backlashy = 0;  // backlash figures, RA and Dec
    int hystx = 0, hysty = 0;          // hysteresis, 100 ms units (0 … 20)
    bool operator==(const MainCalibration&) const = default;
};

// What a main-camera training measured, before a rate of 0 is taken as 1.
struct MainTraining {
    int slewx = 0, slewy = 0, backlashx = 0, backlashy = 0;
};

// The calibration a main training leaves: its figures, with a rate of 0 taken
// as 1 (a rate divides every correction); the hysteresis stays the user's.
MainCalibration trained_main_calibration(MainCalibration before, const MainTraining& t);

// ---- Guider camera ----

// The default values of the guider dialog's "Default" column.
struct GuiderDefaults {
    int slewx = 6, slewy = 6;          // pixels per second, RA and Dec
    int backlashx = 0, backlashy = 0;
    int hystx = 0, hysty = 0;          // hysteresis; see guider_trained_correction for the Dec unit in trained mode
    float theta = 0.0f;                // the default RA angle: shown and kept, read by no correction
    bool operator==(const GuiderDefaults&) const = default;
};

// What a guider training measured: the star's motion per second of west (RA)
// and north (Dec) pulse as column/row vectors, their lengths, the backlash
// vectors and lengths, the angle of the RA axis and the quadrant of the RA
// vector. All in guider pixels (per second for the rates).
struct GuiderTraining {
    int RA_x = 0, RA_y = 0, RA_rate = 1;
    int Dec_x = 0, Dec_y = 0, Dec_rate = 1;
    int RA_backx = 0, RA_backy = 0, RA_backlash = 0;
    int Dec_backx = 0, Dec_backy = 0, Dec_backlash = 0;
    float theta = 0.0f;                // radians
    int quadrant = 1;                  // 1 + (RA_x < 0) + (RA_y < 0)
    bool operator==(const GuiderTraining&) const = default;
};

// Why guiding with the guider camera does not use the trained values.
enum class GuiderSetAside {
    None,             // it uses them
    NotTrained,       // there are none
    DefaultsChosen,   // the user pressed "Use Default"
    RaAngleIgnored,   // "Ignore RA Angle" is ticked: the trained mode needs the angle
};

struct GuiderCalibration {
    GuiderDefaults defaults;
    GuiderTraining trained;            // the latest training ("Latest" column)
    bool has_trained = false;          // a training has completed
    bool use_trained = false;          // the user wants the trained values
    bool ignore_ra_angle = true;       // "Ignore RA Angle"
    // Whether guiding uses the trained values, and if not, why.
    GuiderSetAside set_aside() const;
    bool uses_trained() const { return set_aside() == GuiderSetAside::None; }
};

// "Save Latest": the trained rates, backlashes and angle as the new defaults
// (the hysteresis stays).
GuiderDefaults defaults_from_training(GuiderDefaults before, const GuiderTraining& t);

// ---- The user's calibration ----

// The latest guider training (in memory only; the settings file keeps the defaults).
extern GuiderTraining latest_guider_training;

MainCalibration main_calibration();
void set_main_calibration(const MainCalibration& c);
GuiderCalibration guider_calibration();
void set_guider_calibration(const GuiderCalibration& c);

// ---- Texts ----

// For the guide log's "# calibration" line.
std::string describe(const MainCalibration& c);
// The figures of a guider training.
std::string describe(const GuiderTraining& t);
// Names the values guiding uses and, when the trained ones are set aside, why.
std::string describe(const GuiderCalibration& c);
// The guider dialog's status line: "Using Trained Vals", "Using Default Vals",
// or, when trained values exist and are wanted but set aside, the reason.
std::string guider_status_text(const GuiderCalibration& c);
// Why the trained values are set aside, in a few words (empty when they are used).
const char* set_aside_text(GuiderSetAside why);
