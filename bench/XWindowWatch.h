#pragma once
// Starts a program and times its first window as the X server sees it: from the process start
// to the window's map event, and to the first drawing into the window (the X DAMAGE
// extension's first report). The programs are not changed for it: a separate connection to
// the display listens for the windows that appear on it (they are told apart by the process
// id Qt puts on each, _NET_WM_PID), waiting on the connection's events, never polling. The
// process's processor time up to the map event is read from the kernel's run-time account of
// each of its threads. The window is then closed as the user closes it (WM_DELETE_WINDOW) and
// the time to the process's end is measured too.
//
// One program at a time: the watch takes the first window that the started process maps.
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

extern char** environ;

namespace xwatch {

// The system-wide monotonic clock in nanoseconds: the same in the parent and its children.
inline qint64 MonotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The processor time the process's threads have had so far, in milliseconds (-1 when the
// kernel does not keep the account).
inline double ProcessCpuMs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    double ns = 0;
    bool any = false;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long onCpu = 0;
        if (stat >> onCpu) {
            ns += static_cast<double>(onCpu);
            any = true;
        }
    }
    closedir(dir);
    return any ? ns / 1e6 : -1;
}

struct TStart {
    double mapMs = 0; // process start to the window's map event
    double paintMs = -1; // process start to the first drawing into the window (-1: not seen)
    double cpuMs = -1; // the process's processor time up to the map event
    double closeMs = 0; // the close request to the process's end
};

