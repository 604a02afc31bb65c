// A connection to an INDI server through libindi's client library, kept apart
// from the program's state. libindi reads the server on a thread of its own;
// everything it reports is copied, under one lock, into a table of the
// properties' values and states and the devices' last messages, which the
// program's (UI) thread reads and waits on. The program's thread sends new
// values with vectors of its own, never with libindi's shared copies, so the
// two threads share nothing but that table. No libindi header is needed to use
// this one.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace indiclient {

enum class PropertyState { Idle, Ok, Busy, Alert };

// One number of a number vector with its range.
struct NumberValue {
    std::string name;
    double value = 0, min = 0, max = 0;
};

// A property as last reported: numbers, switches or texts, in the driver's order.
struct PropertyValue {
    PropertyState state = PropertyState::Idle;
    std::vector<NumberValue> numbers;
    std::vector<std::pair<std::string, bool>> switches;
    std::vector<std::pair<std::string, std::string>> texts;
    unsigned long updates = 0;   // how many reports of it have arrived

    std::optional<double> number(const std::string& name) const;
    std::optional<bool> switch_on(const std::string& name) const;
};

// What the reading thread has seen, as the program's thread is given it.
class Snapshot {
public:
    virtual ~Snapshot() = default;
    virtual bool connected() const = 0;
    virtual std::vector<std::string> devices() const = 0;
    virtual const PropertyValue* property(const std::string& device, const std::string& name) const = 0;
    virtual std::string last_message(const std::string& device) const = 0;
    virtual unsigned long messages(const std::string& device) const = 0;
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects within `timeout_ms`. False and the reason ("Connection
    // refused", "no answer within 3 s", "host not found") when it cannot.
    bool open(const std::string& host, int port, int timeout_ms, std::string& reason);
    void close();
    // Dropped by the server since open: why ("the server closed the connection").
    bool is_open() const;
    std::string dropped_reason() const;

    // Runs `look` on the table under the lock: it must not block or call back.
    void read(const std::function<void(const Snapshot&)>& look) const;
    // Waits, on the real clock, until `ready` holds (checked under the lock at
    // every report) or `timeout_ms` has passed; returns whether it holds.
    bool wait_for(const std::function<bool(const Snapshot&)>& ready, int timeout_ms) const;

    // Waits until no property has been defined for `quiet_ms` (a driver defines
    // its properties one after another after connecting), at most `max_ms`.
    void wait_quiet(int quiet_ms, int max_ms) const;

    void send_numbers(const std::string& device, const std::string& property,
                      const std::vector<std::pair<std::string, double>>& values);
    // The named switches On or Off; the rest of the vector is not sent.
    void send_switches(const std::string& device, const std::string& property,
                       const std::vector<std::pair<std::string, bool>>& values);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// Tries a TCP connection to host:port within timeout_ms, to name the reason a
// server cannot be reached before libindi is asked to connect.
bool probe_server(const std::string& host, int port, int timeout_ms, std::string& reason);

}  // namespace indiclient
