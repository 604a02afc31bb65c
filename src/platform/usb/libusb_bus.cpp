/*
 * Reaches the camera interface through libusb: LibusbBus lists the devices matching its vendor and
 * product ids, and opens one by its "usb:BUS:ADDR" path into a LibusbChannel that does bulk
 * transfers on interface 0. EnsureContext creates one LibusbContext on first need, and both the
 * bus and each channel share ownership of it. Open takes a file lock per bus and address before
 * claiming the interface, then hands the lock's descriptor to the channel. The channel's
 * destructor releases the interface, the handle and the lock. Failures leave a libusb code in
 * last_error_, and Open also leaves words in last_reason_.
 */
#include "platform/usb/libusb_bus.h"

#include <libusb.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::usb {

// One libusb session, shared by the bus and every channel it opened, so that a
// channel that outlives the bus (the camera code keeps its channel until exit)
// still has a live context underneath.
class LibusbContext {
public:
    // libusb_exit runs only after the last owner, bus or channel, is gone; a null ctx means
    // libusb_init failed and there is nothing to end.
    ~LibusbContext() {
        if (ctx) libusb_exit(ctx);
    }
    libusb_context* ctx = nullptr;
};

namespace {

// Enumerate stops listing once this many matching devices are found.
constexpr int kMaxInterfaces = 20;
// The only interface claimed, searched for endpoints and released.
constexpr int kCameraInterface = 0;

class LibusbChannel : public CameraChannel {
public:
    // Takes ownership of the open, claimed handle and of lock_fd, which is -1 when no lock file
    // could be made.
    LibusbChannel(std::shared_ptr<LibusbContext> ctx, libusb_device_handle* h, unsigned char ep_out,
                  unsigned char ep_in, UsbInterfaceInfo info, int lock_fd)
        : ctx_(std::move(ctx)), handle_(h), ep_out_(ep_out), ep_in_(ep_in), info_(std::move(info)),
          lock_fd_(lock_fd) {}

    // The interface is released before the handle is closed. ctx_ is a member and is destroyed
    // after this body runs, so libusb_exit cannot come before libusb_close.
    ~LibusbChannel() override {
        libusb_release_interface(handle_, kCameraInterface);
        libusb_close(handle_);
        if (lock_fd_ >= 0) close(lock_fd_);   // closing the file releases the lock
    }

    bool Write(const unsigned char* data, std::size_t n, std::size_t& written) override {
        // libusb takes a non-const buffer for both directions; an OUT transfer only reads from it.
        return Transfer(ep_out_, const_cast<unsigned char*>(data), n, written, LibusbBus::kWriteTimeoutMs);
    }

    bool Read(unsigned char* data, std::size_t n, std::size_t& got) override {
        return Transfer(ep_in_, data, n, got, LibusbBus::kReadTimeoutMs);
    }

    int LastError() const override { return last_error_; }
    const UsbInterfaceInfo& Info() const override { return info_; }

private:
    // One bulk transfer of the whole block; libusb splits it into URBs as the
    // kernel requires, but to the camera it is one transfer.
    bool Transfer(unsigned char ep, unsigned char* data, std::size_t n, std::size_t& done, unsigned timeout) {
        done = 0;
        // libusb takes an int length, so a block over INT_MAX is cut to INT_MAX and done reports
        // the shorter count; callers must compare done with n.
        if (n > static_cast<std::size_t>(INT_MAX)) n = INT_MAX;
        int moved = 0;
        const int r = libusb_bulk_transfer(handle_, ep, data, static_cast<int>(n), &moved, timeout);
        // done is set even on failure, because a timed-out transfer can still have moved part of
        // the block, e.g. 4096 of 8192 bytes.
        done = moved > 0 ? static_cast<std::size_t>(moved) : 0;
        if (r != LIBUSB_SUCCESS) {
            // Kept for LastError; a later success does not reset it.
            last_error_ = r;
            return false;
        }
        return true;
    }

