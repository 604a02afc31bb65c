/*
 * Implements Connection on libindi's BaseClient. A Client subclass, called on libindi's reading
 * thread, copies every property definition, update and removal, every device message, and every
 * connect or drop into a Table under its mutex, then notifies a condition variable. The program's
 * thread reads or waits on that Table only through the Snapshot interface while holding the same
 * lock. open first probes the TCP address with a plain socket to name any failure, then clears the
 * table and builds a fresh Client. Outgoing numbers and switches are assembled in local vectors
 * and sent through that Client.
 */
#include "indiclient/indi_client.h"

#include <libindi/baseclient.h>
#include <libindi/basedevice.h>
#include <libindi/indiproperty.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>

namespace indiclient {

// Linear search that returns the first element of that name, or nullopt when the property has
// none.
std::optional<double> PropertyValue::number(const std::string& name) const {
    for (const NumberValue& n : numbers) {
        if (n.name == name) return n.value;
    }
    return std::nullopt;
}

std::optional<bool> PropertyValue::switch_on(const std::string& name) const {
    for (const auto& s : switches) {
        if (s.first == name) return s.second;
    }
    return std::nullopt;
}

namespace {

// IPS_IDLE and any value not listed both map to Idle.
PropertyState state_of(IPState s) {
    switch (s) {
    case IPS_OK: return PropertyState::Ok;
    case IPS_BUSY: return PropertyState::Busy;
    case IPS_ALERT: return PropertyState::Alert;
    default: return PropertyState::Idle;
    }
}

// The table the reading thread fills; guarded by Table::m.
struct Table final : Snapshot {
    mutable std::mutex m;
    mutable std::condition_variable changed;
    bool open = false;
    std::string dropped;
    // Keyed by device name and then property name, so devices() lists device names in sorted
    // order.
    std::map<std::string, std::map<std::string, PropertyValue>> props;
    std::map<std::string, std::pair<std::string, unsigned long>> messages_of;
    // wait_quiet watches this counter, so plain value updates do not keep it waiting.
    unsigned long definitions = 0;   // properties defined (or removed) so far

    bool connected() const override { return open; }
    // A device stays listed after all its properties are removed, because removal erases only the
    // property, not the device's entry.
    std::vector<std::string> devices() const override {
        std::vector<std::string> out;
        for (const auto& d : props) out.push_back(d.first);
        return out;
    }
    // The pointer refers into the map, so it may be used only inside the read or wait_for
    // callback; once the lock is released, the reading thread may replace or erase the entry.
    const PropertyValue* property(const std::string& device, const std::string& name) const override {
        const auto d = props.find(device);
        if (d == props.end()) return nullptr;
        const auto p = d->second.find(name);
        return p == d->second.end() ? nullptr : &p->second;
    }
    std::string last_message(const std::string& device) const override {
        const auto it = messages_of.find(device);
        return it == messages_of.end() ? std::string() : it->second.first;
    }
    unsigned long messages(const std::string& device) const override {
        const auto it = messages_of.find(device);
        return it == messages_of.end() ? 0 : it->second.second;
    }
};

class Client final : public INDI::BaseClient {
public:
    explicit Client(Table& table) : table_(table) {}

protected:
    void newProperty(INDI::Property p) override { copy(p, true); }
    void updateProperty(INDI::Property p) override { copy(p, false); }
    // A removal for an unknown device changes nothing, but it still advances definitions and wakes
    // waiters.
    void removeProperty(INDI::Property p) override {
        std::lock_guard<std::mutex> l(table_.m);
        auto d = table_.props.find(p.getDeviceName());
        if (d != table_.props.end()) d->second.erase(p.getName());
        ++table_.definitions;
        table_.changed.notify_all();
    }
    void newMessage(INDI::BaseDevice d, int id) override {
        std::string text = d.messageQueue(id);
        // "2026-12-13T22:16:26: [ERROR] Error ..." : the driver's words only.
        const auto colon = text.find(": ");
        // The limit of 24 cuts only a leading timestamp, which puts ": " at index 19, never a ": "
        // later in the driver's own words.
        if (colon != std::string::npos && colon < 24) text = text.substr(colon + 2);
        // "[WARNING] Please unpark ..." : without the level, and without trailing blanks.
        if (!text.empty() && text[0] == '[') {
            const auto close = text.find("] ");
            // Likewise, only a short level tag is cut; "[WARNING] " closes at index 8.
            if (close != std::string::npos && close < 12) text = text.substr(close + 2);
        }
        while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
        std::lock_guard<std::mutex> l(table_.m);
        // operator[] creates the entry on a device's first message. The count rises for every
        // message, so a reader can tell a repeated identical text from no new message.
        auto& entry = table_.messages_of[d.getDeviceName()];
        entry.first = text;
        ++entry.second;
        table_.changed.notify_all();
    }
    void serverConnected() override {
        std::lock_guard<std::mutex> l(table_.m);
        table_.open = true;
        table_.changed.notify_all();
    }
    void serverDisconnected(int exit_code) override {
        std::lock_guard<std::mutex> l(table_.m);
        table_.open = false;
        // exit_code 0 is taken as a close the program asked for; any other code as the server's
        // doing.
        table_.dropped = exit_code == 0 ? "the connection was closed"
                                        : "the server closed the connection or stopped answering";
        table_.changed.notify_all();
    }

private:
    Table& table_;

