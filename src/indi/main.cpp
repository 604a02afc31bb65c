// The entry points libindi's driver main calls: one device, made on first use.
#include <libindi/indidevapi.h>
#include <libindi/lilxml.h>

#include <memory>

#include "indi/hvk_ccd.h"

namespace {
// The device is built on the first call to any entry point rather than at program load; the
// function-local static makes that one construction happen once, and the device lives until the
// program exits.
hvk_indi::HvkCcd& device() {
    static std::unique_ptr<hvk_indi::HvkCcd> ccd = std::make_unique<hvk_indi::HvkCcd>();
    return *ccd;
}
}  // namespace

// Each entry point hands its arguments unchanged to that single device, so every INDI request
// reaches the same HvkCcd.
void ISGetProperties(const char* dev) { device().ISGetProperties(dev); }

void ISNewSwitch(const char* dev, const char* name, ISState* states, char* names[], int n) {
    device().ISNewSwitch(dev, name, states, names, n);
}

void ISNewText(const char* dev, const char* name, char* texts[], char* names[], int n) {
    device().ISNewText(dev, name, texts, names, n);
}

void ISNewNumber(const char* dev, const char* name, double values[], char* names[], int n) {
    device().ISNewNumber(dev, name, values, names, n);
}

void ISNewBLOB(const char* dev, const char* name, int sizes[], int blobsizes[], char* blobs[], char* formats[],
               char* names[], int n) {
    device().ISNewBLOB(dev, name, sizes, blobsizes, blobs, formats, names, n);
}

void ISSnoopDevice(XMLEle* root) { device().ISSnoopDevice(root); }