    std::shared_ptr<LibusbContext> ctx_;
    libusb_device_handle* handle_;
    unsigned char ep_out_, ep_in_;
    UsbInterfaceInfo info_;
    int lock_fd_;
    int last_error_ = 0;
};

// A string descriptor as text, or empty when the device has none or will not say.
std::string read_string(libusb_device_handle* h, std::uint8_t index) {
    // In USB, string index 0 means the device has no such string.
    if (!h || index == 0) return {};
    unsigned char buf[256] = {};
    // One byte is held back so buf always ends in a zero; r is the number of characters written.
    const int r = libusb_get_string_descriptor_ascii(h, index, buf, sizeof buf - 1);
    if (r <= 0) return {};
    return std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(r));
}

// The first bulk OUT and bulk IN endpoints of interface 0 in the active
// configuration (alternate setting 0).
bool find_bulk_endpoints(libusb_device* dev, unsigned char& ep_out, unsigned char& ep_in) {
    libusb_config_descriptor* config = nullptr;
    // Falls back to configuration 0 when the active configuration cannot be read.
    if (libusb_get_active_config_descriptor(dev, &config) != LIBUSB_SUCCESS || !config) {
        if (libusb_get_config_descriptor(dev, 0, &config) != LIBUSB_SUCCESS || !config) return false;
    }
    bool have_out = false, have_in = false;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& itf = config->interface[i];
        // An interface without alternate settings has no endpoints to offer.
        if (itf.num_altsetting < 1) continue;
        const libusb_interface_descriptor& alt = itf.altsetting[0];
        if (alt.bInterfaceNumber != kCameraInterface) continue;
        for (int e = 0; e < alt.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[e];
            // Interrupt, isochronous and control endpoints are skipped.
            if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) continue;
            // The first bulk endpoint of each direction wins, and later ones are ignored.
            if ((ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN) {
                if (!have_in) ep_in = ep.bEndpointAddress, have_in = true;
            } else if (!have_out) {
                ep_out = ep.bEndpointAddress, have_out = true;
            }
        }
    }
    // Freed on every path that obtained a descriptor; the endpoint addresses were already copied
    // out.
    libusb_free_config_descriptor(config);
    return have_out && have_in;
}

}  // namespace

std::string device_lock_path(int bus, int address) {
    // /run/lock is the machine's place for such locks; without it, the temporary
    // folder. HVK_R4_LOCK_DIR names another folder (programs that must not see
    // each other's locks, such as tests run side by side, each give their own).
    const char* dir = std::getenv("HVK_R4_LOCK_DIR");
    // An empty variable counts as unset, and /run/lock is used only when it is writable.
    if (dir == nullptr || *dir == '\0') dir = access("/run/lock", W_OK) == 0 ? "/run/lock" : "/tmp";
    char text[96];
    // Zero padding gives one fixed name per device, e.g. bus 1 address 5 gives ...-001-005.lock;
    // snprintf cuts an overlong directory to fit the 96 bytes.
    std::snprintf(text, sizeof text, "%s/hvk_r4-usb-%03d-%03d.lock", dir, bus, address);
    return text;
}

int lock_device(int bus, int address, std::string& reason) {
    const std::string path = device_lock_path(bus, address);
    // Mode 0666, less the umask, lets other users' programs open and lock the same file.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A lock we cannot even create must not keep the camera from working;
        // libusb's own claim still refuses a second user.
        return -1;
    }
    // LOCK_NB makes a held lock fail at once instead of waiting; the lock belongs to this open
    // file, so it lasts until fd is closed.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        close(fd);
        // Only a lock held by another process refuses the device; any other flock failure gives
        // -1, which Open treats like having no lock.
        if (e == EWOULDBLOCK) {
            reason = kInUseText;
            return -2;
        }
        return -1;
    }
    return fd;
}