    // Values are gathered before the lock is taken. Property types other than number, switch and
    // text are stored with their state only.
    void copy(INDI::Property p, bool defined) {
        PropertyValue v;
        v.state = state_of(p.getState());
        if (p.getType() == INDI_NUMBER) {
            if (auto* n = p.getNumber()) {
                for (const auto& w : *n) v.numbers.push_back({w.getName(), w.getValue(), w.getMin(), w.getMax()});
            }
        } else if (p.getType() == INDI_SWITCH) {
            if (auto* s = p.getSwitch()) {
                for (const auto& w : *s) v.switches.emplace_back(w.getName(), w.getState() == ISS_ON);
            }
        } else if (p.getType() == INDI_TEXT) {
            if (auto* t = p.getText()) {
                // A null text is stored as an empty string.
                for (const auto& w : *t) v.texts.emplace_back(w.getName(), w.getText() ? w.getText() : "");
            }
        }
        std::lock_guard<std::mutex> l(table_.m);
        PropertyValue& slot = table_.props[p.getDeviceName()][p.getName()];
        // A property seen for the first time gets a slot with updates 0, so its first report
        // counts 1. A property removed and then redefined starts again at 1.
        v.updates = slot.updates + 1;
        slot = std::move(v);
        if (defined) ++table_.definitions;
        table_.changed.notify_all();
    }
};

template <std::size_t N>
void copy_name(char (&to)[N], const std::string& from) {
    // strncpy leaves the result unterminated when the source fills the buffer, so the last byte is
    // always set to '\0'; longer names are cut to N-1 characters.
    std::strncpy(to, from.c_str(), N - 1);
    to[N - 1] = '\0';
}

}  // namespace

class Connection::Impl {
public:
    Table table;
    std::unique_ptr<Client> client;
};

Connection::Connection() : impl_(std::make_unique<Impl>()) {}

Connection::~Connection() { close(); }

// Each address getaddrinfo returns is tried in turn until one connects. The connect is
// nonblocking: poll waits for the socket to become writable, and SO_ERROR then tells success from
// failure. Every socket is closed straight away, and on failure reason holds the last address's
// error.
bool probe_server(const std::string& host, int port, int timeout_ms, std::string& reason) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int err = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); err != 0) {
        reason = std::string("host not found (") + gai_strerror(err) + ")";
        return false;
    }
    std::string last = "no address";
    bool ok = false;
    for (addrinfo* a = found; a && !ok; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            last = std::strerror(errno);
            continue;
        }
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            ok = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            const int r = poll(&p, 1, timeout_ms);
            int err = 0;
            socklen_t len = sizeof err;
            if (r == 0) {
                // For example, timeout_ms 3000 gives "3.000000" cut to "3.0", and 2500 gives
                // "2.5".
                last = "no answer within " + std::to_string(timeout_ms / 1000.0).substr(0, 3) + " s";
            } else if (r < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
                last = std::strerror(errno);
            } else if (err != 0) {
                last = std::strerror(err);
            } else {
                ok = true;
            }
        } else {
            last = std::strerror(errno);
        }
        ::close(fd);
    }
    freeaddrinfo(found);
    if (!ok) reason = last;
    return ok;
}

