// kvq-convert: dot-art HTML, picture files and images converted into one another.
#include "cli/commandline.h"
#include "convert/commandline.h"

#include <csignal>

// No application object: nothing the converter does needs one, and making it costs a part of
// a run. File names are taken as the bytes they are, UTF-8 or not.
int main(int argc, char *argv[]) {
    // A write past a limit on the size of files fails and says so instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    return runConverter(nativeArguments(argc, argv));
}