std::string open_failure_text(int libusb_error) {
    // A busy interface is claimed by another program, so it is reported in the same words as a
    // held lock.
    switch (libusb_error) {
        case LIBUSB_ERROR_BUSY: return kInUseText;
        case LIBUSB_ERROR_ACCESS:
            return "no permission to open the camera interface (add a udev rule: hvk_r4 --udev-rule VID:PID)";
        case LIBUSB_ERROR_NO_DEVICE: return "the camera interface is no longer on the USB bus (unplugged?)";
        default: return std::string("the camera interface cannot be opened: ") + libusb_strerror(libusb_error);
    }
}

std::string device_path(int bus, int address) {
    char text[32];
    // Zero padding, e.g. bus 3 address 12 gives usb:003:012, which parse_device_path reads back.
    std::snprintf(text, sizeof text, "usb:%03d:%03d", bus, address);
    return text;
}

bool parse_device_path(const std::string& path, int& bus, int& address) {
    int b = 0, a = 0, used = 0;
    // %n is not counted in sscanf's result; it records how many characters were consumed, so the
    // size check rejects trailing text such as "usb:1:2x".
    if (std::sscanf(path.c_str(), "usb:%d:%d%n", &b, &a, &used) != 2) return false;
    // Negative numbers, which %d accepts, are rejected.
    if (static_cast<std::size_t>(used) != path.size() || b < 0 || a < 0) return false;
    bus = b;
    address = a;
    return true;
}

bool parse_ids(const std::string& text, unsigned short& vid, unsigned short& pid) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) return false;
    // Each half takes one to four hex digits in either case, so the value always fits an unsigned
    // short; e.g. "0aBc" gives 0x0ABC.
    auto hex = [](const std::string& s, unsigned short& out) {
        if (s.empty() || s.size() > 4) return false;
        unsigned v = 0;
        for (char c : s) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
            v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                   ? c - '0'
                                                   : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        }
        out = static_cast<unsigned short>(v);
        return true;
    };
    // Only the first colon splits the text, so a second colon makes the product half fail the hex
    // check.
    return hex(text.substr(0, colon), vid) && hex(text.substr(colon + 1), pid);
}

LibusbBus::LibusbBus(unsigned short vid, unsigned short pid) : vid_(vid), pid_(pid) {}

LibusbBus::~LibusbBus() = default;

// The context is created once. After a failed init ctx_ stays empty, so the next call tries again.
bool LibusbBus::EnsureContext() {
    if (ctx_) return true;
    auto c = std::make_shared<LibusbContext>();
    const int r = libusb_init(&c->ctx);
    if (r != LIBUSB_SUCCESS) {
        last_error_ = r;
        // Cleared so the discarded context's destructor does not call libusb_exit after a failed
        // init.
        c->ctx = nullptr;
        return false;
    }
    ctx_ = std::move(c);
    return true;
}

bool LibusbBus::Enumerate(std::vector<UsbInterfaceInfo>& found) {
    found.clear();
    if (!EnsureContext()) return false;
    libusb_device** list = nullptr;
    // The device list is fetched fresh on each call, so devices plugged in since the last call are
    // seen.
    const ssize_t n = libusb_get_device_list(ctx_->ctx, &list);
    if (n < 0) {
        last_error_ = static_cast<int>(n);
        return false;
    }
    // info.index is the position among the matches, counted from 0 in libusb's list order.
    for (ssize_t i = 0; i < n && static_cast<int>(found.size()) < kMaxInterfaces; ++i) {
        libusb_device* dev = list[i];
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(dev, &desc) != LIBUSB_SUCCESS) continue;
        if (desc.idVendor != vid_ || desc.idProduct != pid_) continue;
        UsbInterfaceInfo info;
        info.index = static_cast<int>(found.size());
        info.vid = desc.idVendor;
        info.pid = desc.idProduct;
        // Open finds the device again by this path, not by the index.
        info.path = device_path(libusb_get_bus_number(dev), libusb_get_device_address(dev));
        // The strings need the device opened; when that is not allowed they stay empty.
        libusb_device_handle* h = nullptr;
        // The device is opened only to read its strings. If that fails (for example, for lack of
        // permission), the device is still listed, with empty strings.
        if (libusb_open(dev, &h) == LIBUSB_SUCCESS) {
            info.vendor = read_string(h, desc.iManufacturer);
            info.product = read_string(h, desc.iProduct);
            libusb_close(h);
        }
        found.push_back(std::move(info));
    }
    // The 1 unreferences each device; nothing from the list is kept.
    libusb_free_device_list(list, 1);
    return true;
}