class TWatch {
public:
    TWatch() : FConnection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(FConnection)) {
            FError = QStringLiteral("no X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
            return;
        }
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(FConnection, FRoot, XCB_CW_EVENT_MASK, &mask);
        FPidAtom = Atom("_NET_WM_PID");
        FProtocols = Atom("WM_PROTOCOLS");
        FDelete = Atom("WM_DELETE_WINDOW");
        InitDamage();
        xcb_flush(FConnection);
    }
    ~TWatch() { xcb_disconnect(FConnection); }
    TWatch(const TWatch&) = delete;
    TWatch& operator=(const TWatch&) = delete;

    const QString& error() const { return FError; }
    bool seesDrawing() const { return FDamageEvent != 0; }

    // Starts the program with the environment given on top of this process's, waits for its
    // first window to be mapped and drawn into, then closes it and waits for the process to end.
    std::optional<TStart> Run(const std::string& program, const std::vector<std::string>& env, QString& error)
    {
        std::vector<std::string> environment(env);
        for (char** variable = environ; *variable; ++variable) {
            const std::string text(*variable);
            const std::string name = text.substr(0, text.find('='));
            bool replaced = false;
            for (const std::string& given : env)
                replaced = replaced || given.compare(0, name.size() + 1, name + "=") == 0;
            if (!replaced)
                environment.push_back(text);
        }
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::string path(program);
        char* argv[] = {path.data(), nullptr};

        TStart start;
        const qint64 started = MonotonicNs();
        pid_t pid = 0;
        if (const int failed = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data())) {
            error = QStringLiteral("%1 did not start: %2").arg(QString::fromStdString(program), strerror(failed));
            return std::nullopt;
        }
        const auto fail = [&](const QString& why) {
            error = QStringLiteral("%1: %2").arg(QString::fromStdString(program), why);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return std::nullopt;
        };
        xcb_window_t window = 0;
        qint64 mapped = 0, drawn = 0;
        const qint64 deadline = started + 60 * qint64(1000000000);
        while (!window || (seesDrawing() && !drawn)) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                error = QStringLiteral("%1 ended before its window was shown").arg(QString::fromStdString(program));
                return std::nullopt;
            }
            if (MonotonicNs() > deadline)
                return fail(QStringLiteral("no window within a minute"));
            pollfd wait {xcb_get_file_descriptor(FConnection), POLLIN, 0};
            if (poll(&wait, 1, 100) < 0 && errno != EINTR)
                return fail(QStringLiteral("the display connection failed"));
            while (xcb_generic_event_t* event = xcb_poll_for_event(FConnection)) {
                const qint64 now = MonotonicNs();
                const int type = event->response_type & 0x7f;
                if (type == XCB_CREATE_NOTIFY) {
                    const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                    if (created->parent == FRoot)
                        WatchDrawing(created->window);
                } else if (type == XCB_MAP_NOTIFY && !window) {
                    const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                    if (WindowPid(map->window) == static_cast<uint32_t>(pid)) {
                        window = map->window;
                        mapped = now;
                        start.cpuMs = ProcessCpuMs(pid);
                    }
                } else if (seesDrawing() && type == FDamageEvent && !drawn) {
                    // DamageNotify: the drawable follows the response type, level and sequence.
                    uint32_t drawable = 0;
                    std::memcpy(&drawable, reinterpret_cast<const char*>(event) + 4, sizeof drawable);
                    if (window && drawable == window)
                        drawn = now;
                }
                free(event);
            }
            if (xcb_connection_has_error(FConnection))
                return fail(QStringLiteral("the display connection failed"));
        }
        start.mapMs = static_cast<double>(mapped - started) / 1e6;
        start.paintMs = drawn ? static_cast<double>(drawn - started) / 1e6 : -1;

        xcb_client_message_event_t close {};
        close.response_type = XCB_CLIENT_MESSAGE;
        close.format = 32;
        close.window = window;
        close.type = FProtocols;
        close.data.data32[0] = FDelete;
        close.data.data32[1] = XCB_CURRENT_TIME;
        const qint64 closing = MonotonicNs();
        xcb_send_event(FConnection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
        xcb_flush(FConnection);
        if (!WaitForEnd(pid, 120000))
            return fail(QStringLiteral("did not end within two minutes of the close"));
        start.closeMs = static_cast<double>(MonotonicNs() - closing) / 1e6;
        DrainEvents();
        return start;
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            FConnection, xcb_intern_atom(FConnection, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return atom;
    }

    uint32_t WindowPid(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            FConnection, xcb_get_property(FConnection, 0, window, FPidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        uint32_t pid = 0;
        if (reply && xcb_get_property_value_length(reply) == 4)
            std::memcpy(&pid, xcb_get_property_value(reply), sizeof pid);
        free(reply);
        return pid;
    }

    // The DAMAGE extension, spoken directly (its client library is not a dependency of the
    // project): version 1.1, one report when a window's damage becomes non-empty.
    void InitDamage()
    {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(FConnection, &FDamageId);
        if (!extension || !extension->present)
            return;
        struct {
            uint8_t major, minor;
            uint16_t length;
            uint32_t clientMajor, clientMinor;
        } query {0, 0, 3, 1, 1};
        iovec parts[4];
        parts[2] = {&query, sizeof query};
        parts[3] = {nullptr, 0};
        xcb_protocol_request_t request {2, &FDamageId, 0 /* QueryVersion */, 0};
        const unsigned int sequence = xcb_send_request(FConnection, XCB_REQUEST_CHECKED, parts + 2, &request);
        xcb_generic_error_t* failure = nullptr;
        void* reply = xcb_wait_for_reply(FConnection, sequence, &failure);
        if (reply && !failure)
            FDamageEvent = extension->first_event;
        free(reply);
        free(failure);
    }

    void WatchDrawing(xcb_window_t window)
    {
        if (!seesDrawing())
            return;
        struct {
            uint8_t major, minor;
            uint16_t length;
            uint32_t damage, drawable;
            uint8_t level, pad[3];
        } create {0, 1 /* Create */, 4, xcb_generate_id(FConnection), window, 3 /* NonEmpty */, {}};
        iovec parts[4];
        parts[2] = {&create, sizeof create};
        parts[3] = {nullptr, 0};
        xcb_protocol_request_t request {2, &FDamageId, 1, 1};
        // The damage object goes with the window.
        xcb_send_request(FConnection, 0, parts + 2, &request);
        xcb_flush(FConnection);
    }

    bool WaitForEnd(pid_t pid, int timeoutMs)
    {
        const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (handle >= 0) {
            pollfd ended {handle, POLLIN, 0};
            const int ready = poll(&ended, 1, timeoutMs);
            close(handle);
            if (ready <= 0)
                return false;
        }
        int status = 0;
        return waitpid(pid, &status, 0) == pid;
    }

    void DrainEvents()
    {
        xcb_flush(FConnection);
        while (xcb_generic_event_t* event = xcb_poll_for_event(FConnection))
            free(event);
    }

    xcb_connection_t* FConnection;
    xcb_window_t FRoot = 0;
    xcb_atom_t FPidAtom = 0, FProtocols = 0, FDelete = 0;
    xcb_extension_t FDamageId {"DAMAGE", 0};
    uint8_t FDamageEvent = 0;
    QString FError;
};

} // namespace xwatch