bool Connection::open(const std::string& host, int port, int timeout_ms, std::string& reason) {
    // Any earlier client is closed first, so a failed open leaves the connection closed.
    close();
    if (!probe_server(host, port, timeout_ms, reason)) return false;
    {
        std::lock_guard<std::mutex> l(impl_->table.m);
        impl_->table.props.clear();
        impl_->table.messages_of.clear();
        impl_->table.dropped.clear();
        impl_->table.open = false;
    }
    impl_->client = std::make_unique<Client>(impl_->table);
    impl_->client->setServer(host.c_str(), static_cast<unsigned int>(port));
    // The timeout is split into seconds and microseconds; 2500 ms becomes 2 s and 500000 µs.
    const int seconds = timeout_ms / 1000;
    impl_->client->setConnectionTimeout(static_cast<std::uint32_t>(seconds),
                                        static_cast<std::uint32_t>((timeout_ms % 1000) * 1000));
    if (!impl_->client->connectServer()) {
        impl_->client.reset();
        reason = "the server did not accept the INDI connection";
        return false;
    }
    std::lock_guard<std::mutex> l(impl_->table.m);
    // open is set here as well, so is_open is true right after a successful open without depending
    // on serverConnected.
    impl_->table.open = true;
    return true;
}

// Does nothing when there is no client. The table keeps its last contents for reading, marked not
// open.
void Connection::close() {
    if (!impl_->client) return;
    impl_->client->disconnectServer();
    impl_->client.reset();
    std::lock_guard<std::mutex> l(impl_->table.m);
    impl_->table.open = false;
}

bool Connection::is_open() const {
    std::lock_guard<std::mutex> l(impl_->table.m);
    return impl_->client && impl_->table.open;
}

std::string Connection::dropped_reason() const {
    std::lock_guard<std::mutex> l(impl_->table.m);
    return impl_->table.dropped;
}

void Connection::read(const std::function<void(const Snapshot&)>& look) const {
    std::lock_guard<std::mutex> l(impl_->table.m);
    look(impl_->table);
}

bool Connection::wait_for(const std::function<bool(const Snapshot&)>& ready, int timeout_ms) const {
    std::unique_lock<std::mutex> l(impl_->table.m);
    // A negative timeout is treated as 0, so ready is checked once, under the lock, before
    // returning.
    return impl_->table.changed.wait_for(l, std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 0),
                                         [&] { return ready(impl_->table); });
}

void Connection::wait_quiet(int quiet_ms, int max_ms) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
    std::unique_lock<std::mutex> l(impl_->table.m);
    while (std::chrono::steady_clock::now() < end) {
        const unsigned long seen = impl_->table.definitions;
        // Each pass waits up to quiet_ms for a new definition. The wait ends when a whole quiet_ms
        // passes with none, or when max_ms has run out at the start of a pass, so it can overrun
        // max_ms by up to quiet_ms.
        if (!impl_->table.changed.wait_for(l, std::chrono::milliseconds(quiet_ms),
                                           [&] { return impl_->table.definitions != seen; })) {
            return;   // nothing new for quiet_ms
        }
    }
}

void Connection::send_numbers(const std::string& device, const std::string& property,
                              const std::vector<std::pair<std::string, double>>& values) {
    // Nothing is sent without a client or for an empty list.
    if (!impl_->client || values.empty()) return;
    std::vector<INumber> numbers(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Zeroing leaves every field but name and value empty or 0.
        std::memset(&numbers[i], 0, sizeof(INumber));
        copy_name(numbers[i].name, values[i].first);
        numbers[i].value = values[i].second;
    }
    INumberVectorProperty vector;
    std::memset(&vector, 0, sizeof vector);
    copy_name(vector.device, device);
    copy_name(vector.name, property);
    vector.np = numbers.data();
    vector.nnp = static_cast<int>(numbers.size());
    // The property wraps the local vector and the numbers it points to, and both stay alive until
    // this function returns.
    impl_->client->sendNewNumber(INDI::Property(&vector));
}

void Connection::send_switches(const std::string& device, const std::string& property,
                               const std::vector<std::pair<std::string, bool>>& values) {
    if (!impl_->client || values.empty()) return;
    std::vector<ISwitch> switches(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::memset(&switches[i], 0, sizeof(ISwitch));
        copy_name(switches[i].name, values[i].first);
        switches[i].s = values[i].second ? ISS_ON : ISS_OFF;
    }
    ISwitchVectorProperty vector;
    std::memset(&vector, 0, sizeof vector);
    copy_name(vector.device, device);
    copy_name(vector.name, property);
    vector.sp = switches.data();
    vector.nsp = static_cast<int>(switches.size());
    // Only the named switches travel; the server applies them against the switch rule of its own
    // vector.
    impl_->client->sendNewSwitch(INDI::Property(&vector));
}

}  // namespace indiclient