std::unique_ptr<CameraChannel> LibusbBus::Open(const UsbInterfaceInfo& which, OpenFailure& why) {
    why = OpenFailure::None;
    int bus = 0, address = 0;
    // A path that does not parse and a libusb that cannot start both count as NoPath.
    if (!parse_device_path(which.path, bus, address) || !EnsureContext()) {
        why = OpenFailure::NoPath;
        return nullptr;
    }
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(ctx_->ctx, &list);
    if (n < 0) {
        last_error_ = static_cast<int>(n);
        why = OpenFailure::NoPath;
        return nullptr;
    }
    libusb_device* dev = nullptr;
    // Bus and address pick one device; a replugged device usually gets a new address, so an old
    // path then finds nothing.
    for (ssize_t i = 0; i < n; ++i) {
        if (libusb_get_bus_number(list[i]) == bus && libusb_get_device_address(list[i]) == address) {
            dev = list[i];
            break;
        }
    }
    std::unique_ptr<CameraChannel> channel;
    // Cleared first so that a success leaves it empty; lock_device writes to it only when it
    // returns -2.
    last_reason_.clear();
    int lock_fd = -1;
    // The lock is taken before libusb_open, so a second program is turned away by the lock without
    // touching the device.
    if (dev) lock_fd = lock_device(bus, address, last_reason_);
    if (!dev) {
        why = OpenFailure::NoPath;
        last_reason_ = "the camera interface is no longer on the USB bus (unplugged?)";
    } else if (lock_fd == -2) {
        why = OpenFailure::CannotOpen;
        last_error_ = LIBUSB_ERROR_BUSY;
    } else {
        unsigned char ep_out = 0, ep_in = 0;
        libusb_device_handle* h = nullptr;
        int r = libusb_open(dev, &h);
        if (r != LIBUSB_SUCCESS) {
            last_error_ = r;
            last_reason_ = open_failure_text(r);
            why = r == LIBUSB_ERROR_NO_DEVICE ? OpenFailure::NoPath : OpenFailure::CannotOpen;
        } else {
            // A kernel driver bound to the interface would keep us from claiming it.
            if (libusb_kernel_driver_active(h, kCameraInterface) == 1)
                libusb_detach_kernel_driver(h, kCameraInterface);
            // A refused claim is put into words by open_failure_text, just as a failed open is.
            r = libusb_claim_interface(h, kCameraInterface);
            if (r != LIBUSB_SUCCESS) {
                last_error_ = r;
                last_reason_ = open_failure_text(r);
                why = r == LIBUSB_ERROR_NO_DEVICE ? OpenFailure::NoPath : OpenFailure::CannotOpen;
                libusb_close(h);
            } else if (!find_bulk_endpoints(dev, ep_out, ep_in)) {
                last_error_ = LIBUSB_ERROR_NOT_FOUND;
                last_reason_ = "the device has no bulk endpoints on interface 0: not a camera interface";
                why = OpenFailure::CannotOpen;
                // No channel took the handle, so the interface is released and the handle closed
                // here.
                libusb_release_interface(h, kCameraInterface);
                libusb_close(h);
            } else {
                channel = std::make_unique<LibusbChannel>(ctx_, h, ep_out, ep_in, which, lock_fd);
                // Reset so the close below leaves the channel's lock alone.
                lock_fd = -1;   // the channel holds it now
            }
        }
    }
    // Every failure after the lock was taken drops it here, so a failed Open never keeps the
    // device locked.
    if (lock_fd >= 0) close(lock_fd);
    // This drops only the list's references; the open handle keeps its own device.
    libusb_free_device_list(list, 1);
    return channel;
}

}  // namespace platform::usb
