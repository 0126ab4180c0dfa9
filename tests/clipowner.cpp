// A program that holds the X clipboard the way a test needs it to, for the paste tests under a
// real X server:
//
//   clipowner silent                  holds the clipboard and never answers (a frozen program)
//   clipowner list TYPE...            answers only the question for the list of forms
//   clipowner serve TYPE=FILE...      answers the list and each form with the file's bytes
//
// It prints "ready" once it holds the clipboard, then the target of each request it reads, one
// a line, and runs until it is ended or loses the clipboard.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Offered {
    Atom type;
    std::string bytes;
};

std::string fileBytes(const char *path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void answer(Display *display, const XSelectionRequestEvent &request, Atom property) {
    XSelectionEvent notify{};
    notify.type = SelectionNotify;
    notify.display = display;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    notify.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&notify));
    XFlush(display);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: clipowner silent | list TYPE... | serve TYPE=FILE...\n");
        return 2;
    }
    const std::string mode = argv[1];
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "clipowner: no X display\n");
        return 1;
    }
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    std::vector<Offered> offered;
    for (int i = 2; i < argc; ++i) {
        const char *equals = std::strchr(argv[i], '=');
        const std::string type =
            equals ? std::string(argv[i], std::size_t(equals - argv[i])) : std::string(argv[i]);
        offered.push_back({XInternAtom(display, type.c_str(), False),
                           equals && mode == "serve" ? fileBytes(equals + 1) : std::string()});
    }
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    if (XGetSelectionOwner(display, clipboard) != window) {
        std::fprintf(stderr, "clipowner: could not take the clipboard\n");
        return 1;
    }
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    if (mode == "silent")
        for (;;)
            pause();

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionClear)
            return 0;
        if (event.type != SelectionRequest)
            continue;
        const XSelectionRequestEvent &request = event.xselectionrequest;
        char *name = XGetAtomName(display, request.target);
        std::printf("%s\n", name ? name : "?");
        std::fflush(stdout);
        XFree(name);
        const Atom property = request.property != None ? request.property : request.target;
        if (request.target == targets) {
            std::vector<Atom> types{targets};
            for (const Offered &o : offered)
                types.push_back(o.type);
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(types.data()),
                            int(types.size()));
            answer(display, request, property);
            continue;
        }
        if (mode != "serve")
            continue; // the form is never sent
        bool served = false;
        for (const Offered &o : offered)
            if (o.type == request.target) {
                XChangeProperty(display, request.requestor, property, o.type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(o.bytes.data()),
                                int(o.bytes.size()));
                served = true;
            }
        answer(display, request, served ? property : None);
    }
}
